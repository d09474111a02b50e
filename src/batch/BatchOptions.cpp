// The headless commands' command line, help texts and non-interactive user.
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "batch/Batch.h"
#include "platform/Rs232.h"

namespace {

constexpr const char *kOverview = R"(Usage: vrx [COMMAND [OPTION]...]

Without arguments vrx opens its window. With a command it runs without a window, so that
scripts and scheduled jobs can read loggers on machines without a screen. It goes the same way
as the window: the same start-up and settings, the same conversation with the logger and the
same data file writer.

Commands:
  info       identify the logger and print its model and logging status
  download   download the logger's stored records into a data file
  monitor    watch the logger's present readings, one line each, and save them
  setup      program the logger's schedule, alarms, identifier, sleep mode and clock
  report     turn a data file into the PDF report the window's report command writes
  ports      list the serial ports as COM numbers, who may open them and who holds them
  stats      print the statistics of a data file's series
  help       print the help of a command

Options:
  -h, --help     print this help and exit
  -V, --version  print the version and exit

Run 'vrx help COMMAND' for the options of a command.
)";

constexpr const char *kPortHelp =
    R"(  --port PORT        the logger's serial port: a device path (/dev/ttyUSB0, a symbolic link,
                     a pseudo-terminal) or COMn (1 ... 30), which resolves as in the window:
                     the [Ports] section of local.ini, else the n-th USB serial device
  --timeout SECONDS  give up when the command has not finished after this many seconds
                     [300]
  --settings DIR     use DIR as the program directory (local.ini, the language file) instead
                     of the window's ($VRX_HOME, the program's folder, ~/.local/share/varnex)
  -h, --help         print this help and exit
)";

constexpr const char *kReportHelp =
    R"(Usage: vrx report --input FILE.csv --output REPORT.pdf [--quiet] [--settings DIR]

Reads the data file FILE.csv as the window's Open command does and writes the PDF report that
the window's report command writes for that record set: the logo, the title and the address
line of the settings, the summary (identifier, first and last record, interval, record count),
every record in a table of 53 rows a page, and page numbers. No viewer is opened. The report is
written to a temporary file next to REPORT.pdf and renamed into place, so a failure leaves no
partial report and an existing file as it was.

Options:
  -i, --input FILE   the data file to read
  -o, --output FILE  the PDF report to write
  -q, --quiet        no progress on standard error
  --settings DIR     use DIR as the program directory (local.ini with the [Report] address
                     line, the language file, the logo pdf_Company_Logo.png) instead of the
                     window's ($VRX_HOME, the program's folder, ~/.local/share/varnex)
  -h, --help         print this help and exit

Exit status: 0 the report was written, 2 bad command line, 8 the report cannot be written
(the reason follows on standard error), 10 the input cannot be read or is not a data file.
)";

constexpr const char *kPortsHelp =
    R"(Usage: vrx ports [--json] [--probe] [--settings DIR]

Lists every candidate port as the program numbers them: the COM numbers the [Ports] section of
local.ini maps first, then the USB serial devices in their stable order (/dev/serial/by-id,
then /dev/ttyUSB*, then /dev/ttyACM*). For each port, one block of "key: value" lines:
  COMn         the device path, and "[Ports]" or "USB order" for where the number comes from
  device       the device the path resolves to
  by-id        its stable /dev/serial/by-id name, when it has one
  usb          the USB vendor and product id and the serial number, where udev knows them
  access       yes, or no with the reason and what to do about it
  held by      the processes that have the port open (those we can see), or none
  advice       what keeps the program off the port (a process holding it, ModemManager)
  logger       with --probe: the model and identifier of the logger that answers there, or
               why none does
The probe sends the identify command only, as every command does first; a port whose logger
sends nothing for 5 seconds has no logger. Nothing is changed on a logger.

Options:
  --json          print one JSON object {"ports": [...]} with the keys com, path, mapped,
                  device, by_id, vendor_id, product_id, serial, access, held_by (an array of
                  {"pid", "name"}), advice and, with --probe, logger ({"answered", "model",
                  "device_type", "identifier"} or {"answered": false, "reason"}); missing
                  facts are null
  --probe         ask each port which logger answers there
  --settings DIR  use DIR as the program directory (local.ini and its [Ports], the language
                  file) instead of the window's ($VRX_HOME, the program's folder,
                  ~/.local/share/varnex)
  -h, --help      print this help and exit

