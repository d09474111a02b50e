// vrx info: identifies the logger, reads its logging status and prints it, with what the boxes
// of the logger settings mean for its model.
#include "batch/BatchCommon.h"

namespace batch {

namespace {

constexpr OptionRow kOptions[] = {kPortOption, kTimeoutOption, kSettingsOption, kJsonOption};

class Info : public LinkCommand {
public:
    void ready() override {
        printStatus(true);
        finish(BatchOk);
    }
};

int runInfo(const BatchOptions &o, char *program) {
    Info info;
    return runOnLink(o, program, info);
}

}  // namespace

constinit const CommandEntry kInfoCommand{"info", BatchCommand::Info, kOptions,
                                          true,   checkPort,          runInfo};

}  // namespace batch
