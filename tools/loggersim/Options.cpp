/*
 * Turns the command line into an Options value for the simulator, and prints the help text and the
 * model table. parseOptions walks argv once from left to right; options that take a value fetch it
 * through a local lambda, check it and store it in opt, so a repeated setting takes its last value
 * while faults add up. The model, its default selection and the start time are settled after the
 * loop, because they need the final choice. The first bad option ends parsing, with opt possibly
 * half filled.
 */
#include "Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ModelTable.h"

namespace loggersim {

namespace {

// A raw string, so the quotes and the \xNN in the text stand as typed; in an ordinary literal \xNN
// would be a broken escape. The defaults in square brackets are plain text, while the real ones
// sit in parseOptions and in the member initialisers, so a changed default has to be changed here
// too.
constexpr const char *kHelp = R"(Usage: vrx-loggersim [OPTION]...
Simulates a Varnex data logger on a pseudo-terminal. It creates a pseudo-terminal, sets it raw,
points a symbolic link at its slave side and answers the logger's line protocol there:

  I  -> "i <id> <model code> <version>"
  M  -> "m <points> <interval> <unit> <start hi hex4> <start lo hex4> <selection>"
  D  -> one "d" line per stored record (values by the selection bits), then nothing
  Q  -> stops a download or real-time stream, answers ">"
  J <id> <sleep>, C <time code>, S <interval> <unit> <start> <kilo points> <selection>,
  A <enable> <limit1> ... <limit4>
     -> store the fields and answer ">"; S with start 2 then streams "v" readings
        (channel 1, then one per further channel of the model) until Q
  anything else -> ">"
Replies end in a carriage return. Identifier, unit, interval, points and selection set by J
and S show in later I and M replies; after S the points are the kilo points x 1000, rounded
down to whole records, and D sends that many records.

Logger:
  --model CODE|N        model code (KT101 ... KT134DH) or DeviceType 1 ... 38 [KT102]
  --id TEXT             identifier in the identify reply, no blanks [SIM-1]
  --version TEXT        version text in the identify reply [V2.10]
  --records N           stored records [100]
  --values N            stored values instead (rounded down to whole records)
  --interval S          sampling interval in seconds [60]
  --unit C|F|M|I        unit character of the status reply [C]
  --selection HEX       DataSelection of the status reply, hex (0x optional) [the model's
                        channel mask]; a "d" line carries one value for each of the bits 0x01,
                        0x02, 0x04, 0x08 and one for 0x10 when the model has channel 5
                        (selection 0 is laid out as 3)
  --start 'YYYY-MM-DD HH:MM:SS'
                        time of the first stored record [2024-01-01 00:00:00]
  --seed N              seed of the value curves [1]
  --sentinel-every K    every K-th record and reading carries the no-value code (-49, -490 or
                        -4900 by each channel's scaling) in all its values [off]

Line:
  --link PATH           symbolic link to the slave side; a stale link there is replaced, and
                        the link is removed on exit [/tmp/vrx-logger]
  --baud N              pace output like a serial line of N baud, 10 bits a byte
                        (--baud 38400: 3,840 bytes a second) [off: as fast as the
                        pseudo-terminal takes it]
  --fast                stream real-time readings back to back instead of one per interval
  --log FILE            append every received command line to FILE: seconds since the Unix
                        epoch with microseconds, a tab, the line (without its carriage return;
                        other control bytes as \xNN)

Hot-plug:
  SIGUSR1               unplug: close the pseudo-terminal (the program sees a hang-up) and
                        remove the link
  SIGUSR2               plug back in: a new pseudo-terminal at the same link path
  --unplug-after-records K
                        unplug after the K-th "d" line of the first download, once the
                        program has read what was sent
  --replug-after S      after any unplug, plug back in by itself after S seconds

Faults (--fault may be given several times):
  --fault garbage       junk lines of random bytes (never a reply keyword) between reply lines
  --fault long-line     a 10,000-byte line in the middle of each download
  --fault no-cr         the last "d" line of each download without its carriage return
  --fault extra-records N
                        N more "d" lines than the status announced
  --fault silent        read and log commands but never answer
  --fault keep-settings read, log and answer J, C, S and A but keep the identifier and
                        settings as they were (a logger that ignores its settings)

Other:
  --list-models         print the 38 models with their channels and exit
  --help                print this help and exit

On start it prints the slave path and the link on standard output, and again after each
replug. SIGINT, SIGTERM and SIGHUP end it and remove the link.
)";

// Succeeds only if strtol consumes the whole text: "12x" stops at the x and "abc" at its first
// letter, so both leave *end non-zero. strtol itself accepts a sign, so "-5" parses and the
// callers check the range. out is written only on success.
bool parseLong(const char *text, long &out, int base = 10) {
    if (!text || !*text) return false;
    // strtol reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would make a good number look out of range.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text, &end, base);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// Demands that the whole text is consumed, like parseLong. Overflow is left to the caller: strtod
// returns infinity for 1e999, which the caller's upper bound turns down.
bool parseDouble(const char *text, double &out) {
    if (!text || !*text) return false;
    char *end = nullptr;
    double v = std::strtod(text, &end);
    if (*end != '\0') return false;
    out = v;
    return true;
}

// Applied to the identifier and the version, which stand between blanks in the identify reply: a
// blank inside one would shift the fields after it.
bool hasBlank(std::string_view t) {
    for (char c : t)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') return true;
    return false;
}

void listModels() {
    std::printf("DeviceType  Model     Mask  Channels (raw scaling)\n");
    for (int dt = 1; dt <= kModelCount; ++dt) {
        const ModelRow &row = modelRow(dt);
        // The size is passed explicitly because a string_view need not end in a zero byte.
        std::printf("%10d  %-8.*s  0x%02X ", dt, static_cast<int>(row.code.size()), row.code.data(),
                    row.channelMask);
        for (int ch = 0; ch < 5; ++ch) {
            const ChannelCell &c = row.channels[ch];
            // Absent channels are skipped, but the number comes from the index, so a row with only
            // cells 0 and 2 filled shows channels 1 and 3.
            if (c.quantity == Quantity::None) continue;
            std::string_view name = quantityName(c.quantity);
            std::printf(" %d:%.*s/%d", ch + 1, static_cast<int>(name.size()), name.data(),
                        c.divisor);
        }
        std::printf("\n");
    }
}

}  // namespace

ParseResult parseOptions(int argc, char **argv, Options &opt) {
    // Kept as text until the loop is done, so the default and a given time go through the same
    // conversion and check.
    std::string startText = "2024-01-01 00:00:00";
    std::string selectionText;
    int deviceType = deviceTypeFromText("KT102");

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string inlineValue;
        bool hasInline = false;
        // Splits at the first equals sign, so later ones stay in the value:
        // --fault=extra-records=5 gives the name --fault and the value extra-records=5.
        if (arg.rfind("--", 0) == 0) {
            std::size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                inlineValue = std::string(arg.substr(eq + 1));
                arg = arg.substr(0, eq);
                hasInline = true;
            }
        }
        // Yields the inline text if there was one, otherwise takes the next argument, even one
        // that starts with a dash, and moves i past it so that the loop does not read it as an
        // option. An inline text lives only for this iteration, so a branch must copy what it
        // wants to keep.
        auto value = [&](const char *&out) -> bool {
            if (hasInline) {
                out = inlineValue.c_str();
                return true;
            }
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vrx-loggersim: %.*s needs a value\n",
                             static_cast<int>(arg.size()), arg.data());
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto bad = [&](const char *v) {
            std::fprintf(stderr, "vrx-loggersim: bad value for %.*s: '%s'\n",
                         static_cast<int>(arg.size()), arg.data(), v ? v : "");
            return ParseResult::Error;
        };
        const char *v = nullptr;
        long n = 0;

        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return ParseResult::Exit;
        } else if (arg == "--list-models") {
            listModels();
            return ParseResult::Exit;
        } else if (arg == "--model") {
            if (!value(v)) return ParseResult::Error;
            deviceType = deviceTypeFromText(v);
            // 0 marks an unknown model; turning it down here keeps the modelRow call after the
            // loop on an existing row.
            if (deviceType == 0) return bad(v);
        } else if (arg == "--link") {
            if (!value(v)) return ParseResult::Error;
            if (!*v) return bad(v);
            opt.link = v;
        } else if (arg == "--id") {
            if (!value(v)) return ParseResult::Error;
            if (!*v || hasBlank(v) || std::strlen(v) > 64) return bad(v);
            opt.logger.identifier = v;
        } else if (arg == "--version") {
            if (!value(v)) return ParseResult::Error;
            if (!*v || hasBlank(v) || std::strlen(v) > 64) return bad(v);
            opt.logger.version = v;
        } else if (arg == "--records") {
            if (!value(v)) return ParseResult::Error;
            if (!parseLong(v, n) || n < 0 || n > 10000000) return bad(v);
            opt.records = n;
            // Cancels an earlier --values, since the simulator prefers values whenever it is 0 or
            // more. --values need not touch records in return, so the later of the two options
            // wins.
            opt.values = -1;
        } else if (arg == "--values") {
            if (!value(v)) return ParseResult::Error;
            if (!parseLong(v, n) || n < 0 || n > 10000000) return bad(v);
            opt.values = n;
        } else if (arg == "--interval") {
            if (!value(v)) return ParseResult::Error;
            if (!parseLong(v, n) || n < 0 || n > 99999) return bad(v);
            opt.logger.interval = static_cast<int>(n);
        } else if (arg == "--unit") {
            if (!value(v)) return ParseResult::Error;
            // The length is tested first: strchr also finds the closing zero byte of its string,
            // so an empty text would otherwise pass as a unit.
            if (std::strlen(v) != 1 || !std::strchr("CFMI", v[0])) return bad(v);
            opt.logger.unit = v[0];
        } else if (arg == "--selection") {
            if (!value(v)) return ParseResult::Error;
            // Base 16 takes the digits with or without 0x: 1F and 0x1F both give 31, and 10 gives
            // 16.
            if (!parseLong(v, n, 16) || n < 0 || n > 0xFFFF) return bad(v);
            opt.logger.selection = static_cast<int>(n);
            // A separate flag is needed because 0 is a valid selection and cannot double as "not
            // given".
            opt.selectionGiven = true;
        } else if (arg == "--start") {
            if (!value(v)) return ParseResult::Error;
            startText = v;
        } else if (arg == "--seed") {
            if (!value(v)) return ParseResult::Error;
            // Negative numbers are refused before the cast, which would turn -1 into a huge
            // unsigned seed.
            if (!parseLong(v, n) || n < 0) return bad(v);
            opt.logger.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--sentinel-every") {
            if (!value(v)) return ParseResult::Error;
            if (!parseLong(v, n) || n < 0 || n > 1000000000) return bad(v);
            opt.logger.sentinelEvery = static_cast<int>(n);
        } else if (arg == "--baud") {
            if (!value(v)) return ParseResult::Error;
            // The line sends a tenth of the baud rate in bytes a second, so the lowest value, 10,
            // means one byte a second.
            if (!parseLong(v, n) || n < 10 || n > 10000000) return bad(v);
            opt.baud = n;
        } else if (arg == "--fast") {
            opt.fast = true;
        } else if (arg == "--log") {
            if (!value(v)) return ParseResult::Error;
            opt.logFile = v;
        } else if (arg == "--unplug-after-records") {
            if (!value(v)) return ParseResult::Error;
            // 0 is valid and unplugs before the first "d" line; negative values are kept for
            // "never", the default.
            if (!parseLong(v, n) || n < 0) return bad(v);
            opt.unplugAfterRecords = n;
        } else if (arg == "--replug-after") {
            double d = 0;
            if (!value(v)) return ParseResult::Error;
            // Negative values mean no timed replug, so they are refused as input. 0 plugs back in
            // on the next pass of the main loop, and the upper limit is one day.
            if (!parseDouble(v, d) || d < 0 || d > 86400) return bad(v);
            opt.replugAfter = d;
        } else if (arg == "--fault") {
            if (!value(v)) return ParseResult::Error;
            std::string_view f = v;
            if (f == "garbage") {
                opt.faults.garbage = true;
            } else if (f == "long-line") {
                opt.faults.longLine = true;
            } else if (f == "no-cr") {
                opt.faults.noCr = true;
            } else if (f == "silent") {
                opt.faults.silent = true;
            } else if (f == "keep-settings") {
                opt.faults.keepSettings = true;
            } else if (f == "extra-records" || f.rfind("extra-records=", 0) == 0) {
                // The count may follow an equals sign or be the next argument: extra-records=5 and
                // extra-records 5 both store 5. In the second form i moves on once more, past the
                // count.
                const char *count = nullptr;
                if (f == "extra-records") {
                    if (i + 1 >= argc) return bad(v);
                    count = argv[++i];
                } else {
                    count = v + std::strlen("extra-records=");
                }
                if (!parseLong(count, n) || n < 0 || n > 10000000) return bad(count);
                opt.faults.extraRecords = n;
            } else {
                return bad(v);
            }
        } else {
            std::fprintf(stderr, "vrx-loggersim: unknown option '%s' (see --help)\n", argv[i]);
            return ParseResult::Error;
        }
    }

    opt.logger.deviceType = deviceType;
    // Done after the loop so that the mask belongs to the final model wherever --model stands,
    // while an explicit --selection is kept.
    if (!opt.selectionGiven) opt.logger.selection = modelRow(deviceType).channelMask;
    if (!timeCodeFromText(startText, opt.logger.startCode)) {
        std::fprintf(stderr, "vrx-loggersim: bad value for --start: '%s' (YYYY-MM-DD HH:MM:SS)\n",
                     startText.c_str());
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

}  // namespace loggersim