Exit status: 0 the list was printed (also when it is empty), 2 bad command line.
)";

constexpr const char *kStatsHelp =
    R"(Usage: vrx stats --input FILE.csv [--json] [--from TIME] [--to TIME]
                 [--high SERIES=VALUE]... [--low SERIES=VALUE]... [--quiet] [--settings DIR]

Reads the data file FILE.csv as the window's Open command does and prints, for each series in
the file's column order, what the window's statistics dialog shows:
  count    number of values (the no-value code -49.0 marks a gap and is not counted)
  min/max  the smallest and the largest value and the time of its first record
  mean     the mean, and stddev its sample standard deviation
  mkt      the mean kinetic temperature of a temperature series, in the series' unit, with the
           activation energy (ΔH/R in kelvin) of [Statistics] "Activation Energy" in local.ini
           [10000]
  above    seconds above the --high limit of the series; each value above it counts the time
           to the next record (the last record of the range: the sample interval)
  below    seconds below the --low limit, counted the same way
The unit of temperatures is the one the file's "Unit=" information text names (else the
settings' default unit).

Options:
  -i, --input FILE     the data file to read
  --json               print one JSON object: {"records", "first", "last", "series": [{"name",
                       "unit", "count", "min", "max", "mean", "stddev", "mkt", "above",
                       "below"}, ...]}; numbers that do not apply are null
  --from TIME          only records at or after TIME (YYYY-MM-DD HH:MM:SS)
  --to TIME            only records at or before TIME
  --high SERIES=VALUE  a high limit for a series, named by its column title (letter case
                       ignored) or its column number from 1; may be given for several series
  --low SERIES=VALUE   a low limit, likewise
  -q, --quiet          no progress on standard error
  --settings DIR       use DIR as the program directory (local.ini, the language file)
                       instead of the window's ($VRX_HOME, the program's folder,
                       ~/.local/share/varnex)
  -h, --help           print this help and exit

Exit status: 0 the statistics were printed, 2 bad command line (also a limit for a series the
file does not hold), 10 the input cannot be read or is not a data file.
)";

constexpr const char *kInfoHead =
    R"(Usage: vrx info --port PORT [--json] [--timeout SECONDS] [--settings DIR]

Identifies the logger on PORT, reads its logging status and prints one "key: value" a line:
  model        the model code the logger reports
  device_type  the model number (1 ... 38) the program takes it for
  identifier   the logger's identifier
  version      its firmware version text
  unit         unit character of its records (C or M metric, F or I imperial)
  points       number of values it holds
  interval     seconds between two records
  start        time of the first record, YYYY-MM-DD HH:MM:SS of the logger's clock
  selection    channels and derived quantities it logs, a bit set in hexadecimal
Then what the boxes of the logger settings mean for this model, one line each:
  select N     what selection box N logs, marked fixed when it is always logged
  alarm N      what alarm box N watches
These are the numbers 'vrx setup --select' and 'vrx setup --alarm' take.

Options:
  --json             print one JSON object with the same keys instead (selection as a
                     number; "select" and "alarm" as arrays of {"box", "label"} objects,
                     "select" with "fixed")
)";

constexpr const char *kInfoTail = R"(
Exit status: 0 when the status was printed; otherwise 2, 3, 4, 5 or 7 as listed in
'vrx help download', with a one-line reason on standard error.
)";

constexpr const char *kDownloadHead =
    R"(Usage: vrx download --port PORT --output FILE [--timeout SECONDS] [--settings DIR]
                    [--quiet]

Identifies the logger on PORT, reads its logging status, downloads every record it holds and
writes them to FILE in the data file format of the window's save command (a .csv file). The
file is written under a temporary name in FILE's folder and renamed when complete, so an
existing FILE is replaced only by a complete new one. Progress (records and percentage) goes
to standard error.

A logger that sends nothing for 5 seconds while an answer is due counts as silent.

Options:
  -o, --output FILE  the data file to write
  -q, --quiet        no progress and no summary on standard error
)";

constexpr const char *kDownloadTail = R"(
Exit status:
  0  the file was written
  1  the program could not start
  2  bad command line
  3  the port cannot be opened (no such device, no permission, COMn not mapped)
  4  no answer from the logger
  5  the time limit of --timeout ran out while the logger was still sending
  6  the logger sent fewer values than it announced, then nothing more
  7  the connection to the logger was lost (hang-up: logger or adapter unplugged)
  8  the output file cannot be written (missing folder, no permission, disk full)
  9  vrx setup: the logger reports other settings than those sent
