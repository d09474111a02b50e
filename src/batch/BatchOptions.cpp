// The headless commands' command line: each command's option table read with CLI11, the values
// the options take, and the run of a command line.

// GCC's flow analysis sees a null string in the standard library's vector growth once it is
// inlined into CLI11's name splitting. CLI11 is the first include, so that the standard headers
// it brings in are read under this setting too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "batch/BatchCommon.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "platform/Ini.h"
#include "platform/Rs232.h"
#include "platform/StreamLine.h"
#include "platform/Ui.h"

namespace batch {

// ---- The values the options take ------------------------------------------------------------

bool wholeNumber(const std::string &text, long &value, int base) {
    // strtol would skip leading blanks by itself, so " 12" has to be refused here. The cast
    // matters because isspace is undefined for negative char values.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    // The whole text must be the number: "12x" leaves end on the x, and a value too large for long
    // sets errno. `value` is written only after this test, so a failed call leaves the caller's
    // number as it was.
    if (errno || !end || *end) return false;
    value = v;
    return true;
}

// Works as wholeNumber does, for a double. strtod also reads words such as "inf" and "nan", which
// the isfinite test turns away, so callers can compare the result with their limits without
// thinking of NaN.
bool realNumber(const std::string &text, double &value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno || !end || *end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool rangeDateTime(const std::string &text, BatchDateTime &t, bool endOfDay) {
    // Ten characters can only be a bare date. As the start of a range "2024-05-01" becomes
    // "2024-05-01 00:00:00", as its end "2024-05-01 23:59:59", so a range takes in the whole of
    // its last day.
    if (text.size() == 10) return dateTime(text + (endOfDay ? " 23:59:59" : " 00:00:00"), t);
    return dateTime(text, t);
}

bool dateTime(const std::string &text, BatchDateTime &t) {
    // One pattern character stands for one input character: d is a digit, ? a blank or a T,
    // anything else itself. The array's size counts the terminating null, hence the minus one: the
    // text must have 19 characters.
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
    // The pattern has already proved every character taken here a digit, so stoi cannot throw. The
    // offsets follow the pattern: in "2024-05-01T08:30:15" the hour starts at 11, the minute at 14
    // and the second at 17.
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

// Takes exactly the two lower-case words and leaves `unit` untouched on any other.
bool unitSystem(const std::string &text, char &unit) {
    if (text != "metric" && text != "imperial") return false;
    unit = text == "metric" ? 'M' : 'I';
    return true;
}

bool laterThan(const BatchDateTime &a, const BatchDateTime &b) {
    // Arrays compare element by element from the year down, so the first field that differs
    // decides: 2025-01-01 00:00:00 is later than 2024-12-31 23:59:59 by its year alone. Equal
    // times are not later than each other.
    auto key = [](const BatchDateTime &t) {
        return std::array<int, 6>{t.year, t.month, t.day, t.hour, t.minute, t.second};
    };
    return key(a) > key(b);
}

// ---- The options several commands share -----------------------------------------------------

std::string takePort(const std::string &value, BatchOptions &o) {
    // The shared convention of these functions: an empty string means the value was taken, any
    // other text is the usage error shown to the user. The port is only stored here; checkPort
    // judges it once the line has been read.
    o.port = value;
    return {};
}

std::string takeTimeout(const std::string &value, BatchOptions &o) {
    double seconds = 0;
    // The upper limit is ten million seconds, itself allowed. Zero and negative numbers are
    // refused, while a fraction such as 0.5 passes.
    if (!realNumber(value, seconds) || seconds <= 0 || seconds > 1e7)
        return "--timeout needs a number of seconds greater than 0, not '" + value + "'";
    o.timeout = seconds;
    return {};
}

std::string takeSettings(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--settings needs a directory";
    o.settings = value;
    return {};
}

std::string takeOutput(const std::string &value, BatchOptions &o) {
    o.output = value;
    return {};
}

std::string takeInput(const std::string &value, BatchOptions &o) {
    o.input = value;
    return {};
}

std::string takeDateFormat(const std::string &value, BatchOptions &o) {
    // The accepted spellings come from dateOrderName, so this loop follows a change there, but the
    // message below spells them out by itself.
    for (const int order : {DateOrderMonthFirst, DateOrderDayFirst, DateOrderYearFirst})
        if (IniNameEquals(value, dateOrderName(order))) {
            o.dateOrder = order;
            return {};
        }
    return "--date-format needs M-D-Y, D-M-Y or Y-M-D, not '" + value + "'";
}

// A flag has no value to give, so the first parameter is unused; parseCommand passes an empty
// string.
std::string takeQuiet(const std::string &, BatchOptions &o) {
    o.quiet = true;
    return {};
}

std::string takeJson(const std::string &, BatchOptions &o) {
    o.json = true;
    return {};
}

std::string checkPort(const BatchOptions &o) {
    if (o.port.empty()) return "missing --port PORT";
    // Only -1 is an error: it means a COM name with a number out of range. A 0 means the text is
    // no COM name at all, such as a device path, and goes on to the next test.
    if (batchComNumber(o.port) < 0) return "port '" + o.port + "': COM numbers go from 1 to 30";
    if (StreamLine::isTcp(o.port)) {
        std::string host;
        uint16_t tcpPort = 0;
        if (!StreamLine::tcpAddress(o.port, host, tcpPort))
            return "port '" + o.port + "': a serial device server is named tcp://HOST:PORT";
    }
    return {};
}

// ---- Reading a command's options ------------------------------------------------------------

namespace {

// The one list by which commands are found: commandNamed searches it by name and runBatchProgram
// by command value. A new command must be added here or neither will see it.
const CommandEntry *const kCommands[] = {&kInfoCommand,    &kDownloadCommand, &kMonitorCommand,
                                         &kSetupCommand,   &kReportCommand,   &kPortsCommand,
                                         &kStatsCommand,   &kVerifyCommand,   &kArchiveCommand,
                                         &kHistoryCommand, &kCollectCommand};

// The match is exact, capitals included. Null means no such command, which parseBatchArguments
// turns into a usage error.
const CommandEntry *commandNamed(std::string_view name) {
    for (const CommandEntry *entry : kCommands)
        if (name == entry->name) return entry;
    return nullptr;
}

// Thrown from the options' callbacks: the first usage error, or the help asked for, ends the
// reading where it stands.
struct UsageError {
    std::string text;
};
// Carries nothing, since parseCommand knows from its entry which command's help was asked for.
struct HelpAsked {};

// True when `names` ("-o,--output") has `name`.
bool hasName(std::string_view names, std::string_view name) {
    for (size_t at = 0;;) {
        const size_t comma = names.find(',', at);
        // After the last comma `comma` is npos, and substr cuts the oversized count down to the
        // rest of the text. Whole names are compared, so "--out" does not match "-o,--output".
        if (names.substr(at, comma - at) == name) return true;
        if (comma == std::string_view::npos) return false;
        at = comma + 1;
    }
}

// Either spelling leads to the same row. The pointer refers into the entry's own table; null means
// the command has no such option, and "--help" is not in the tables either.
const OptionRow *rowNamed(const CommandEntry &entry, std::string_view name) {
    for (const OptionRow &row : entry.options)
        if (hasName(row.names, name)) return &row;
    return nullptr;
}

// The arguments after the command as CLI11 takes them (the last first), held to the forms the
// commands have always taken: "--name=" gives an option an empty value as "--name=VALUE" gives it
// VALUE (CLI11 would take the next argument); a flag with a value ("--json=1") and short options
// run together ("-qo", "-oFILE") are none of ours: false with that argument.
bool cliArguments(const CommandEntry &entry, int argc, const char *const *argv,
                  std::vector<std::string> &args, std::string &stray) {
    args.clear();
    bool valueDue = false;  // the argument before names an option that takes a value
    // Starts at 2, after the program's name and the command.
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t eq = arg.find('=');
        const bool valueHere = valueDue;
        valueDue = false;
        if (valueHere) {
            // A word that is due as a value goes through untested, whatever it looks like: in
            // "--reason -10" the -10 is text, though anywhere else it would be stopped below as
            // short options run together.
            args.emplace_back(arg);
        } else if (arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
            const std::string_view name = arg.substr(0, eq);
            const OptionRow *row = rowNamed(entry, name);
            // --help needs its own test because it has no row: parseCommand adds it to CLI11
            // directly.
            if (name == "--help" || (row && !row->takesValue)) {
                stray = arg;
                return false;
            }
            // A known "--output=a.pdf" is split into the two words "--output" and "a.pdf", and
            // "--output=" into "--output" and an empty word. An unknown option stays whole, so
            // that the message can show it as it was typed.
            args.emplace_back(row ? name : arg);
            if (row) args.emplace_back(arg.substr(eq + 1));
        } else if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
            stray = arg;
            return false;
        } else {
            args.emplace_back(arg);
            const OptionRow *row = rowNamed(entry, arg);
            // A value still due when the line ends is not reported here; CLI11 raises
            // ArgumentMismatch for it in parseCommand.
            valueDue = row && row->takesValue;
        }
    }
    std::reverse(args.begin(), args.end());
    return true;
}

std::string strayArgument(const CommandEntry &entry, const std::string &arg) {
    // A lone "-" counts as an argument, not as an option. Commands that do not set
    // namesUnknownOptions get the plainer wording for both cases.
    if (entry.namesUnknownOptions && arg.size() > 1 && arg[0] == '-')
        return "unknown option '" + arg + "' for " + entry.name + " (see 'vrx help " + entry.name +
               "')";
    return "unexpected argument '" + arg + "'";
}

bool parseCommand(const CommandEntry &entry, int argc, const char *const *argv, BatchOptions &o,
                  std::string &error) {
    o.command = entry.command;
    CLI::App app;
    app.set_help_flag();  // the help texts are our own
    // Words CLI11 does not know are collected instead of thrown, so that strayArgument can word
    // the message after the parse.
    app.allow_extras();
    app.add_flag_callback("-h,--help", [] { throw HelpAsked{}; })
        ->trigger_on_parse()
        ->disable_flag_override();
    for (const OptionRow &row : entry.options) {
        // `row` is a reference to an element of the entry's table, so the captured reference stays
        // good after this turn of the loop. The callback runs inside app.parse, and the exception
        // it throws comes out there.
        auto take = [&o, &row](const std::string &value) {
            if (std::string why = row.take(value, o); !why.empty()) throw UsageError{why};
        };
        CLI::Option *option = row.takesValue
                                  ? app.add_option_function<std::string>(row.names, take)
                                  : app.add_flag_callback(row.names, [take] { take({}); });
        // Each option acts as it is read, so that the first fault in the line is the one told.
        option->trigger_on_parse();
        if (!row.takesValue) option->disable_flag_override();
    }
    std::vector<std::string> args;
    std::string stray;
    // The whole line is held to these forms before any option acts, so a stray such as "-qo" is
    // reported even when an earlier option has a bad value or --help stands before it.
    if (!cliArguments(entry, argc, argv, args, stray)) {
        error = strayArgument(entry, stray);
        return false;
    }
    try {
        app.parse(args);
    } catch (const HelpAsked &) {
        // Replaces the command set at the top and skips entry.check, so "vrx report --help" needs
        // no --input.
        o.command = BatchCommand::Help;
        o.helpTopic = entry.name;
        return true;
    } catch (const UsageError &e) {
        error = e.text;
        return false;
    } catch (const CLI::ArgumentMismatch &) {
        // The line ended where a value was due.
        error = "option '" + std::string(argv[argc - 1]) + "' needs a value";
        return false;
    } catch (const CLI::ParseError &e) {
        error = e.what();
        return false;
    }
    // Reached only when every known option was taken without a fault; a bad value is therefore
    // told before an unknown word, wherever the two stand in the line. Only the first leftover is
    // named.
    if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) {
        error = strayArgument(entry, extras.front());
        return false;
    }
    // Rules that need the whole line, such as a missing option or two that belong together, are
    // tested last. Here too an empty text means all is well.
    error = entry.check(o);
    return error.empty();
}

}  // namespace

}  // namespace batch

