// vrx download: the logger's stored records downloaded as the start button downloads them and
// written to a data file as the window's save command writes it, with the progress on standard
// error.
#include <algorithm>
#include <cstdio>

#include "batch/BatchCommon.h"

namespace batch {

namespace {

constexpr OptionRow kOptions[] = {kPortOption, kTimeoutOption, kSettingsOption, kOutputOption,
                                  kQuietOption};
constexpr int kBarWidth = 30;

std::string checkDownload(const BatchOptions &o) {
    if (std::string why = checkPort(o); !why.empty()) return why;
    if (o.output.empty()) return "missing --output FILE";
    return {};
}

class Download : public LinkCommand {
public:
    void ready() override {
        if (recordCounts().announced <= 0) {
            clearRecords();
            if (!run().opt.quiet) printLine("the logger holds no records");
            complete_ = true;
            save();
            return;
        }
        // As the start button: clears the record set and queues the download command.
        downloading_ = true;
        since_ = nowMs();
        beginDownload();
        showProgress(false);
    }

    // Ctrl-C or SIGTERM: the logger is told to stop sending (as vrx monitor does), and the
    // output stays as it was; the exit status is the shell's for that signal.
    bool catchesSignals() const override { return true; }

    bool beforeChecks() override {
        if (interrupted()) {
            stopLogger();
            if (downloading_) archiveDownload(false);
            fail(128 + interruptingSignal(),
                 "interrupted: the logger was told to stop; " + run().opt.output + " not written");
            return true;
        }
        if (saveWhenComplete()) return true;
        if (downloading_) showProgress(false);
        return false;
    }

    void watch(int64_t now) override {
        if (!downloading_) return;
        if (now - std::max(lastRecordAt_, since_) > kQuietMs) {
            archiveDownload(false);
            fail(BatchIncomplete, "the logger sent fewer values than it announced: " + received() +
                                      ", then nothing for " + std::to_string(kQuietMs / 1000) +
                                      " s");
        }
    }

    void lineLost() override {
        if (saveWhenComplete()) return;
        if (downloading_) archiveDownload(false);
        fail(BatchLinkLost, "lost the connection to the logger on " + run().opt.port +
                                (downloading_ ? " (hang-up) after " + received() : " (hang-up)"));
    }

    std::string timeoutDetail() const override {
        return downloading_ ? ": received " + received() : LinkCommand::timeoutDetail();
    }

    // Once the announced values are all there the record set is what gets saved; records the
    // logger sends beyond them are counted, not stored, so the file does not depend on when the
    // save runs.
    void recordStored() override {
        if (!downloading_) return;
        if (complete_)
            ++extraRecords_;
        else
            lastRecordAt_ = nowMs();
    }

    void downloadComplete() override {
        if (downloading_) complete_ = true;
    }

private:
    // The records the logger announced: its values divided by the values one record carries
    // (known once a record has arrived); 0 while unknown.
    static int expectedRecords(const RecordCounts &counts) {
        if (counts.records <= 0 || counts.values <= 0) return 0;
        const int perRecord = counts.values / counts.records;
        if (perRecord <= 0) return 0;
        return (counts.announced + perRecord - 1) / perRecord;
    }

    static std::string received() {
        const RecordCounts counts = recordCounts();
        char text[128];
        std::snprintf(text, sizeof text, "%d of %d values (%d record%s)", counts.values,
                      counts.announced, counts.records, counts.records == 1 ? "" : "s");
        return text;
    }

    void showProgress(bool last) {
        Run &r = run();
        if (r.opt.quiet) return;
        const RecordCounts counts = recordCounts();
        const int total = counts.announced;
        int percent = total > 0 ? static_cast<int>(std::min<long long>(
                                      100, static_cast<long long>(counts.values) * 100 / total))
                                : 100;
        if (last && complete_) percent = 100;
        const int64_t now = nowMs();
        if (r.tty) {
            // Redrawn in place, at most five times a second while the percentage stands.
            if (!last && percent == lastPercent_ && now - lastDrawAt_ < 200) return;
        } else {
            // Into a log: one line at each new tenth, and the last state.
            const bool newTenth = lastPercent_ < 0 || percent / 10 != lastPercent_ / 10;
            if (!newTenth && !(last && percent != lastPercent_)) return;
        }
        lastPercent_ = percent;
        lastDrawAt_ = now;

        char bar[kBarWidth + 1];
        const int filled = percent * kBarWidth / 100;
        for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kBarWidth] = '\0';
        const int expected = expectedRecords(counts);
        char records[48];
        if (expected > 0)
            std::snprintf(records, sizeof records, "%d/%d records", counts.records, expected);
        else
            std::snprintf(records, sizeof records, "%d records", counts.records);
        if (r.tty) {
            std::fprintf(stderr, "\rdownload [%s] %3d%%  %s   ", bar, percent, records);
            r.barShown = true;
            if (last) endBar();
        } else {
            std::fprintf(stderr, "download [%s] %3d%%  %s\n", bar, percent, records);
        }
        std::fflush(stderr);
    }

    bool saveWhenComplete() {
        if (!downloading_ || !complete_) return false;
        showProgress(true);
        save();
        return true;
    }

    void save() {
        const BatchOptions &o = run().opt;
        // The records go into the archive whether or not the file could be written: nothing
        // downloaded is lost, and a failing archive changes nothing of the download.
        if (!saveRecords(o.output, true)) {
            archiveDownload(complete_);
            return;
        }
        if (!o.quiet) {
            const RecordCounts counts = recordCounts();
            const LoggerStatus logger = loggerStatus();
            char text[160];
            std::snprintf(text, sizeof text, "%d records (%d values) of %s %s written to ",
                          counts.records, counts.values, printable(logger.model).c_str(),
                          printable(logger.identifier).c_str());
            printLine(text + o.output);
            if (extraRecords_ > 0)
                printLine("note: the logger sent " + std::to_string(extraRecords_) +
                          " more record(s) than it announced; they are not in the file");
        }
        archiveDownload(complete_);
        finish(BatchOk);
    }

    bool downloading_ = false;  // the start command was given
    bool complete_ = false;     // the announced values have all arrived
    int64_t since_ = 0;         // when the start command was given
    int64_t lastRecordAt_ = -1;
    long extraRecords_ = 0;  // records that came after the download was complete
    int lastPercent_ = -1;
    int64_t lastDrawAt_ = -1;
};

int runDownload(const BatchOptions &o, char *program) {
    Download download;
    return runOnLink(o, program, download);
}

}  // namespace

constinit const CommandEntry kDownloadCommand{"download", BatchCommand::Download, kOptions,
                                              true,       checkDownload,          runDownload};

}  // namespace batch
