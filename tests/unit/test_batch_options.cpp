// The headless commands' command line, their help and their non-interactive user.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "batch/BatchCommon.h"

namespace {

// Builds an argument vector as main would get it, with a program name in slot 0, and hands it to
// parseBatchArguments with its count. No null pointer closes the vector, so the parser has to go
// by the count. The caller's o goes through as it is, with whatever an earlier parse left in it.
bool parse(const std::vector<const char *> &args, BatchOptions &o, std::string &error) {
    std::vector<const char *> argv{"vrx"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseBatchArguments(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(BatchArguments, CommandsAndTheirOptions) {
    BatchOptions o;
    std::string error;
    // One call mixes the accepted spellings: a value as its own argument, the short forms -o and
    // -q, and a value joined with '='.
    ASSERT_TRUE(parse({"download", "--port", "/dev/ttyUSB0", "-o", "x.csv", "--timeout=12.5",
                       "--settings", "/tmp/h", "-q"},
                      o, error))
        << error;
    EXPECT_EQ(o.command, BatchCommand::Download);
    EXPECT_EQ(o.port, "/dev/ttyUSB0");
    EXPECT_EQ(o.output, "x.csv");
    EXPECT_DOUBLE_EQ(o.timeout, 12.5);
    EXPECT_EQ(o.settings, "/tmp/h");
    EXPECT_TRUE(o.quiet);

    // o is reused here without a reset, so it enters this parse with the download's values.
    ASSERT_TRUE(parse({"info", "--port=COM7", "--json"}, o, error)) << error;
    EXPECT_EQ(o.command, BatchCommand::Info);
    EXPECT_EQ(o.port, "COM7");
    EXPECT_TRUE(o.json);
    // The download above left 12.5 in o, and this command line names no timeout. The default
    // therefore has to be put back by the parser itself.
    EXPECT_DOUBLE_EQ(o.timeout, kBatchDefaultTimeout);

    // A download without port and output is a usage error, as the next test shows, yet with --help
    // it parses. The command becomes Help and the word before it is kept as the topic, the same
    // result as "help download".
    ASSERT_TRUE(parse({"download", "--help"}, o, error));
    EXPECT_EQ(o.command, BatchCommand::Help);
    EXPECT_EQ(o.helpTopic, "download");
    ASSERT_TRUE(parse({"help", "info"}, o, error));
    EXPECT_EQ(o.helpTopic, "info");
    ASSERT_TRUE(parse({"--version"}, o, error));
    EXPECT_EQ(o.command, BatchCommand::Version);
}

TEST(BatchArguments, UsageErrorsNameTheirCause) {
    // error is the start of the expected message, not its full text.
    struct Case {
        std::vector<const char *> args;
        const char *error;
    };
    const Case cases[] = {
        {{"fetch"}, "unknown command 'fetch'"},
        {{"--fetch"}, "unknown option '--fetch'"},
        {{"info"}, "missing --port PORT"},
        {{"download", "--port", "/dev/ttyUSB0"}, "missing --output FILE"},
        {{"info", "--port"}, "option '--port' needs a value"},
        {{"info", "--port", "COM31"}, "port 'COM31': COM numbers go from 1 to 30"},
        {{"info", "--port", "COM0"}, "port 'COM0': COM numbers go from 1 to 30"},
        {{"info", "--port", "p", "--output", "x.csv"}, "unknown option '--output' for info"},
        {{"download", "--port", "p", "-o", "x", "--json"}, "unknown option '--json' for download"},
        {{"info", "--port", "p", "--timeout", "0"}, "--timeout needs a number of seconds"},
        {{"info", "--port", "p", "--timeout", "5s"}, "--timeout needs a number of seconds"},
        {{"info", "--port", "p", "extra"}, "unexpected argument 'extra'"},
        {{"help", "fetch"}, "unknown command 'fetch'"},
    };
    for (const Case &c : cases) {
        // Fresh objects for each case keep a message from an earlier case from passing for this
        // one.
        BatchOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.args[0];
        // rfind with position 0 can match at the very start alone, so it returns 0 exactly when
        // the message begins with the expected text. Whatever follows it is left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(BatchArguments, OnlyCommandsLeaveTheWindow) {
    for (const char *a : {"info", "download", "monitor", "setup", "report", "stats", "verify",
                          "help", "--help", "-h", "--version", "-V"})
        EXPECT_TRUE(isBatchCommand(a)) << a;
    // Qt's options and a data file handed over by a file manager open the window.
    for (const char *a : {"-style", "-platform", "data.csv", "/home/lab/May.csv", "", "Info"})
        EXPECT_FALSE(isBatchCommand(a)) << a;
}

// What the window takes: Qt's options (with their values) and a data file to open; the first
// other argument is the one refused.
TEST(BatchArguments, WindowArguments) {
    // stray is the argument expected back, or empty when the window accepts the whole line. In
    // "-style fusion data.csv" the word fusion is consumed as the value of -style, so data.csv
    // still counts as the first file. In "data.csv extra" the one file is already taken and
    // "extra" comes back.
    const struct {
        std::vector<const char *> args;
        std::string stray;
    } cases[] = {
        {{}, ""},
        {{"data.csv"}, ""},
        {{"/home/lab/May.CSV", ""}, ""},
        {{"/etc/passwd"}, ""},
        {{"-style", "fusion", "data.csv"}, ""},
        {{"--platform", "offscreen", "-reverse"}, ""},
        {{"-platform=offscreen", "-qwindowtitle", "Lab 3"}, ""},
        {{"alarms", "list"}, "alarms"},
        {{"Info"}, "Info"},
        {{"--bogus"}, "--bogus"},
        {{"-style", "fusion", "-bogus", "data.csv"}, "-bogus"},
        {{"-reverse=1"}, "-reverse=1"},
        {{"data.csv", "extra"}, "extra"},
    };
    for (const auto &c : cases) {
        std::vector<const char *> argv{"vrx"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(strayWindowArgument(static_cast<int>(argv.size()), argv.data()), c.stray)
            << (c.args.empty() ? "" : c.args[0]);
    }
}

// Three kinds of result: the number for COM1 to COM30 in either letter case, -1 for a COM name
// whose number is out of range, and 0 for a text that is no plain COM name. The eleven-digit
// number must end as -1 and not wrap round into the valid range.
TEST(BatchArguments, ComNames) {
    EXPECT_EQ(batchComNumber("COM1"), 1);
    EXPECT_EQ(batchComNumber("com30"), 30);
    EXPECT_EQ(batchComNumber("COM31"), -1);
    EXPECT_EQ(batchComNumber("COM99999999999"), -1);
    EXPECT_EQ(batchComNumber("/dev/ttyUSB0"), 0);
    EXPECT_EQ(batchComNumber("COM"), 0);
    EXPECT_EQ(batchComNumber("COM7x"), 0);
    EXPECT_EQ(batchComNumber("/tmp/COM7"), 0);
}

TEST(BatchHelp, DownloadHelpListsEveryExitStatus) {
    const std::string help = batchHelpText("download");
    // The line break and two spaces before the code, and the two spaces after it, tie the match to
    // a table row. A bare "1" could be found inside other text.
    for (int code : {BatchOk, BatchFailed, BatchUsage, BatchPortError, BatchNoAnswer, BatchTimeout,
                     BatchIncomplete, BatchLinkLost, BatchOutputError})
        EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
    // An unknown topic gives an empty text, while an empty topic gives the general help.
    EXPECT_TRUE(batchHelpText("fetch").empty());
    EXPECT_NE(batchHelpText("").find("download"), std::string::npos);
}

// The one rule of the commands' JSON: strings through nlohmann (UTF-8 kept, bytes that are no
// UTF-8 replaced instead of throwing), keys in the order given, numbers with ten significant
// digits, and the layout the golden files hold.
TEST(BatchJson, StringsNumbersAndLayout) {
    using Json = nlohmann::ordered_json;
    // In the third case 0xE9 opens a multi-byte UTF-8 sequence but an 'l' follows, so that byte
    // becomes U+FFFD (EF BF BD), and the control byte 1 is escaped. Ten significant digits turn
    // 51416.666666667 into 51416.66667. NaN and infinity have no JSON form and become null.
    const struct {
        Json value;
        const char *text;
    } cases[] = {
        {"HCHO (mg/m\xc2\xb3)", "\"HCHO (mg/m\xc2\xb3)\""},
        {"odd \"name\\\n", "\"odd \\\"name\\\\\\n\""},
        {"K\xe9l\x01", "\"K\xef\xbf\xbdl\\u0001\""},
        {Json{{"z", 1}, {"a", nullptr}, {"m", false}}, "{\"z\": 1, \"a\": null, \"m\": false}"},
        {Json::array({68.0, 7.7768888380894, 51416.666666667, 1e-7, -0.5}),
         "[68, 7.776888838, 51416.66667, 1e-07, -0.5]"},
        {Json::array({std::nan(""), HUGE_VAL}), "[null, null]"},
    };
    for (const auto &c : cases) EXPECT_EQ(batch::jsonText(c.value), c.text);

    // With element lines each element of the top object's arrays stands on a line of its own;
    // arrays further in stay on theirs.
    const Json ports = {{"ports", Json::array({Json{{"held_by", Json::array({1, 2})}}, 3})}};
    // The outer array is broken into lines indented by two spaces, while held_by inside its
    // element stays on one line.
    EXPECT_EQ(batch::jsonText(ports, true), "{\"ports\": [\n  {\"held_by\": [1, 2]},\n  3\n]}");
    // An empty array gets no line breaks even with element lines on.
    EXPECT_EQ(batch::jsonText(Json{{"ports", Json::array()}}, true), "{\"ports\": []}");
}

TEST(BatchUserTest, PopUpsBecomeOneLineEachAndAreAnsweredNo) {
    // tmpfile opens for both writing and reading, so what the user object prints can be read back
    // through the same stream.
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    BatchUser user(stream);
    user.message("Warning", "COM1 ~ COM30  no logger\nfound");
    EXPECT_FALSE(user.confirm("Unsaved", "Discard?"));
    std::string reply = "unchanged";
    EXPECT_FALSE(user.prompt("Range", "From", reply));
    // An empty path is how a file selection reports that nothing was chosen.
    EXPECT_EQ(user.selectFile("/tmp", "*.csv", "ASCII files(*.csv)", "Save", true), "");
    EXPECT_FALSE(user.printDialog("graph"));
    EXPECT_FALSE(user.openDocument("/tmp/report.pdf"));

    // C requires a repositioning call between writing and reading on one stream; this one also
    // goes back to the first byte.
    std::rewind(stream);
    std::string text;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
    std::fclose(stream);
    // The line break inside the first message became a space, while its double space was kept. The
    // file selection shows its title and folder, not its filter.
    EXPECT_EQ(text,
              "Warning: COM1 ~ COM30  no logger found\n"
              "Unsaved: Discard?\n"
              "Range: From\n"
              "Save: /tmp\n"
              "Print: graph\n"
              "Open: /tmp/report.pdf\n");
}

}  // namespace