int batchComNumber(std::string_view port) {
    // Three kinds of answer: "COM7" or "com7" gives 7, a name with a number out of range such as
    // "COM0" gives -1, and what is not COM followed by digits alone, such as "/dev/ttyUSB0" or a
    // bare "COM", gives 0.
    if (port.size() < 4) return 0;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(port[0]) != 'C' || upper(port[1]) != 'O' || upper(port[2]) != 'M') return 0;
    long n = 0;
    for (char c : port.substr(3)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        // Stops long before a long row of digits could overflow n.
        if (n > 1000) return -1;
    }
    return n >= 1 && n <= kMaxComPorts ? static_cast<int>(n) : -1;
}

// Must agree with the first words parseBatchArguments understands: a word added to one belongs in
// the other.
bool isBatchCommand(std::string_view a) {
    if (batch::commandNamed(a)) return true;
    for (std::string_view word : {"help", "-h", "--help", "-V", "--version"})
        if (a == word) return true;
    return false;
}

namespace {

// Qt's options of the window (QApplication and the platform plugins): "-name" or "--name", those
// that take a value as the next argument or as "-name=VALUE".
constexpr std::string_view kQtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger", "name",    "title",
    "visual"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The name of a Qt option without its dashes and value ("" for no option), and whether its
// value is in the same argument.
std::string_view qtOptionName(std::string_view arg, bool &valueHere) {
    // "-style", "--style" and "--style=x" all give "style", the last with valueHere set. An
    // argument that does not begin with a dash leaves valueHere untouched, so callers set it to
    // false beforehand.
    if (arg.size() < 2 || arg[0] != '-') return {};
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    const std::size_t eq = arg.find('=');
    valueHere = eq != std::string_view::npos;
    return arg.substr(0, eq);
}

// Letter case is ignored, so "DATA.CSV" counts.
bool endsWithCsv(std::string_view name) {
    if (name.size() < 4) return false;
    std::string end(name.substr(name.size() - 4));
    for (char &c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".csv";
}

}  // namespace

// Gives the first argument the window has no use for, or an empty string when there is none.
// Accepted are Qt's options with their values, names ending in .csv and paths that exist.
std::string strayWindowArgument(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.empty()) continue;
        bool valueHere = false;
        const std::string_view name = qtOptionName(arg, valueHere);
        if (!name.empty()) {
            const bool takesValue =
                std::find(std::begin(kQtValueOptions), std::end(kQtValueOptions), name) !=
                std::end(kQtValueOptions);
            // A flag written with a value, as in "-sync=1", is not accepted as a flag.
            const bool flag = !valueHere && std::find(std::begin(kQtFlags), std::end(kQtFlags),
                                                      name) != std::end(kQtFlags);
            if (!takesValue && !flag) return std::string(arg);
            // Steps over the value in the next argument, which would otherwise be judged as a file
            // name.
            if (takesValue && !valueHere) ++i;
            continue;
        }
        std::error_code ec;
        // What still starts with a dash here has no option name, such as "-" or "--". A .csv name
        // passes whether or not the file exists. With the error code, exists does not throw when
        // the path cannot be looked at, but answers false.
        if (arg[0] == '-' || !(endsWithCsv(arg) || std::filesystem::exists(arg, ec)))
            return std::string(arg);
    }
    return {};
}

