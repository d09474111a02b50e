// Headless commands: "vrx info", "vrx download", "vrx monitor" and "vrx setup" run the
// program's own settings, sequencer, parser, record store and data file writer without a window,
// for scripts and cron jobs. "vrx --help", "vrx --version" and "vrx help COMMAND" print texts.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ui.h"

// Exit status of a headless command ("vrx help download" lists them for users).
enum BatchExit : int {
    BatchOk = 0,
    BatchFailed = 1,         // the program could not start (runtime, panels)
    BatchUsage = 2,          // bad command line
    BatchPortError = 3,      // the port cannot be opened
    BatchNoAnswer = 4,       // the logger does not answer
    BatchTimeout = 5,        // --timeout ran out while the logger was still answering
    BatchIncomplete = 6,     // the line went quiet before the announced values arrived
    BatchLinkLost = 7,       // the line hung up (logger unplugged)
    BatchOutputError = 8,    // the output file cannot be written
    BatchSetupMismatch = 9,  // setup: the logger reports other settings than those sent
    BatchInputError = 10,  // report, stats, verify: an input file cannot be read or is no data file
    BatchNotVerified = 11,  // verify: the data file's records are not the report's
};

enum class BatchCommand {
    None,
    Help,
    Version,
    Info,
    Download,
    Monitor,
    Setup,
    Report,
    Ports,
    Stats,
    Verify,
    Archive,
    History,
    Collect
};

// A date and time as the command line gives it (YYYY-MM-DD HH:MM:SS); the fields are only
// syntax-checked, their ranges are the clock's business.
struct BatchDateTime {
    bool given = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// setup: the logger settings dialog's entries as the command line gives them. What is not given
// keeps the dialog's value on opening.
struct BatchSetupEntries {
    bool schedule = false;  // a schedule option was given: the setup command goes out
    int interval = -1;      // seconds; -1: the logger's present interval
    bool pointsGiven = false;
    long points = 0;    // --points; not given: the model's points maximum
    int startMode = 0;  // 1, 3 or 5; 0: 1, or the start at startAt
    BatchDateTime startAt, stopAt;
    char unit = 0;       // 'M' or 'I'; 0: the logger's present unit
    int ticked = -1;     // selection boxes, bit 0x01 << (n - 1); -1: as the logger logs now
    int unitChoice = 0;  // air velocity unit; 0: the logger's present one

    bool alarms = false;    // an alarm option was given: the alarm command goes out
    bool noAlarms = false;  // --no-alarms
    int alarmTicked = 0;    // alarm boxes, bit 0x01 << (n - 1)
    std::array<double, 4> limits{};

    bool identifierGiven = false;  // --id
    std::string identifier;
    int sleep = -1;  // --sleep: 0 off, 1 on; -1 not given

