// vrx monitor: real-time monitoring started as the logger settings dialog starts it (start mode
// 2), each reading printed as it arrives (the data file's row, one JSON object, or InfluxDB line
// protocol for other tools) and, with --output, the readings saved as the window's save command
// saves them. Ctrl-C and SIGTERM stop the logger as the start button does. The run goes into
// the archive at its end, complete or interrupted. Monitoring reprograms the logger; with
// --restore the schedule it reported before is sent back after the run and read back.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "batch/BatchCommon.h"
#include "devices/ModelTable.h"
#include "locale/Utf8.h"
#include "time/Clock.h"

namespace batch {

namespace {

std::string takeInterval(const std::string &value, BatchOptions &o) {
    long seconds = 0;
    if (!wholeNumber(value, seconds) || seconds < 1 || seconds > 86399)
        return "--interval needs whole seconds from 1 to 86399, not '" + value + "'";
    o.interval = static_cast<int>(seconds);
    return {};
}

std::string takeUnit(const std::string &value, BatchOptions &o) {
    if (!unitSystem(value, o.unit)) return "--unit needs metric or imperial, not '" + value + "'";
    return {};
}

std::string takeCount(const std::string &value, BatchOptions &o) {
    long n = 0;
    if (!wholeNumber(value, n) || n < 1 || n > 32000)
        return "--count needs a number of readings from 1 to 32000, not '" + value + "'";
    o.count = n;
    return {};
}

std::string takeFormat(const std::string &value, BatchOptions &o) {
    if (value == "csv")
        o.format = ReadingFormat::Csv;
    else if (value == "jsonl")
        o.format = ReadingFormat::Jsonl;
    else if (value == "influx")
        o.format = ReadingFormat::Influx;
    else
        return "--format needs csv, jsonl or influx, not '" + value + "'";
    return {};
}

constexpr OptionRow kOptions[] = {
    kPortOption,
    kTimeoutOption,
    kSettingsOption,
    kOutputOption,
    kQuietOption,
    {"--interval", true, takeInterval},
    {"--unit", true, takeUnit},
    {"--count", true, takeCount},
    {"--format", true, takeFormat},
    {"--restore", false,
     [](const std::string &, BatchOptions &o) -> std::string {
         o.restore = true;
         return {};
     }},
};

std::string scheduleText(int interval, int points) {
    return "interval " + std::to_string(interval) + " s, " + std::to_string(points) + " points";
}

// InfluxDB line protocol: a measurement name escapes commas and blanks, tag keys and values and
// field keys escape equals signs too. Every other white space (a tab, a line break, a carriage
// return a language file's title may hold) is an escaped blank, so a line stays one line; bytes
// that are not UTF-8 become U+FFFD, as the JSON lines write them.
std::string lineProtocolName(std::string_view text, bool equals) {
    std::string out;
    for (const char c : validUtf8(text)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            out += "\\ ";
            continue;
        }
        if (c == ',' || (equals && c == '=') || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The reading's values in the data file's columns: its titles with the values as the row
// writes them (an empty or unreadable value is left out).
std::vector<std::pair<std::string, std::string>> readingFields(const RecordSet &set, int record) {
    std::vector<std::pair<std::string, std::string>> fields;
    const std::vector<DataFileColumn> columns = dataFileColumns(set);
    const std::string values = dataFileRecordValues(set, record);
    std::size_t at = 0;
    for (const DataFileColumn &column : columns) {
        const std::size_t comma = values.find(',', at);
        std::string value =
            values.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? values.size() : comma + 1;
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        double number = 0.0;
        if (!value.empty() && realNumber(value, number)) fields.emplace_back(column.title, value);
    }
    return fields;
}

// The last reading of the record set as --format asks: "" when it has no value to give.
std::string readingLine(ReadingFormat format, const std::string &csvLine) {
    if (format == ReadingFormat::Csv) return csvLine;
    const RecordSet &set = linkRecords();
    const int i = set.RecordStore.RecordCount - 1;
    const uint32_t code = set.RecordStore.TimeCodes[i];
    const auto fields = readingFields(set, i);
    const std::string identifier = set.logger.LoggerIdentifier;
    const std::string model = set.logger.ModelCode;
    if (format == ReadingFormat::Jsonl) {
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const auto &[title, value] : fields) {
            double number = 0.0;
            realNumber(value, number);
            values[title] = number;
        }
        return jsonText({{"time", timeText(code)},
                         {"logger", identifier},
                         {"model", model},
                         {"values", values}});
    }
    if (fields.empty()) return {};
    std::string line = "varnex";
    // An empty tag value is not allowed: the tag is left out.
    if (!identifier.empty()) line += ",logger=" + lineProtocolName(identifier, true);
    if (!model.empty()) line += ",model=" + lineProtocolName(model, true);
    for (std::size_t k = 0; k < fields.size(); ++k)
        line +=
            (k == 0 ? " " : ",") + lineProtocolName(fields[k].first, true) + "=" + fields[k].second;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    cRtc2BRtc(code, year, month, day, hour, minute, second);
    const int64_t utc = archive::utcOfLocal(year, month, day, hour, minute, second);
    return line + " " + std::to_string(utc) + "000000000";
}

class Monitor : public LinkCommand {
public:
    void ready() override {
        if (phase_ == Phase::Restoring) {
            checkRestored();
            return;
        }
        const BatchOptions &o = run().opt;
        // Monitoring is a schedule of its own: the logger keeps it after the run unless the one
        // it reports now is sent back.
        before_ = loggerStatus();
        if (!o.quiet) {
            const LiveSchedule live = liveSchedule(o.interval, o.unit);
            const std::string present =
                scheduleText(before_.interval, modelProfile(before_.deviceType).pointsMaximum);
            printLine("note: monitoring reprograms the logger (" +
                      scheduleText(live.interval, live.points) + ")" +
                      (o.restore ? "; its present schedule (" + present + ") is put back afterwards"
                                 : " and leaves it so; --restore puts its present schedule (" +
                                       present + ") back afterwards"));
        }
        const int interval = startLiveMonitoring(o.interval, o.unit);
        phase_ = Phase::Monitoring;
        since_ = nowMs();
        if (!o.quiet) {
            const LoggerStatus logger = loggerStatus();
            printLine("monitoring " + printable(logger.model) + " " + printable(logger.identifier) +
                      " every " + std::to_string(interval) + " s" +
                      (o.count > 0 ? ", " + std::to_string(o.count) + " readings" : "") +
                      " (Ctrl-C stops)");
        }
    }

    bool catchesSignals() const override { return true; }

    bool beforeChecks() override {
        if (!interrupted()) return false;
        if (phase_ == Phase::Monitoring) {
            requestStop(BatchOk, "interrupted");
        } else if (phase_ == Phase::Waiting) {
            fail(BatchFailed, "interrupted");
            return true;
        }
        return false;
    }

    void lineLost() override {
        if (phase_ == Phase::Waiting) {
            LinkCommand::lineLost();
            return;
        }
        if (phase_ == Phase::Restoring) {
            fail(BatchLinkLost, "lost the connection to the logger on " + run().opt.port +
                                    " (hang-up) before its schedule was put back");
            return;
        }
        end(BatchLinkLost, "lost the connection to the logger on " + run().opt.port +
                               " (hang-up) after " + std::to_string(readings_) + " reading(s)");
    }

    // The time limit applies until monitoring has started.
    bool timeLimited() const override { return phase_ == Phase::Waiting; }

    void watch(int64_t now) override {
        if (phase_ == Phase::Monitoring) {
            // A logger that stops sending readings: what came is saved.
            const int64_t allowed = loggerStatus().interval * 1000LL * 2 + kQuietMs;
            if (now - std::max(lastReadingAt_, since_) > allowed)
                end(BatchIncomplete, "the logger stopped sending readings after " +
                                         std::to_string(readings_) + " reading(s)");
        } else if (phase_ == Phase::Stopping) {
            // The stop command leaves on the next tick; a moment later the line has it.
            if (stopPending()) return;
            if (stopSentAt_ < 0) stopSentAt_ = now;
            if (now - stopSentAt_ > 300) end(stopResult_, stopReason_);
        } else if (phase_ == Phase::Restoring && !askedBack_ && !commandsPending()) {
            // The schedule has gone out: the logger is asked for its status to see it took it.
            askedBack_ = true;
            askAgain(" after its schedule was put back");
        }
    }

    // A reading: stored as the window stores it, printed at once.
    void readingArrived() override {
        if (phase_ == Phase::Restoring) return;
        const std::string line = storeReading();
        if (line.empty()) {
            requestStop(BatchOk, "the record set is full");
            return;
        }
        const std::string shown = readingLine(run().opt.format, line);
        if (!shown.empty()) {
            std::printf("%s\n", shown.c_str());
            std::fflush(stdout);
        }
        ++readings_;
        lastReadingAt_ = nowMs();
        showProgress();
        const long count = run().opt.count;
        if (liveEnded())
            requestStop(BatchOk, "the logger sent all the points it was set up for");
        else if (count > 0 && readings_ >= count)
            requestStop(BatchOk, "");
    }

private:
    enum class Phase { Waiting, Monitoring, Stopping, Restoring };

    void showProgress() {
        Run &r = run();
        if (r.opt.quiet) return;
        const int64_t now = nowMs();
        const char *plural = readings_ == 1 ? "" : "s";
        if (r.tty) {
            if (now - lastDrawAt_ < 200) return;
            std::fprintf(stderr, "\rmonitor: %ld reading%s   ", readings_, plural);
            r.barShown = true;
        } else {
            if (readings_ % 1000 != 0) return;
            std::fprintf(stderr, "monitor: %ld reading%s\n", readings_, plural);
        }
        lastDrawAt_ = now;
        std::fflush(stderr);
    }

    // The progress ends where the summary (or the reason) takes over: the count is told once,
    // there. A terminal's progress line is wiped.
    static void endProgress() {
        Run &r = run();
        if (!r.barShown) return;
        std::fprintf(stderr, "\r%*s\r", 40, "");
        std::fflush(stderr);
        r.barShown = false;
    }

    // Stops monitoring as the start button does: the stop command goes out on the next tick.
    void requestStop(int result, const char *reason) {
        if (phase_ != Phase::Monitoring) return;
        stopLiveMonitoring();
        phase_ = Phase::Stopping;
        stopResult_ = result;
        stopReason_ = reason;
    }

    // Saves what monitoring received (with --output), keeps the run in the archive (complete
    // when monitoring ended as it should) and ends with `result`.
    void end(int result, const std::string &reason) {
        const Run &r = run();
        if (r.result >= 0 || phase_ == Phase::Restoring) return;
        endProgress();
        const std::string &output = r.opt.output;
        const bool saved = output.empty() || saveRecords(output, false);
        archiveDownload(result == BatchOk);
        if (!saved) return;
        const std::string readings = std::to_string(readings_);
        if (result != BatchOk) {
            printLine(reason);
        } else if (!r.opt.quiet) {
            std::string text = readings + " reading" + (readings_ == 1 ? "" : "s");
            if (!output.empty()) text += " saved to " + output;
            if (!reason.empty()) text += " (" + reason + ")";
            printLine(text);
        }
        if (result != BatchOk && !output.empty() && !r.opt.quiet)
            printLine(readings + " reading(s) saved to " + output);
        if (!r.opt.restore) {
            finish(result);
        } else if (result == BatchLinkLost) {
            printLine("the logger's schedule is not put back: the line is lost");
            finish(result);
        } else {
            queueReportedSchedule(before_);
            phase_ = Phase::Restoring;
            restoreResult_ = result;
        }
    }

    // The status after the schedule was sent back: it must be the one reported before the run.
    void checkRestored() {
        const LoggerStatus now = loggerStatus();
        std::vector<std::string> differ;
        auto compare = [&differ](const char *field, const std::string &before,
                                 const std::string &after) {
            if (before != after)
                differ.push_back(std::string(field) + ": " + before + " before, logger reports " +
                                 after);
        };
        compare("interval", std::to_string(before_.interval), std::to_string(now.interval));
        compare("unit", imperialUnit(before_.unit) ? "imperial" : "metric",
                imperialUnit(now.unit) ? "imperial" : "metric");
        compare("selection", std::to_string(before_.selection), std::to_string(now.selection));
        if (!differ.empty()) {
            for (const std::string &line : differ)
                printLine("the logger's schedule is not put back: " + line);
            finish(restoreResult_ == BatchOk ? BatchSetupMismatch : restoreResult_);
            return;
        }
        if (!run().opt.quiet)
            printLine(
                "the logger's schedule is put back (" +
                scheduleText(before_.interval, modelProfile(before_.deviceType).pointsMaximum) +
                ")");
        finish(restoreResult_);
    }

    Phase phase_ = Phase::Waiting;
    LoggerStatus before_;          // the logger's status before monitoring reprogrammed it
    int restoreResult_ = BatchOk;  // the run's exit status while its schedule goes back
    bool askedBack_ = false;       // the status after the schedule went back is asked for
    long readings_ = 0;            // readings stored and printed
    int64_t since_ = 0;            // when the setup command was queued
    int64_t lastReadingAt_ = -1;
    int64_t stopSentAt_ = -1;   // when the stop command went out
    int stopResult_ = BatchOk;  // the exit status once the stop has gone out
    const char *stopReason_ = "";
    int64_t lastDrawAt_ = -1;
};

int runMonitor(const BatchOptions &o, char *program) {
    Monitor monitor;
    return runOnLink(o, program, monitor);
}

}  // namespace

constinit const CommandEntry kMonitorCommand{
    "monitor", BatchCommand::Monitor, kOptions, true, checkPort, runMonitor};

}  // namespace batch