bool windowDisplayGiven(int argc, const char *const *argv) {
    // A variable that is set but empty counts as not set.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char *value = std::getenv(variable); value && *value) return true;
    for (int i = 1; i < argc; ++i) {
        bool valueHere = false;
        if (qtOptionName(argv[i], valueHere) == "platform") return true;
    }
    return false;
}

int checkWindowStart(int argc, const char *const *argv) {
    // Stray arguments come before the display test, so that a mistyped command gets the help text
    // even on a machine without a display.
    if (const std::string stray = strayWindowArgument(argc, argv); !stray.empty()) {
        std::fprintf(stderr, "vrx: unknown command%s '%s'\n\n%s",
                     stray[0] == '-' ? "-line option" : "", stray.c_str(),
                     batchHelpText("").c_str());
        return BatchUsage;
    }
    if (!windowDisplayGiven(argc, argv)) {
        std::fprintf(stderr,
                     "vrx: no display for the window (DISPLAY, WAYLAND_DISPLAY and "
                     "QT_QPA_PLATFORM are not set); the commands run without one, see 'vrx "
                     "--help'\n");
        return BatchFailed;
    }
    return BatchOk;
}

bool parseBatchArguments(int argc, const char *const *argv, BatchOptions &o, std::string &error) {
    // Starts from defaults, so nothing of an earlier call stays in `o`. On false, `error` holds
    // the message without the program's name; runBatchProgram adds that.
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
            // An empty help text is the sign of an unknown command. Plain "vrx help" does not come
            // this far: its topic stays empty, which asks for the general help.
            if (batchHelpText(o.helpTopic).empty()) {
                error = "unknown command '" + o.helpTopic + "'";
                return false;
            }
        }
        return true;
    }
    const batch::CommandEntry *entry = batch::commandNamed(first);
    if (!entry) {
        error = (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unknown command '") +
                std::string(first) + "'";
        return false;
    }
    // history: the action is the word after the command. archive: the files a shell's pattern
    // gives follow one --input (each bare word after its value is one more input).
    std::vector<const char *> args(argv, argv + argc);
    // The action is taken out of the copied list, since cliArguments and CLI11 would otherwise
    // meet it as a stray word. The caller's argv stays as it is.
    if (entry->command == BatchCommand::History && args.size() > 2 && args[2][0] != '-') {
        o.archive.action = args[2];
        args.erase(args.begin() + 2);
    }
    if (entry->command == BatchCommand::Archive) {
        // True while bare words still belong to the last --input. "--input a.csv b.csv c.csv"
        // becomes "--input a.csv --input b.csv --input c.csv"; any other option ends the run, and
        // bare words after it stay as they are.
        bool afterInput = false;
        for (std::size_t i = 2; i < args.size(); ++i) {
            const std::string_view arg = args[i];
            if (arg == "-i" || arg == "--input") {
                if (++i < args.size()) afterInput = true;
            } else if (afterInput && !arg.empty() && arg[0] != '-') {
                args.insert(args.begin() + static_cast<std::ptrdiff_t>(i), "--input");
                // The insertion moved the file name one place on; this steps onto it, so that the
                // loop goes on with the word behind it and does not treat the same name again.
                ++i;
            } else {
                afterInput = false;
                // The value of --database is stepped over, so that it is not read as an option of
                // this loop whatever it looks like.
                if (arg == "--database") ++i;
            }
        }
    }
    // The count is that of the changed list, because parseCommand names the last word of the list
    // it is given.
    return batch::parseCommand(*entry, static_cast<int>(args.size()), args.data(), o, error);
}