Every failure prints a one-line reason on standard error; a failed download leaves no new file
and an existing FILE as it was.
)";

constexpr const char *kMonitorHead =
    R"(Usage: vrx monitor --port PORT [--interval SECONDS] [--unit metric|imperial] [--count N]
                   [--output FILE] [--quiet] [--timeout SECONDS] [--settings DIR]

Identifies the logger on PORT, reads its status and starts real-time monitoring as the logger
settings dialog does with start mode 2: the setup command carries the interval and unit, the
model's largest number of points and every channel of the model (no derived quantities); no
alarm command is sent. Each reading is printed on standard output as it arrives:
  YYYY-MM-DD HH:MM:SS,value,value,...
the PC's clock at reception, then the channel values with the decimals of the data file.
Monitoring stops after --count readings, when the logger has sent all the points it was set up
for, on Ctrl-C (SIGINT) or SIGTERM - each time the stop command goes to the logger as the start
button sends it - or when the line is lost. With --output the readings are saved as the
window's save command writes them after monitoring, also after Ctrl-C or a lost line.
The time limit of --timeout applies until monitoring has started; a logger that then sends no
reading for twice the interval and 5 seconds more counts as silent (exit status 6, the
readings received saved).

Options:
  --interval SECONDS seconds between readings, 1 ... 86399 [the logger's present interval]
  --unit UNIT        metric or imperial [the logger's present unit]
  --count N          stop after N readings [at the logger's end, 32,000 values at most]
  -o, --output FILE  save the readings to this data file
  -q, --quiet        no progress and no summary on standard error
)";

constexpr const char *kMonitorTail = R"(
Exit status: as 'vrx help download' lists them; 0 when monitoring ended by --count, by the
logger's end or by Ctrl-C/SIGTERM (and the file, if any, was written); 7 when the line was lost
(the readings received are still saved).
)";

constexpr const char *kSetupHead =
    R"(Usage: vrx setup --port PORT [--interval TIME] [--points N]
                 [--start-mode 1|3|5 | --start-at TIME [--stop-at TIME]]
                 [--unit metric|imperial] [--select LIST] [--unit-choice HEX]
                 [--alarm N=VALUE]... [--no-alarms] [--id TEXT] [--sleep on|off]
                 [--clock now|TIME] [--quiet] [--timeout SECONDS] [--settings DIR]

Programs the logger on PORT as the logger settings dialog does. It identifies the logger and
reads its status as 'vrx info' does, takes the options as the dialog's entries and accepts them
as the dialog's OK buttons do; the commands go to the logger in the program's order: identifier
and sleep mode, clock, schedule, alarms - each only when one of its options is given. Then it
reads the logger back and prints what the logger now reports (the status lines of 'vrx info').

What is not given keeps the value the dialog opens with: the logger's present interval, unit,
selection and identifier, the model's largest number of points, start mode 1, sleep mode off,
and the alarm limits the dialog shows. TIME is 'YYYY-MM-DD HH:MM:SS' or YYYY-MM-DDTHH:MM:SS
whatever the date format setting; the logger's clock takes the years 2010 ... 2050.

Schedule (the setup command):
  --interval TIME    time between records: SECONDS (0 ... 89999) or H:M:S (hours 0 ... 24,
                     minutes and seconds 0 ... 59)
  --points N         values to log, all logged channels together: 1 ... the model's maximum
                     [the maximum, 32000 or 16000]
  --start-mode MODE  1, 3 or 5: the logger's start modes, passed on as they are [1]
  --start-at TIME    start logging at this date and time of the logger's clock
  --stop-at TIME     with --start-at: stop at this date and time; the points follow from the
                     interval and the channels logged as in the dialog (a stop that is not
                     after the start, or an interval of 0, leaves the points as they are)
  --unit UNIT        metric or imperial
  --select LIST      the selection boxes to tick by number, comma-separated (1,2,3); fixed
                     boxes are always ticked, derived quantities need both channels they come
                     from. 'vrx info' lists the model's boxes and what each logs [the boxes
                     that give what the logger logs now]
  --unit-choice HEX  the air velocity model only, with box 3: the unit of channel 3, 100 m/s,
                     200 km/h, 400 mph, 800 ft/min, 1000 Beaufort, 2000 knots (0x optional)
                     [the logger's present unit]
Alarms (the alarm command):
  --alarm N=VALUE    tick alarm box N (1 ... 4) with the limit VALUE; repeat for more boxes.
                     The boxes not named are unticked and keep the limits the dialog shows.
                     'vrx info' lists the model's boxes; boxes 2 and 4 are the low limits of
                     boxes 1 and 3. Where the model has one switch for all its alarms, any
                     ticked box switches them all on.
  --no-alarms        untick every alarm box
Identifier and sleep mode (one command carries both):
  --id TEXT          the identifier: 1 to 20 printable ASCII characters, no blanks
  --sleep on|off     the sleep mode, for the models that have one
Clock (the clock command):
  --clock TIME       set the logger's clock: now (the PC's clock) or a date and time

