// "vrx info" against the simulator, ports named by path or by COM number, and the command
// line's own answers (help, version, usage errors) from the real program.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "SimClient.h"
#include "batch/Batch.h"

namespace {

using batchtest::runVrx;
using loggersim::client::SimProcess;

// Runs the vrx program and compares its exit status, standard output and standard error with the
// expected text. Tests that need a logger first start a simulator on a link in the test's folder,
// which also serves as settings folder and working directory. The logger that startSim describes
// is shared by the text and the JSON expectations, so a change to it must be carried into both.
// Two tests alter environment variables of the test process, which the program inherits, and
// restore them in a destructor.
class BatchInfo : public vrxtest::DomainTest {
protected:
    std::string dir() const { return home().path().string(); }
    std::string link() const { return home().file("logger"); }
    // The selection is given in hexadecimal: "17" comes back as 0x17 in the text and as the number
    // 23 in the JSON.
    bool startSim(SimProcess &sim) {
        return sim.start({"--link", link(), "--model", "KT117", "--id", "LAB-7", "--version",
                          "V2.10", "--records", "1200", "--interval", "60", "--unit", "F",
                          "--selection", "17", "--start", "2024-03-05 06:07:08"});
    }
};

TEST_F(BatchInfo, PrintsModelAndStatusOneKeyALine) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const auto run = runVrx({"info", "--port", link(), "--settings", dir()}, dir());
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // The whole output is compared, so the order of the keys counts and an extra line fails. The
    // 3600 points are 1200 records of three values each, although four boxes are listed.
    EXPECT_EQ(run.out,
              "model: KT117\n"
              "device_type: 17\n"
              "identifier: LAB-7\n"
              "version: V2.10\n"
              "unit: F\n"
              "points: 3600\n"
              "interval: 60\n"
              "start: 2024-03-05 06:07:08\n"
              "selection: 0x17\n"
              "select 1: Temperature\n"
              "select 2: Humidity\n"
              "select 3: HCHO (ppm)\n"
              "select 4: HCHO (mg/m³)\n"
              "alarm 1: HCHO (ppm)\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(BatchInfo, JsonCarriesTheSameFields) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const auto run = runVrx({"info", "--port", link(), "--settings", dir(), "--json"}, dir());
    ASSERT_EQ(run.status, BatchOk) << run.err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    // Stops here with the raw output; a failed parse would give an empty document and a row of
    // misleading mismatches below.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    const QJsonObject o = doc.object();
    EXPECT_EQ(o["model"].toString(), "KT117");
    EXPECT_EQ(o["device_type"].toInt(), 17);
    EXPECT_EQ(o["identifier"].toString(), "LAB-7");
    EXPECT_EQ(o["version"].toString(), "V2.10");
    EXPECT_EQ(o["unit"].toString(), "F");
    EXPECT_EQ(o["points"].toInt(), 3600);
    EXPECT_EQ(o["interval"].toInt(), 60);
    EXPECT_EQ(o["start"].toString(), "2024-03-05 06:07:08");
    EXPECT_EQ(o["selection"].toInt(), 0x17);
    // The boxes with their labels, UTF-8 kept as it is.
    const QJsonArray select = o["select"].toArray();
    // Asserted before select[3] is read, so a shorter list ends the test at its cause.
    ASSERT_EQ(select.size(), 4);
    EXPECT_EQ(select[3].toObject()["box"].toInt(), 4);
    EXPECT_EQ(select[3].toObject()["label"].toString(), QString::fromUtf8("HCHO (mg/m³)"));
    // The default of true makes a missing "fixed" key fail as well; with false it would pass
    // unnoticed.
    EXPECT_FALSE(select[3].toObject()["fixed"].toBool(true));
    const QJsonArray alarm = o["alarm"].toArray();
    ASSERT_EQ(alarm.size(), 1);
    EXPECT_EQ(alarm[0].toObject()["box"].toInt(), 1);
    EXPECT_EQ(alarm[0].toObject()["label"].toString(), "HCHO (ppm)");
}

// What the boxes of the logger settings mean: fixed boxes, hidden ones left out, the low limits
// beside alarms 1 and 3, a limit field's own label, a box beyond the model's channels.
TEST_F(BatchInfo, ListsTheSettingsBoxesOfTheModel) {
    const struct {
        const char *model;
        std::string boxes;
    } cases[] = {
        {"KT102",
         "select 1: Temperature\nselect 2: Humidity\nselect 3: Dew point\nselect 4: Wet bulb\n"
         "alarm 1: Temperature\nalarm 2: low limit of alarm 1\nalarm 3: Humidity\n"
         "alarm 4: low limit of alarm 3\n"},
        {"KT101",
         "select 1: Temperature (fixed)\nselect 2: no channel (fixed)\n"
         "alarm 1: Temperature\nalarm 2: low limit of alarm 1\n"},
        {"KT124",
         "select 1: Temperature\nselect 2: Humidity\nselect 3: UV index\n"
         "alarm 1: UV index (Lo. Alarm)\n"},
        {"KT121", "select 1: Temperature\nselect 2: Humidity\nselect 3: Air velocity\n"},
    };
    for (const auto &c : cases) {
        SimProcess sim;
        // Only the model is given, since just the boxes are compared and not the values of the
        // status.
        ASSERT_TRUE(sim.start({"--link", link(), "--model", c.model}));
        const auto run = runVrx({"info", "--port", link(), "--settings", dir()}, dir());
        ASSERT_EQ(run.status, BatchOk) << run.err;
        // The leading newline ties the match to the start of a line, and the + 1 below skips it
        // again. Everything from there to the end is compared, so an unexpected alarm line, as for
        // KT121, which lists none, fails the case.
        const size_t boxes = run.out.find("\nselect 1: ");
        ASSERT_NE(boxes, std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(boxes + 1), c.boxes) << c.model;
    }
}

TEST_F(BatchInfo, PortByRelativePathOrByComNumberFromTheSettings) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const auto byPath = runVrx({"info", "--port", "logger", "--settings", dir()}, dir());
    ASSERT_EQ(byPath.status, BatchOk) << byPath.err;
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(byPath.out.rfind("model: KT117\n", 0), 0u) << byPath.out;