    bool clock = false;     // --clock: the clock command goes out
    BatchDateTime clockAt;  // not given: the PC's clock
};

// stats: the range and the limits as the command line gives them (report: the limits).
struct BatchStatsEntries {
    BatchDateTime from, to;  // records from / up to this time (both ends included)
    // --high / --low: a series (its column title, or its column number from 1) and the limit.
    struct Limit {
        std::string series;
        double value = 0.0;
    };
    std::vector<Limit> high, low;
};

// archive and history: the archive named and what history shows.
struct BatchArchiveEntries {
    std::vector<std::string> inputs;  // archive: the data files added
    std::string database;             // --database: another archive than local.ini's
    bool init = false;                // archive --init: create or migrate the schema
    bool sync = false;                // archive --sync: send the queue to the server
    std::string action;               // history: list, export, loggers or excursions
    long download = 0;                // history export --download N
    std::string logger;               // history list, excursions --logger ID
    BatchDateTime from, to;           // history list, excursions --from / --to
    std::string series;               // history excursions --series NAME
    double limit = 0;                 // history excursions --high V / --low V
    int limits = 0;                   // how many of --high and --low were given
    bool high = true;                 // --high (else --low)
};

// collect: the ports watched and where the files go.
struct BatchCollectEntries {
    std::vector<std::string> ports;  // --ports: COMn or device paths; empty: every candidate
    std::string outputDir;           // --output-dir; empty: SaveFile/ of the program directory
    bool report = false;             // --report: the PDF report beside each data file
    bool once = false;               // --once: what is plugged in now, then exit
};

// report --sign and verify --ca: the signing key and what the signature says, the CA trusted.
struct BatchSignEntries {
    std::string certificate;   // report --sign: the PKCS#12 file of the key and its certificate
    std::string reason;        // --reason: the meaning of the signature
    std::string signerName;    // --signer-name: the name shown (else the certificate's)
    std::string passwordFile;  // --password-file: the key's password on its first line
    std::string ca;            // verify --ca: PEM certificates trusted besides the system's
};

// monitor: how each reading is printed.
enum class ReadingFormat {
    Csv,     // "YYYY-MM-DD HH:MM:SS,value,value,..."
    Jsonl,   // one JSON object a line
    Influx,  // InfluxDB line protocol
};

struct BatchOptions {
    BatchCommand command = BatchCommand::None;
    std::string helpTopic;   // Help: the command asked about ("" for the overview)
    std::string port;        // device path or COMn
    std::string output;      // download: the data file; report: the PDF
    std::string input;       // report, stats, verify: the data file read
    int dateOrder = -1;      // --date-format: the DateOrderCode its dates are in (-1: as found)
    std::string report;      // verify: the PDF report whose records are checked
    bool summary = false;    // report: the summary pages after the table
    std::string settings;    // program directory ("" for the window's default)
    double timeout = 300.0;  // seconds for the whole command
    bool json = false;       // info, ports, stats: JSON instead of key: value lines
    bool probe = false;      // ports: ask each port with the identify command
    bool quiet = false;      // no progress on stderr
    // monitor: seconds between readings and unit ('M', 'I'); 0 keeps the logger's own.
    int interval = 0;
    char unit = 0;
    long count = 0;        // monitor: stop after this many readings (0: at the logger's end)
    bool restore = false;  // monitor: the logger's schedule put back after the run
    ReadingFormat format = ReadingFormat::Csv;  // monitor: --format
    BatchSetupEntries setup;
    BatchStatsEntries stats;
    BatchArchiveEntries archive;
    BatchCollectEntries collect;
    BatchSignEntries sign;
};

inline constexpr double kBatchDefaultTimeout = 300.0;
// A logger that sends nothing for this long while an answer is due counts as silent.
inline constexpr double kBatchQuietSeconds = 5.0;

// Parses the arguments after the program name. On a usage error returns false and puts a
// one-line reason into `error`.
bool parseBatchArguments(int argc, const char *const *argv, BatchOptions &options,
                         std::string &error);

// The help texts: the overview for an empty topic, else the command's (empty for an unknown
// command).
std::string batchHelpText(std::string_view topic);
std::string batchVersionText();

// A COM name ("COM7", any case) gives its number 1 .. 30; anything else 0; a COM name outside
// 1 .. 30 gives -1.
int batchComNumber(std::string_view port);

// Pop-ups raised on the way are written to a stream as "title: text" (one line each) and
// answered no / cancel; nothing ever waits for a person.
class BatchUser : public User {
public:
    explicit BatchUser(std::FILE *stream) : stream_(stream) {}
    void message(std::string_view title, std::string_view text) override;
    bool confirm(std::string_view title, std::string_view text) override;
    bool prompt(std::string_view title, std::string_view text, std::string &reply) override;
    std::string selectFile(std::string_view directory, std::string_view defaultFile,
                           std::string_view typeList, std::string_view title, bool save) override;
    bool printDialog(std::string_view what) override;
    bool openDocument(std::string_view path) override;

private:
    void say(std::string_view title, std::string_view text);
    std::FILE *stream_;
};

// True for the first arguments that run the headless program: the commands, help and the
// version. Anything else belongs to the window (Qt's options, a data file to open).
bool isBatchCommand(std::string_view firstArgument);

// The first argument the window does not take: neither one of Qt's options (-style fusion,
// -platform offscreen, ...) nor a data file to open (a name ending in .csv, or a file that
// exists); "" when it takes them all.
std::string strayWindowArgument(int argc, const char *const *argv);

// Whether the window has a display to go to: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set, or
// Qt's -platform option given.
bool windowDisplayGiven(int argc, const char *const *argv);

// Before the window starts: a command line it does not take is a usage error (exit 2, the
// usage on standard error), no display a failure said in one line (exit 1); BatchOk when the
// window may start.
int checkWindowStart(int argc, const char *const *argv);

// Runs the command line (argc > 1): a headless command or a help text. Returns the exit status.
int runBatchProgram(int argc, char **argv);