Options:
  -q, --quiet        no progress on standard error
)";

constexpr const char *kSetupTail = R"(
A setting the model does not take (a box it does not show, an alarm it does not offer, too
many points, a date the clock cannot hold, a bad identifier) is refused with the text of the
dialog's message, or a reason, on standard error, and nothing is sent.

Read back and compared: the identifier (with --id), the interval, the unit system and the
selection (with a schedule option) and the start time (with --start-at); the logger does not
report its alarm limits or its clock.

Exit status: 0 when the logger reports what was sent; 9 when it reports something else (one
line per field on standard error: "interval: sent 30, logger reports 60"); 2 for a bad command
line or a refused setting; otherwise 3, 4, 5 or 7 as listed in 'vrx help download'.
)";

bool takeValue(int argc, const char *const *argv, int &i, std::string_view name, std::string &value,
               std::string &error) {
    const std::string_view arg = argv[i];
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    if (i + 1 >= argc) {
        error = "option '" + std::string(arg) + "' needs a value";
        return false;
    }
    value = argv[++i];
    return true;
}

// True when arg is the option `name` alone or "name=value".
bool isOption(std::string_view arg, std::string_view name) {
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
}

// A whole number, the whole text.
bool parseWhole(const std::string &text, long &value, int base = 10) {
    if (text.empty() || text[0] == ' ') return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (errno || !end || *end) return false;
    value = v;
    return true;
}