int runBatchProgram(int argc, char **argv) {
    // The parsed options and the command's name live in this shared object, where the commands
    // find them for their messages.
    batch::Run &r = batch::run();
    std::string error;
    if (!parseBatchArguments(argc, argv, r.opt, error)) {
        std::fprintf(stderr, "vrx: %s\nTry 'vrx --help'.\n", error.c_str());
        return BatchUsage;
    }
    if (r.opt.command == BatchCommand::Help) {
        std::fputs(batchHelpText(r.opt.helpTopic).c_str(), stdout);
        return BatchOk;
    }
    if (r.opt.command == BatchCommand::Version) {
        // A first start of an installed program, whatever it does, seeds the program directory.
        ProjectDir();
        std::fputs(batchVersionText().c_str(), stdout);
        return BatchOk;
    }
    const batch::CommandEntry *entry = nullptr;
    // Found by command value, since the options keep no name. Help and Version have returned by
    // now.
    for (const batch::CommandEntry *command : batch::kCommands)
        if (command->command == r.opt.command) entry = command;
    if (!entry) return BatchUsage;
    // The start of the commands' messages, for example "vrx report".
    r.name = std::string("vrx ") + entry->name;

    if (!r.opt.settings.empty()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Tested before VRX_HOME is set, so a mistyped directory ends the run with the environment
        // unchanged. The path is then made absolute, so that it no longer depends on the working
        // directory, and it is in place before the command runs.
        if (!fs::is_directory(r.opt.settings, ec)) {
            std::fprintf(stderr, "%s: --settings %s: not a directory\n", r.name.c_str(),
                         r.opt.settings.c_str());
            return BatchUsage;
        }
        ::setenv("VRX_HOME", fs::absolute(r.opt.settings, ec).c_str(), 1);
    }
    const int status = entry->run(r.opt, argv[0]);
    // Called whatever status the command returned, and that status is still the one handed back.
    batch::finishArchiving();
    return status;
}
