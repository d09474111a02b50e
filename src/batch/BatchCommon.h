// What the headless commands share: the option tables' form, the texts they print (dates, JSON,
// printable names), the run's messages and exit status, the program started without a window,
// and the one place that talks to the logger's link for them: opening the port, the link's
// listener, the sequencer's tick, the logger's identity and status, the record set.
// Each command's file holds its option table and its run. BatchOptions.cpp reads the command
// line, BatchCommon.cpp has the texts, the messages and the program's start, and BatchLink.cpp
// is the one file that holds the command's link and its record set. No headless command reads
// the window's state.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/Batch.h"
#include "devices/LoggerProgram.h"
#include "files/DataFile.h"
#include "measure/RecordSet.h"
#include "measure/Statistics.h"

namespace archive {
struct Rename;
}

class DomainEvents;

namespace batch {

// ---- The command line -----------------------------------------------------------------------

// One option of a command's table: its names as CLI11 takes them, and what it does to the
// options. `take` gets the value ("" for a flag) and returns the usage error, or "".
struct OptionRow {
    const char *names;  // "-o,--output", "--json"
    bool takesValue;    // false: a flag
    std::string (*take)(const std::string &value, BatchOptions &o);
};

// A command: its name, its option table, the checks once every option is read (the usage error,
// or "") and its run (the exit status).
struct CommandEntry {
    const char *name;
    BatchCommand command;
    std::span<const OptionRow> options;
    // A port command names itself for an unknown option ("unknown option '--x' for info (see
    // 'vrx help info')"); the others call every stray word an unexpected argument.
    bool namesUnknownOptions;
    std::string (*check)(const BatchOptions &o);
    int (*run)(const BatchOptions &o, char *program);
};

// Each command's file defines its own.
extern const CommandEntry kInfoCommand, kDownloadCommand, kMonitorCommand, kSetupCommand,
    kReportCommand, kPortsCommand, kStatsCommand, kVerifyCommand, kArchiveCommand, kHistoryCommand,
    kCollectCommand;

// The values the options take. Each returns false for a text that is not one.
// A whole number, the whole text (no blank in front); base 16 takes an optional 0x.
bool wholeNumber(const std::string &text, long &value, int base = 10);
// A finite number, the whole text (no blank in front).
bool realNumber(const std::string &text, double &value);
// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS": digits where digits belong and seconds
// 0 .. 59; the other ranges are the clock's.
bool dateTime(const std::string &text, BatchDateTime &t);
// The same for --from and --to, or a date alone: 00:00:00 of it, or with `endOfDay` (the end
// of a range) 23:59:59.
bool rangeDateTime(const std::string &text, BatchDateTime &t, bool endOfDay);
// metric or imperial as 'M' or 'I'.
bool unitSystem(const std::string &text, char &unit);
bool laterThan(const BatchDateTime &a, const BatchDateTime &b);

// The options several commands share, and the checks of the commands that name a port.
std::string takePort(const std::string &value, BatchOptions &o);
std::string takeTimeout(const std::string &value, BatchOptions &o);
std::string takeSettings(const std::string &value, BatchOptions &o);
std::string takeOutput(const std::string &value, BatchOptions &o);
std::string takeInput(const std::string &value, BatchOptions &o);
std::string takeQuiet(const std::string &value, BatchOptions &o);
std::string takeJson(const std::string &value, BatchOptions &o);
inline constexpr OptionRow kPortOption{"--port", true, takePort};
inline constexpr OptionRow kTimeoutOption{"--timeout", true, takeTimeout};
inline constexpr OptionRow kSettingsOption{"--settings", true, takeSettings};
inline constexpr OptionRow kOutputOption{"-o,--output", true, takeOutput};
inline constexpr OptionRow kInputOption{"-i,--input", true, takeInput};
std::string takeDateFormat(const std::string &value, BatchOptions &o);
inline constexpr OptionRow kDateFormatOption{"--date-format", true, takeDateFormat};
inline constexpr OptionRow kQuietOption{"-q,--quiet", false, takeQuiet};
inline constexpr OptionRow kJsonOption{"--json", false, takeJson};
// --high SERIES=VALUE and --low SERIES=VALUE of stats and report.
std::string takeHigh(const std::string &value, BatchOptions &o);
std::string takeLow(const std::string &value, BatchOptions &o);
inline constexpr OptionRow kHighOption{"--high", true, takeHigh};
inline constexpr OptionRow kLowOption{"--low", true, takeLow};
std::string checkPort(const BatchOptions &o);

// ---- Texts ----------------------------------------------------------------------------------

// A logger time code as "YYYY-MM-DD HH:MM:SS".
std::string timeText(uint32_t code);
// A name for a line of text: control characters become '?'.
std::string printable(std::string_view text);
// A number as the commands print it: ten significant digits, "null" when not finite.
std::string numberText(double value);
// The commands' JSON: nlohmann's strings (UTF-8 kept, bytes that are no UTF-8 replaced), keys in
// the order given, ", " and ": " between the parts, numbers as numberText. With elementLines
// each element of the top object's arrays goes on a line of its own.
std::string jsonText(const nlohmann::ordered_json &value, bool elementLines = false);

// ---- The run: messages and exit status ------------------------------------------------------

// The command running: its options, its name in messages ("vrx info") and, once ended, its exit
// status.
struct Run {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    BatchOptions opt;
    std::string name = "vrx";
    int result = -1;
    bool tty = false;          // standard error is a terminal: the progress is redrawn in place
    bool barShown = false;     // a progress line without its line break is on the terminal
    std::string popupContext;  // names the option a pop-up refuses ("--start-at")
};
Run &run();
// Milliseconds since the command started.
int64_t nowMs();
void endBar();
// "vrx info: text" on standard error.
void printLine(const std::string &text);
// Ends the run with this status (the first one given counts).
void finish(int code);
void fail(int code, const std::string &reason);
// Checks before the logger is asked anything: false with the reason when the file cannot be
// written. Every writer writes a symbolic link's target; an existing output must be a regular
// file; a link in a world-writable sticky folder (as /tmp) that belongs to neither the user nor
// the folder's owner is not followed (the kernel's protected-symlinks rule).
bool outputWritable(const std::string &path, std::string &reason);
// True when `output` names the file `input` is (same device and inode): the command would
// replace its own input.
bool outputIsInput(const std::string &output, const std::string &input);

// ---- The program without a window -----------------------------------------------------------

// The program as the window starts it, less the window: Qt's core application (its own
// diagnostics kept off standard error), the non-interactive user, the domain's pop-ups on
// standard error, the settings and the texts. Undone when it goes.
class Headless {
public:
    explicit Headless(char *program);
    ~Headless();
    Headless(const Headless &) = delete;
    Headless &operator=(const Headless &) = delete;

private:
    struct Runtime;
    std::unique_ptr<Runtime> runtime_;
};

// The settings and the texts of the program directory.
void loadSettings();

// For report and stats, while it lives: the domain's pop-ups as "vrx stats: title: text" lines on
// standard error; the progress of the reading is left out.
class FilePopups {
public:
    FilePopups();
    ~FilePopups();
    FilePopups(const FilePopups &) = delete;
    FilePopups &operator=(const FilePopups &) = delete;

private:
    std::unique_ptr<DomainEvents> events_;
};

// The data file of report and stats read as the Open command reads it, with the settings and
// the texts, into inputRecords(): the file's records and their identity (model, selection,
// identifier; temperatures in the unit the file names, else in the settings' default unit).
// BatchOk, or the exit status after the message on standard error.
int readInputDataFile(const std::string &input, int dateOrder = -1);
// The limits of the series of the record read: those of [Limits] in local.ini, then those of
// --high and --low (a series named by its column title, letter case ignored, or its column
// number from 1). `columns` are the record set's (statisticsColumns) with the file's titles.
// BatchOk, or BatchUsage after a message for a limit of a series the file does not hold.
int applyLimits(const BatchOptions &o, std::vector<StatisticsColumn> &columns);
RecordSet &inputRecords();
// What reading it noted: the date order, gaps, rows not read, the column titles.
DataFileNotes &inputNotes();
// The records read: their number and their times (rising through a record set).
int recordCount();
uint32_t recordTime(int record);

// ---- The archive ----------------------------------------------------------------------------

// Adds a record set to the archive [Archive] of local.ini names (when it is enabled), and says
// on standard error what was added (unless --quiet) or why nothing could be. Archiving never
// changes the exit status of the command.
void archiveRecords(const RecordSet &set, bool complete, const std::string &origin);
// Records in the archive a rename of a logger this command made, and says so on standard error
// (unless --quiet) as archiveRecords does.
void archiveRename(const archive::Rename &rename);
// At the command's end: what has not reached the server waits in the PC's file, and standard
// error says so in one line.
void finishArchiving();
// The record set of the link (a download, complete or interrupted) into the archive.
void archiveDownload(bool complete);

// ---- The logger on the link -----------------------------------------------------------------

// A logger that sends nothing for this long while an answer is due counts as silent.
inline constexpr int64_t kQuietMs = static_cast<int64_t>(kBatchQuietSeconds * 1000);

// The logger as it identified itself and reported its status.
struct LoggerStatus {
    std::string model;  // as the logger sends it
    int deviceType = 0;
    std::string identifier;
    std::string version;
    float firmware = 0.0f;
    char unit = 0;
    int points = 0;    // values it holds
    int interval = 0;  // seconds between two records
    uint32_t start = 0;
    int selection = 0;
    int channelMask = 0;
    int channelCount = 0;
};
LoggerStatus loggerStatus();

// What a box of the logger settings means for the connected model.
struct BoxMeaning {
    int box;
    std::string label;
    bool fixed;
};
std::vector<BoxMeaning> selectionBoxes();
std::vector<BoxMeaning> alarmBoxes();
// The status as "key: value" lines or (--json) one JSON object; `boxes` adds what the logger
// settings' boxes mean.
void printStatus(bool boxes);

// What a command does on the link. The shared code opens the port, wires the replies, ticks the
// sequencer, waits for the identify and status replies and watches the line and the time limit;
// the command acts once the logger is ready.
class LinkCommand {
public:
    virtual ~LinkCommand() = default;
    // The logger has identified itself and reported its status.
    virtual void ready() = 0;
    // First thing on each watch tick: true when the command has ended the run.
    virtual bool beforeChecks() { return false; }
    // Each watch tick while the command acts (not waiting for the logger's status), once the
    // line and the time limit are checked.
    virtual void watch(int64_t now) { static_cast<void>(now); }
    // The line hung up.
    virtual void lineLost();
    // Whether --timeout applies now, and what "timed out after N s" goes on with.
    virtual bool timeLimited() const { return true; }
    virtual std::string timeoutDetail() const { return " before the logger reported its status"; }
    // A downloaded record arrived (stored, or refused beyond the announced values).
    virtual void recordStored() {}
    // Every announced value has arrived.
    virtual void downloadComplete() {}
    // A real-time reading arrived.
    virtual void readingArrived() {}
    // SIGINT and SIGTERM are the command's (see interrupted()) instead of ending the program.
    virtual bool catchesSignals() const { return false; }
};

// Opens the port the options name and runs the command until it ends; the exit status.
int runOnLink(const BatchOptions &o, char *program, LinkCommand &command);
// SIGINT or SIGTERM came (for a command that catches them).
// The signal that interrupted the command (0: none).
int interruptingSignal();
bool interrupted();
// The logger is asked who it is and its status once more; `note` goes after "no answer from the
// logger on PORT" when it stays silent.
void askAgain(const char *note);

// The record set while records or readings arrive.
struct RecordCounts {
    int values = 0;
    int records = 0;
    int announced = 0;  // the values the logger holds
};
RecordCounts recordCounts();
// As the start button: the record set cleared, the download command queued for the next tick.
void beginDownload();
// A logger that holds nothing: the record set cleared.
void clearRecords();
// The stop command sent at once (an interrupted download: the logger stops its dump).
void stopLogger();
// Writes the record set to the data file as the window's save command does, after which it
// counts as saved; `announce` puts the save command's message on the message line. False after
// failing with BatchOutputError.
bool saveRecords(const std::string &path, bool announce);

// Start mode 2 as the logger settings dialog's OK gives it: the setup command with the interval
// (0: the logger's present one), the unit (0: the logger's present one), the model's points
// maximum and every channel; monitoring starts at once. The interval sent.
int startLiveMonitoring(int interval, char unit);
// What startLiveMonitoring(interval, unit) programs: the interval and the points.
struct LiveSchedule {
    int interval = 0;
    int points = 0;
};
LiveSchedule liveSchedule(int interval, char unit);
// The schedule a status reported (interval, unit and selection, with the model's whole memory
// as its points, since the status tells only the values held) as the setup command that
// 'vrx setup' sends, starting at once, queued for the next ticks.
void queueReportedSchedule(const LoggerStatus &status);
// Stops monitoring as the start button does: the stop command goes out on the next tick.
void stopLiveMonitoring();
bool stopPending();
// A real-time reading stored as the window stores it: its line ("YYYY-MM-DD HH:MM:SS,value,...")
// or "" when the record set is full.
std::string storeReading();
// The logger has sent all the points it was set up for: monitoring is ended.
bool liveEnded();
// The command's record set (its downloaded records or its readings).
const RecordSet &linkRecords();

// vrx setup: the dialog's entries accepted as the dialog's OK accepts them and queued on the
// link (false: refused with the dialog's pop-up, nothing queued).
bool queueIdentifier(const std::string &identifier, int sleep);
void queueClock(const std::string &date, const std::string &time);
bool queueSchedule(const ScheduleEntries &entries);
// The alarm commands queued: how many go out.
int queueAlarms(const AlarmEntries &entries);
// The commands queued by accepting the entries are withdrawn; whether any waits.
void withdrawCommands();
bool commandsPending();
// What the settings sent carried.
struct SentSettings {
    std::string identifier;
    int interval = 0;
    char unit = 0;
    int selection = 0;
    uint32_t start = 0;
};
SentSettings sentSettings();
// The selection as the logger would report it: the status update's own masking applied to it.
int selectionAsReported(int selection);

// vrx ports --probe: the port opened as the commands open it and asked with the identify
// command until the logger answers or has been silent for the quiet limit.
struct Probe {
    bool done = false;
    bool answered = false;
    std::string model, identifier, reason;
    int deviceType = 0;
};
// Readies the link for probing (false when the program state cannot be set up), and puts the
// program's reply handlers back once done.
bool beginProbing();
void endProbing();
Probe probePort(int com, const std::string &path);

}  // namespace batch