    std::string ini = home().read("local.ini");
    const size_t ports = ini.find("[Ports]");
    ASSERT_NE(ports, std::string::npos);
    // 7 is the length of "[Ports]", so the new line lands directly below the heading and belongs
    // to that section whatever follows it.
    ini.insert(ports + 7, "\nCOM7 = " + link());
    home().write("local.ini", ini);
    // The settings say COM7 and the command line com7: the letter case of a port name does not
    // matter.
    const auto run = runVrx({"info", "--port", "com7", "--settings", dir()}, dir());
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(run.out.rfind("model: KT117\n", 0), 0u) << run.out;

    // COM30 has no line in the settings, so the failure is one of the port and not of the command
    // line.
    const auto unmapped = runVrx({"info", "--port", "COM30", "--settings", dir()}, dir());
    EXPECT_EQ(unmapped.status, BatchPortError);
    EXPECT_EQ(unmapped.err.rfind("vrx info: cannot open COM30: it names no device", 0), 0u)
        << unmapped.err;
}

// A cron job has no display: the headless commands load no display platform at all, so an
// unusable one does not stop them.
TEST_F(BatchInfo, NeedsNoDisplay) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    struct Environment {
        // Member initialisers run before the constructor's body, so these keep the values from
        // before the change. They are copies because setenv may invalidate what getenv returned,
        // and the test for null is needed as a string cannot be built from it.
        std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
        std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        Environment() {
            ::setenv("QT_QPA_PLATFORM", "no-such-platform", 1);
            ::unsetenv("DISPLAY");
        }
        // A destructor does this because a failing ASSERT returns early, and later tests in this
        // process would otherwise inherit the unusable platform.
        ~Environment() {
            ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
            // A DISPLAY that was unset or empty before is left unset.
            if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        }
    } environment;
    const auto info = runVrx({"info", "--port", link(), "--settings", dir()}, dir());
    ASSERT_EQ(info.status, BatchOk) << info.err;
    EXPECT_EQ(info.out.rfind("model: KT117\n", 0), 0u) << info.out;
    const auto download = runVrx(
        {"download", "--port", link(), "--settings", dir(), "--output", home().file("d.csv")},
        dir());
    ASSERT_EQ(download.status, BatchOk) << download.err;
    EXPECT_NE(home().read("d.csv").find("Date"), std::string::npos);
}