// The dialog's interval fields: SECONDS, or H:M:S with hours 0 .. 24 and minutes and seconds
// 0 .. 59.
bool parseInterval(const std::string &text, int &seconds) {
    long h = 0, m = 0, sec = 0;
    const size_t first = text.find(':');
    if (first == std::string::npos) {
        if (!parseWhole(text, sec) || sec < 0 || sec > 24 * 3600 + 59 * 60 + 59) return false;
        seconds = static_cast<int>(sec);
        return true;
    }
    const size_t second = text.find(':', first + 1);
    if (second == std::string::npos) return false;
    if (!parseWhole(text.substr(0, first), h) ||
        !parseWhole(text.substr(first + 1, second - first - 1), m) ||
        !parseWhole(text.substr(second + 1), sec))
        return false;
    if (h < 0 || h > 24 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
    seconds = static_cast<int>((h * 60 + m) * 60 + sec);
    return true;
}

// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS": digits where digits belong and seconds
// 0 .. 59 (the clock's own check leaves seconds alone); the other ranges are the clock's.
bool parseDateTime(const std::string &text, BatchDateTime &t) {
    static constexpr char kPattern[] = "dddd-dd-dd?dd:dd:dd";
    if (text.size() != sizeof kPattern - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (kPattern[i]) {
            case 'd':
                if (c < '0' || c > '9') return false;
                break;
            case '?':
                if (c != ' ' && c != 'T') return false;
                break;
            default:
                if (c != kPattern[i]) return false;
        }
    }
    auto number = [&text](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
    t.year = number(0, 4);
    t.month = number(5, 2);
    t.day = number(8, 2);
    t.hour = number(11, 2);
    t.minute = number(14, 2);
    t.second = number(17, 2);
    t.given = true;
    return t.second <= 59;
}

// "1,2,3": selection boxes 1 .. 6 as bits.
bool parseBoxes(const std::string &text, int &boxes) {
    boxes = 0;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        long n = 0;
        if (!parseWhole(text.substr(at, comma - at), n) || n < 1 || n > 6) return false;
        boxes |= 1 << (n - 1);
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

// "N=VALUE": alarm box 1 .. 4 and its limit.
bool parseAlarm(const std::string &text, int &box, double &limit) {
    const size_t eq = text.find('=');
    long n = 0;
    if (eq == std::string::npos || !parseWhole(text.substr(0, eq), n) || n < 1 || n > 4)
        return false;
    const std::string value = text.substr(eq + 1);
    if (value.empty() || value[0] == ' ') return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (errno || !end || *end || !std::isfinite(v)) return false;
    box = static_cast<int>(n);
    limit = v;
    return true;
}

bool parseSeconds(const std::string &text, double &seconds) {
    if (text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno || !end || *end || !std::isfinite(v) || v <= 0 || v > 1e7) return false;
    seconds = v;
    return true;
}

}  // namespace

int batchComNumber(std::string_view port) {
    if (port.size() < 4) return 0;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(port[0]) != 'C' || upper(port[1]) != 'O' || upper(port[2]) != 'M') return 0;
    long n = 0;
    for (char c : port.substr(3)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        if (n > 1000) return -1;
    }
    return n >= 1 && n <= kMaxComPorts ? static_cast<int>(n) : -1;
}

namespace {

// vrx report: a data file in, a PDF out; no port.
bool parseReportArguments(int argc, const char *const *argv, BatchOptions &o, std::string &error) {
    o.command = BatchCommand::Report;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            o.command = BatchCommand::Help;
            o.helpTopic = "report";
            return true;
        } else if (arg == "-i" || isOption(arg, "--input")) {
            if (!takeValue(argc, argv, i, arg == "-i" ? "-i" : "--input", o.input, error))
                return false;
        } else if (arg == "-o" || isOption(arg, "--output")) {
            if (!takeValue(argc, argv, i, arg == "-o" ? "-o" : "--output", o.output, error))
                return false;
        } else if (isOption(arg, "--settings")) {
            if (!takeValue(argc, argv, i, "--settings", o.settings, error)) return false;
            if (o.settings.empty()) {
                error = "--settings needs a directory";
                return false;
            }
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else {
            error = "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
    }
    if (o.input.empty()) {
        error = "missing --input FILE";
        return false;
    }
    if (o.output.empty()) {
        error = "missing --output FILE";
        return false;
    }
    return true;
}

// vrx ports: no port to give, the list is the program's own.
bool parsePortsArguments(int argc, const char *const *argv, BatchOptions &o, std::string &error) {
    o.command = BatchCommand::Ports;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            o.command = BatchCommand::Help;
            o.helpTopic = "ports";
            return true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--probe") {
            o.probe = true;
        } else if (isOption(arg, "--settings")) {
            if (!takeValue(argc, argv, i, "--settings", o.settings, error)) return false;
            if (o.settings.empty()) {
                error = "--settings needs a directory";
                return false;
            }
        } else {
            error = "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
    }
    return true;
}

// "SERIES=VALUE" of --high and --low.
bool parseLimit(const std::string &text, BatchStatsEntries::Limit &limit) {
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    const std::string value = text.substr(eq + 1);
    if (value.empty() || value[0] == ' ') return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (errno || !end || *end || !std::isfinite(v)) return false;
    limit.series = text.substr(0, eq);
    limit.value = v;
    return true;
}

bool laterThan(const BatchDateTime &a, const BatchDateTime &b) {
    auto key = [](const BatchDateTime &t) {
        return std::array<int, 6>{t.year, t.month, t.day, t.hour, t.minute, t.second};
    };
    return key(a) > key(b);
}

// vrx stats: a data file in, its statistics on standard output; no port.
bool parseStatsArguments(int argc, const char *const *argv, BatchOptions &o, std::string &error) {
    o.command = BatchCommand::Stats;
    BatchStatsEntries &st = o.stats;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (arg == "-h" || arg == "--help") {
            o.command = BatchCommand::Help;
            o.helpTopic = "stats";
            return true;
        } else if (arg == "-i" || isOption(arg, "--input")) {
            if (!takeValue(argc, argv, i, arg == "-i" ? "-i" : "--input", o.input, error))
                return false;
        } else if (arg == "--json") {
            o.json = true;
        } else if (isOption(arg, "--from") || isOption(arg, "--to")) {
            const bool from = isOption(arg, "--from");
            const char *name = from ? "--from" : "--to";
            if (!takeValue(argc, argv, i, name, value, error)) return false;
            if (!parseDateTime(value, from ? st.from : st.to)) {
                error = std::string(name) + " '" + value + "': expected YYYY-MM-DD HH:MM:SS";
                return false;
            }
        } else if (isOption(arg, "--high") || isOption(arg, "--low")) {
            const bool high = isOption(arg, "--high");
            const char *name = high ? "--high" : "--low";
            if (!takeValue(argc, argv, i, name, value, error)) return false;
            BatchStatsEntries::Limit limit;
            if (!parseLimit(value, limit)) {
                error = std::string(name) + " '" + value + "': expected SERIES=VALUE";
                return false;
            }
            (high ? st.high : st.low).push_back(limit);
        } else if (isOption(arg, "--settings")) {
            if (!takeValue(argc, argv, i, "--settings", o.settings, error)) return false;
            if (o.settings.empty()) {
                error = "--settings needs a directory";
                return false;
            }
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else {
            error = "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
    }
    if (o.input.empty()) {
        error = "missing --input FILE";
        return false;
    }
    if (st.from.given && st.to.given && laterThan(st.from, st.to)) {
        error = "--from is later than --to";
        return false;
    }
    return true;
}

}  // namespace

bool isBatchCommand(std::string_view a) {
    for (std::string_view command : {"info", "download", "monitor", "setup", "report", "ports",
                                     "stats", "help", "-h", "--help", "-V", "--version"})
        if (a == command) return true;
    return false;
}

bool parseBatchArguments(int argc, const char *const *argv, BatchOptions &o, std::string &error) {
    o = BatchOptions{};
    error.clear();
    if (argc < 2) {
        error = "no command given";
        return false;
    }
    const std::string_view first = argv[1];
    if (first == "-h" || first == "--help") {
        o.command = BatchCommand::Help;
        return true;
    }
    if (first == "-V" || first == "--version") {
        o.command = BatchCommand::Version;
        return true;
    }
    if (first == "help") {
        o.command = BatchCommand::Help;
        if (argc > 3) {
            error = "help takes one command";
            return false;
        }
        if (argc == 3) {
            o.helpTopic = argv[2];
            if (batchHelpText(o.helpTopic).empty()) {
                error = "unknown command '" + o.helpTopic + "'";
                return false;
            }
        }
        return true;
    }
    if (first == "info")
        o.command = BatchCommand::Info;
    else if (first == "download")
        o.command = BatchCommand::Download;
    else if (first == "monitor")
        o.command = BatchCommand::Monitor;
    else if (first == "setup")
        o.command = BatchCommand::Setup;
    else if (first == "report")
        return parseReportArguments(argc, argv, o, error);
    else if (first == "ports")
        return parsePortsArguments(argc, argv, o, error);
    else if (first == "stats")
        return parseStatsArguments(argc, argv, o, error);
    else {
        error = (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unknown command '") +
                std::string(first) + "'";
        return false;
    }
    const bool info = o.command == BatchCommand::Info;
    const bool monitor = o.command == BatchCommand::Monitor;
    const bool setup = o.command == BatchCommand::Setup;
    const char *name = info ? "info" : monitor ? "monitor" : setup ? "setup" : "download";
    BatchSetupEntries &e = o.setup;
    bool noAlarms = false;

    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (arg == "-h" || arg == "--help") {
            o.command = BatchCommand::Help;
            o.helpTopic = name;
            return true;
        } else if (isOption(arg, "--port")) {
            if (!takeValue(argc, argv, i, "--port", o.port, error)) return false;
        } else if (isOption(arg, "--settings")) {
            if (!takeValue(argc, argv, i, "--settings", o.settings, error)) return false;
            if (o.settings.empty()) {
                error = "--settings needs a directory";
                return false;
            }
        } else if (isOption(arg, "--timeout")) {
            if (!takeValue(argc, argv, i, "--timeout", value, error)) return false;
            if (!parseSeconds(value, o.timeout)) {
                error = "--timeout needs a number of seconds greater than 0, not '" + value + "'";
                return false;
            }
        } else if (!info && !setup && (arg == "-o" || isOption(arg, "--output"))) {
            if (!takeValue(argc, argv, i, arg == "-o" ? "-o" : "--output", o.output, error))
                return false;
        } else if (!info && (arg == "-q" || arg == "--quiet")) {
            o.quiet = true;
        } else if (info && arg == "--json") {
            o.json = true;
        } else if (monitor && isOption(arg, "--interval")) {
            if (!takeValue(argc, argv, i, "--interval", value, error)) return false;
            char *end = nullptr;
            errno = 0;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || errno || *end || seconds < 1 || seconds > 86399) {
                error = "--interval needs whole seconds from 1 to 86399, not '" + value + "'";
                return false;
            }
            o.interval = static_cast<int>(seconds);
        } else if ((monitor || setup) && isOption(arg, "--unit")) {
            if (!takeValue(argc, argv, i, "--unit", value, error)) return false;
            char &unit = setup ? e.unit : o.unit;
            if (value == "metric") {
                unit = 'M';
            } else if (value == "imperial") {
                unit = 'I';
            } else {
                error = "--unit needs metric or imperial, not '" + value + "'";
                return false;
            }
            e.schedule = setup;
        } else if (setup && isOption(arg, "--interval")) {
            if (!takeValue(argc, argv, i, "--interval", value, error)) return false;
            if (!parseInterval(value, e.interval)) {
                error =
                    "--interval needs seconds from 0 to 89999 or H:M:S (hours 0 to 24, "
                    "minutes and seconds 0 to 59), not '" +
                    value + "'";
                return false;
            }
            e.schedule = true;
        } else if (setup && isOption(arg, "--points")) {
            if (!takeValue(argc, argv, i, "--points", value, error)) return false;
            if (!parseWhole(value, e.points)) {
                error = "--points needs a whole number, not '" + value + "'";
                return false;
            }
            e.pointsGiven = e.schedule = true;
        } else if (setup && isOption(arg, "--start-mode")) {
            if (!takeValue(argc, argv, i, "--start-mode", value, error)) return false;
            long mode = 0;
            if (!parseWhole(value, mode) || (mode != 1 && mode != 3 && mode != 5)) {
                error =
                    "--start-mode needs 1, 3 or 5 (real-time monitoring is 'vrx monitor'), "
                    "not '" +
                    value + "'";
                return false;
            }
            e.startMode = static_cast<int>(mode);
            e.schedule = true;
        } else if (setup && (isOption(arg, "--start-at") || isOption(arg, "--stop-at"))) {
            const bool start = isOption(arg, "--start-at");
            const char *option = start ? "--start-at" : "--stop-at";
            if (!takeValue(argc, argv, i, option, value, error)) return false;
            if (!parseDateTime(value, start ? e.startAt : e.stopAt)) {
                error = std::string(option) +
                        " needs a date and time as 'YYYY-MM-DD HH:MM:SS' or "
                        "YYYY-MM-DDTHH:MM:SS, not '" +
                        value + "'";
                return false;
            }
            e.schedule = true;
        } else if (setup && isOption(arg, "--select")) {
            if (!takeValue(argc, argv, i, "--select", value, error)) return false;
            if (!parseBoxes(value, e.ticked)) {
                error = "--select needs box numbers from 1 to 6 separated by commas, not '" +
                        value + "'";
                return false;
            }
            e.schedule = true;
        } else if (setup && isOption(arg, "--unit-choice")) {
            if (!takeValue(argc, argv, i, "--unit-choice", value, error)) return false;
            long choice = 0;
            if (!parseWhole(value, choice, 16) || choice < 0x100 || choice > 0x2000 ||
                (choice & (choice - 1)) != 0) {
                error =
                    "--unit-choice needs 100, 200, 400, 800, 1000 or 2000 (hexadecimal), "
                    "not '" +
                    value + "'";
                return false;
            }
            e.unitChoice = static_cast<int>(choice);
            e.schedule = true;
        } else if (setup && isOption(arg, "--alarm")) {
            if (!takeValue(argc, argv, i, "--alarm", value, error)) return false;
            int box = 0;
            double limit = 0;
            if (!parseAlarm(value, box, limit)) {
                error = "--alarm needs N=VALUE, an alarm box from 1 to 4 and its limit, not '" +
                        value + "'";
                return false;
            }
            e.alarmTicked |= 1 << (box - 1);
            e.limits[static_cast<size_t>(box - 1)] = limit;
            e.alarms = true;
        } else if (setup && arg == "--no-alarms") {
            noAlarms = e.alarms = true;
        } else if (setup && isOption(arg, "--id")) {
            if (!takeValue(argc, argv, i, "--id", e.identifier, error)) return false;
            e.identifierGiven = true;
        } else if (setup && isOption(arg, "--sleep")) {
            if (!takeValue(argc, argv, i, "--sleep", value, error)) return false;
            if (value != "on" && value != "off") {
                error = "--sleep needs on or off, not '" + value + "'";
                return false;
            }
            e.sleep = value == "on" ? 1 : 0;
        } else if (setup && isOption(arg, "--clock")) {
            if (!takeValue(argc, argv, i, "--clock", value, error)) return false;
            e.clockAt = BatchDateTime{};
            if (value != "now" && !parseDateTime(value, e.clockAt)) {
                error =
                    "--clock needs now or a date and time as 'YYYY-MM-DD HH:MM:SS' or "
                    "YYYY-MM-DDTHH:MM:SS, not '" +
                    value + "'";
                return false;
            }
            e.clock = true;
        } else if (monitor && isOption(arg, "--count")) {
            if (!takeValue(argc, argv, i, "--count", value, error)) return false;
            char *end = nullptr;
            errno = 0;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || errno || *end || n < 1 || n > 32000) {
                error = "--count needs a number of readings from 1 to 32000, not '" + value + "'";
                return false;
            }
            o.count = n;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + std::string(arg) + "' for " + name + " (see 'vrx help " +
                    name + "')";
            return false;
        } else {
            error = "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
    }
    if (o.port.empty()) {
        error = "missing --port PORT";
        return false;
    }
    if (batchComNumber(o.port) < 0) {
        error = "port '" + o.port + "': COM numbers go from 1 to 30";
        return false;
    }
    if (o.command == BatchCommand::Download && o.output.empty()) {
        error = "missing --output FILE";
        return false;
    }
    if (setup) {
        if (e.startMode != 0 && e.startAt.given) {
            error = "--start-mode and --start-at exclude each other";
            return false;
        }
        if (e.stopAt.given && !e.startAt.given) {
            error = "--stop-at needs --start-at";
            return false;
        }
        if (noAlarms && e.alarmTicked != 0) {
            error = "--alarm and --no-alarms exclude each other";
            return false;
        }
        if (!e.schedule && !e.alarms && !e.identifierGiven && e.sleep < 0 && !e.clock) {
            error =
                "nothing to set: give a schedule, alarm, identifier, sleep or clock option "
                "(see 'vrx help setup')";
            return false;
        }
    }
    return true;
}

