// Saving and reading a data file of 16,200 records of DeviceType 14 with selection 0xF3 (two
// channels and four derived quantities), with the progress shown on the offscreen main
// window's message line as in the program, and opening it as the window's Open command does
// (the records shown before kept until the file is read). Prints the median, fastest and
// slowest of each;
// asserts nothing. VRX_BENCH_SMOKE=1 does one run of 200 records.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ScriptedUser.h"
#include "TestEnv.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Local.h"
#include "measure/RecordSet.h"
#include "platform/Ui.h"
#include "ui/FileCommands.h"
#include "ui/panels/Panels.h"

namespace {

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// CPU time of the process: less disturbed than the wall clock on a shared machine.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Sample {
    std::vector<double> wall, cpu;
    double w0 = 0, c0 = 0;
    void start() {
        w0 = nowMs();
        c0 = cpuMs();
    }
    void stop() {
        wall.push_back(nowMs() - w0);
        cpu.push_back(cpuMs() - c0);
    }
};

struct Figures {
    double median, fastest, slowest;
};

Figures summarise(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front(), t.back()};
}

void fill(RecordSet &set, int records) {
    LoggerInfo &logger = set.logger;
    logger.DeviceType = 14;
    getDeviceAttributes(logger, false);
    logger.DataSelection = 0xF3;
    getFeatureNames(logger);
    set.clear();
    RecordStoreT &rs = set.RecordStore;
    for (int r = 0; r < records; ++r) {
        rs.TimeCodes[r] = 447501600u + 60u * static_cast<uint32_t>(r);
        const double t = 22.0 + 5.0 * std::sin(r / 300.0);
        const double h = 55.0 + 20.0 * std::cos(r / 450.0);
        rs.Series1[r] = t + 0.00001;
        rs.Series2[r] = h + 0.00001;
        rs.Series3[r] = t - (100.0 - h) / 5.0;  // near enough to a dew point for the digits
        rs.Series4[r] = t - 3.0;
        rs.Series5[r] = t - 1.5;
        rs.Series6[r] = t + 0.5;
    }
    rs.RecordCount = records;
    rs.ValueCount = 2 * records;
    set.RangeFirst = 0;
    set.RangeEnd = records;
    logger.SampleInterval = 60;
    logger.LoggerUnit = 'M';
    std::snprintf(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier, "%s", "LAB-7");
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 200 : kMaxRecordsHalf;
    const int runs = smoke ? 1 : 15;

    vrxtest::StartUi();
    vrxtest::TempHome home;
    vrxtest::ScriptedUser user;
    user.setStrict(false);
    localInit();
    localized();
    localMainWindow();
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    if (AppState.MainWindow <= 0) {
        std::fprintf(stderr, "datafile_bench: the main window did not load\n");
        return 1;
    }
    RecordSet set;
    if (!set.placed()) return std::fprintf(stderr, "datafile_bench: no record memory\n"), 1;
    fill(set, records);

    const std::string path = home.file("bench.csv");
    const std::string plain = home.file("plain.csv");
    Sample write, save, read, open;
    long bytes = 0;
    for (int i = 0; i < runs; ++i) {
        // The writer alone, into an ordinary file.
        std::FILE *f = std::fopen(plain.c_str(), "wb");
        write.start();
        const int written = temp_SaveFile(set, f);
        std::fclose(f);
        write.stop();

        // The save as the command does it: temporary file, flush, sync, rename.
        save.start();
        const int saved = saveDataFile(set, path.c_str());
        save.stop();

        read.start();
        const int opened = readDataFile(set, path.c_str());
        read.stop();

        open.start();
        const int shown = openDataFile(path.c_str());
        open.stop();

        if (written != DataFileOk || saved != DataFileOk || opened != DataFileOk ||
            shown != DataFileOk || set.RecordStore.RecordCount != records ||
            windowRecords().RecordStore.RecordCount != records) {
            std::fprintf(stderr, "datafile_bench: run %d failed (%d %d %d, %d records)\n", i,
                         written, saved, opened, set.RecordStore.RecordCount);
            return 1;
        }
        bytes = static_cast<long>(home.read("bench.csv").size());
    }
    DiscardPanel(AppState.MainWindow);

    std::printf(
        "datafile_bench: %d records of DeviceType 14, selection 0xF3, %ld bytes, %d runs%s\n",
        records, bytes, runs, smoke ? " (smoke)" : "");
    auto line = [](const char *what, const Sample &s) {
        const Figures w = summarise(s.wall), c = summarise(s.cpu);
        std::printf(
            "  %-30s wall median %7.2f ms (fastest %7.2f, slowest %7.2f), cpu median %7.2f ms\n",
            what, w.median, w.fastest, w.slowest, c.median);
    };
    line("write (format + progress)", write);
    line("save (+ flush, sync, rename)", save);
    line("read (parse + progress)", read);
    line("open in the window", open);
    return 0;
}