TEST_F(BatchInfo, MissingDeviceIsAPortError) {
    // No simulator is started, so the path does not exist. The message names it twice, as the port
    // asked for and in the reason.
    const auto run = runVrx({"info", "--port", home().file("nothing"), "--settings", dir()}, dir());
    EXPECT_EQ(run.status, BatchPortError);
    EXPECT_EQ(run.err,
              "vrx info: cannot open " + home().file("nothing") + ": " + home().file("nothing") +
                  " does not exist (any more): the logger or its adapter was unplugged.\n");
}

TEST_F(BatchInfo, HelpVersionAndUsageErrors) {
    auto help = runVrx({"--help"}, dir());
    EXPECT_EQ(help.status, BatchOk);
    // The expected text comes from the function linked into the test, so rewording the help needs
    // no change here.
    EXPECT_EQ(help.out, batchHelpText(""));
    help = runVrx({"help", "download"}, dir());
    EXPECT_EQ(help.status, BatchOk);
    EXPECT_EQ(help.out, batchHelpText("download"));
    help = runVrx({"info", "-h"}, dir());
    EXPECT_EQ(help.out, batchHelpText("info"));

    const auto version = runVrx({"--version"}, dir());
    EXPECT_EQ(version.status, BatchOk);
    EXPECT_EQ(version.out, batchVersionText());

    // No simulator runs in this test, yet the answer is a usage error and not a port error: the
    // missing option is noticed before the port is tried.
    const auto usage = runVrx({"download", "--port", link()}, dir());
    EXPECT_EQ(usage.status, BatchUsage);
    EXPECT_EQ(usage.err, "vrx: missing --output FILE\nTry 'vrx --help'.\n");
    EXPECT_EQ(usage.out, "");
}

// A command line the window does not take is a usage error with the usage, before any display
// is looked for; the window without a display says so in one line instead of Qt's abort.
TEST_F(BatchInfo, UnknownCommandsAndTheWindowWithoutADisplay) {
    struct Environment {
        std::vector<std::pair<std::string, std::string>> kept;
        Environment() {
            // Only variables that were set are kept, so the destructor leaves the others unset
            // instead of making them empty.
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
                if (const char *value = std::getenv(name)) kept.emplace_back(name, value);
                ::unsetenv(name);
            }
        }
        ~Environment() {
            for (const auto &[name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
        }
    } environment;
    // An unknown word, an unknown option, and a Qt option followed by a stray word. The list below
    // accepts "-style fusion" with data.csv, so it is the x that is refused. The first element
    // spells out its type so that the braces of the others can be converted to it.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"alarms", "list"}, {"--bogus"}, {"-style", "fusion", "x"}}) {
        const auto run = runVrx(args, dir());
        EXPECT_EQ(run.status, BatchUsage) << args[0];
        EXPECT_EQ(run.err.rfind("vrx: unknown command", 0), 0u) << run.err;
        // After the error line come a blank line and the general help, not the short hint that a
        // missing option gets.
        EXPECT_NE(run.err.find("\n\n" + batchHelpText("")), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const std::string noDisplay =
        "vrx: no display for the window (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not "
        "set); the commands run without one, see 'vrx --help'\n";
    // With no arguments or just a data file the window is meant. data.csv is not created here: the
    // missing display is reported first.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"data.csv"}, {"-style", "fusion", "data.csv"}}) {
        const auto run = runVrx(args, dir());
        // The command line itself is valid, so the status is a failure and not a usage error.
        // Comparing all of standard error also rules out messages from Qt beside the one line.
        EXPECT_EQ(run.status, BatchFailed);
        EXPECT_EQ(run.err, noDisplay);
    }
}

}  // namespace
