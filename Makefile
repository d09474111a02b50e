# Everyday shortcuts; the scripts in scripts/ are the front door on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test unit gui e2e bench demo clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

unit gui e2e bench: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) -L $@

demo:
	BUILD_DIR=$(BUILD) bash scripts/demo

clean:
	rm -rf $(BUILD)