std::string batchHelpText(std::string_view topic) {
    if (topic.empty()) return kOverview;
    if (topic == "info") return std::string(kInfoHead) + kPortHelp + kInfoTail;
    if (topic == "download") return std::string(kDownloadHead) + kPortHelp + kDownloadTail;
    if (topic == "monitor") return std::string(kMonitorHead) + kPortHelp + kMonitorTail;
    if (topic == "setup") return std::string(kSetupHead) + kPortHelp + kSetupTail;
    if (topic == "report") return kReportHelp;
    if (topic == "ports") return kPortsHelp;
    if (topic == "stats") return kStatsHelp;
    if (topic == "help")
        return "Usage: vrx help [COMMAND]\n\nPrints the help of COMMAND (info, download, "
               "monitor, setup, report, ports, stats), or the overview.\n";
    return {};
}

std::string batchVersionText() { return std::string("vrx (Varnex) ") + VRX_VERSION_TEXT + "\n"; }

// ---- The non-interactive user ---------------------------------------------------------------

void BatchUser::say(std::string_view title, std::string_view text) {
    if (!stream_) return;
    // One line per pop-up: line breaks and other control characters become blanks.
    std::string line(title);
    line += ": ";
    line += text;
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    line += '\n';
    std::fputs(line.c_str(), stream_);
    std::fflush(stream_);
}

void BatchUser::message(std::string_view title, std::string_view text) { say(title, text); }

bool BatchUser::confirm(std::string_view title, std::string_view text) {
    say(title, text);
    return false;
}

bool BatchUser::prompt(std::string_view title, std::string_view text, std::string &) {
    say(title, text);
    return false;
}

std::string BatchUser::selectFile(std::string_view directory, std::string_view, std::string_view,
                                  std::string_view title, bool) {
    say(title, directory);
    return {};
}

bool BatchUser::printDialog(std::string_view what) {
    say("Print", what);
    return false;
}

bool BatchUser::openDocument(std::string_view path) {
    say("Open", path);
    return false;
}
