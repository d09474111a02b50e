// "vrx ports": the ports [Ports] maps (pseudo-terminals of the simulator, a device that is
// gone), as text and as JSON, and --probe asking each with the identify command only.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "SimClient.h"
#include "batch/Batch.h"

namespace {

using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;

// The lines of the block `COMn: ...` up to the next port's.
std::string portBlock(const std::string &out, int com) {
    std::istringstream in(out);
    std::string line, block;
    bool inside = false;
    const std::string head = "COM" + std::to_string(com) + ": ";
    while (std::getline(in, line)) {
        // Every line starting with COM decides anew whether the block is on; indented detail lines
        // leave the state alone. For com 2, "COM2: " turns it on, "  device: ..." is kept and
        // "COM3: " turns it off. The colon in head keeps COM1 from matching COM11.
        if (line.rfind("COM", 0) == 0) inside = line.rfind(head, 0) == 0;
        // getline drops the line end, so it is put back for comparing whole blocks. A port that
        // was not listed gives an empty string.
        if (inside) block += line + "\n";
    }
    return block;
}

// Follows the simulator's link to the terminal behind it, the name vrx is expected to print as the
// device. With the error_code overload a path that cannot be resolved gives an empty string
// instead of an exception.
std::string slaveOf(const std::string &link) {
    std::error_code ec;
    return std::filesystem::canonical(link, ec).string();
}

class BatchPorts : public vrxtest::DomainTest {
protected:
    std::string dir() const { return home().path().string(); }
    std::string link(const char *name) const { return home().file(name); }
    // Nothing in the fixture creates this path, so it stands for an adapter that was pulled out
    // while its mapping stayed.
    std::string gone() const { return home().file("ttyUSB-unplugged"); }
    // COM2: a KT102, COM3: a logger that never answers, COM7: a device that is gone.
    void SetUp() override {
        // The base set-up has to come first: the steps below work in home() and extend the
        // local.ini found there.
        DomainTest::SetUp();
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a
        // simulator that did not start.
        ASSERT_TRUE(answering.start({"--link", link("logger"), "--model", "KT102", "--id",
                                     "PROBE-1", "--log", home().file("answering.log")}));
        ASSERT_TRUE(silent.start(
            {"--link", link("silent"), "--fault", "silent", "--log", home().file("silent.log")}));
        // The mappings are appended without a section header and so fall into the section the file
        // ends with; the tests expect them to be reported under [Ports].
        std::string ini = home().read("local.ini");
        ini +=
            "COM2 = " + link("logger") + "\nCOM3 = " + link("silent") + "\nCOM7 = " + gone() + "\n";
        home().write("local.ini", ini);
    }
    // Members rather than locals of SetUp, because the simulators have to live through the test
    // body, which also compares answering's pid.
    SimProcess answering, silent;
};

TEST_F(BatchPorts, ListsTheMappedPortsWithDeviceAccessAndHolder) {
    const auto run = runVrx({"ports", "--settings", dir()}, dir());
    // A mapped device that is gone is a finding, not a failure: the status stays BatchOk and the
    // advice goes to standard output.
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole block is compared, so an extra line, such as an advice or a logger line without
    // --probe, fails the test too.
    EXPECT_EQ(portBlock(run.out, 2), "COM2: " + link("logger") + " ([Ports])\n" +
                                         "  device: " + slaveOf(link("logger")) + "\n" +
                                         "  access: yes\n" + "  held by: vrx-loggersim (pid " +
                                         std::to_string(answering.pid()) + ")\n");
    // With nothing to resolve, the device line repeats the mapped path.
    EXPECT_EQ(portBlock(run.out, 7), "COM7: " + gone() + " ([Ports])\n" + "  device: " + gone() +
                                         "\n  access: no\n  held by: none\n  advice: " + gone() +
                                         " does not exist (any more): the logger or its adapter "
                                         "was unplugged.\n");
    // Mapped numbers come first, in COM order; nothing was sent to a logger.
    EXPECT_LT(run.out.find("COM2: "), run.out.find("COM3: "));
    EXPECT_LT(run.out.find("COM3: "), run.out.find("COM7: "));
    EXPECT_EQ(readText(home().file("answering.log")), "");
}

TEST_F(BatchPorts, JsonIsValidAndCarriesTheSameFacts) {
    // A quote and a backslash in a path must not break the JSON.
    std::string ini = home().read("local.ini");
    // The value in the file ends in a single backslash right before the line end, so the settings
    // reader must also keep it as part of the path.
    ini += "COM9 = " + dir() + "/odd \"name\\\n";
    home().write("local.ini", ini);
    const auto run = runVrx({"ports", "--json", "--settings", dir()}, dir());
    ASSERT_EQ(run.status, BatchOk) << run.err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    QJsonObject com2, com7, com9;
    for (const auto &v : doc.object()["ports"].toArray()) {
        const QJsonObject o = v.toObject();
        if (o["com"].toInt() == 2) com2 = o;
        if (o["com"].toInt() == 7) com7 = o;
        if (o["com"].toInt() == 9) com9 = o;
    }
    EXPECT_EQ(com2["path"].toString().toStdString(), link("logger"));
    EXPECT_TRUE(com2["mapped"].toBool());
    EXPECT_EQ(com2["device"].toString().toStdString(), slaveOf(link("logger")));
    // A pseudo-terminal has no USB adapter behind it, hence null for both USB facts.
    EXPECT_TRUE(com2["by_id"].isNull());
    EXPECT_TRUE(com2["vendor_id"].isNull());
    EXPECT_TRUE(com2["access"].toBool());
    // Exactly one holder: the vrx process doing the listing must not name itself. The entry read
    // below exists only if this holds.
    ASSERT_EQ(com2["held_by"].toArray().size(), 1);
    EXPECT_EQ(com2["held_by"][0]["pid"].toInt(), answering.pid());
    EXPECT_EQ(com2["held_by"][0]["name"].toString(), "vrx-loggersim");
    EXPECT_TRUE(com2["advice"].isNull());
    // Asked with contains(), since operator[] on a non-const QJsonObject would insert a null for a
    // missing key.
    EXPECT_FALSE(com2.contains("logger"));
    EXPECT_FALSE(com7["access"].toBool());
    EXPECT_TRUE(com7["advice"].toString().contains("does not exist"));
    EXPECT_EQ(com9["path"].toString().toStdString(), dir() + "/odd \"name\\");
}

// A mapping to what is no character device names no port: no access, no holders (every
// process has /dev/null open), and the advice says what it is.
TEST_F(BatchPorts, WhatIsNoDeviceIsNoPort) {
    std::string ini = home().read("local.ini");
    // Unlike COM7's, both of these paths exist, so the refusal has to come from the kind of file.
    ini += "COM11 = " + dir() + "\nCOM12 = /dev/null\n";
    home().write("local.ini", ini);
    const auto run = runVrx({"ports", "--json", "--settings", dir()}, dir());
    ASSERT_EQ(run.status, BatchOk) << run.err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
    QJsonObject folder, null;
    for (const auto &v : doc.object()["ports"].toArray()) {
        const QJsonObject o = v.toObject();
        if (o["com"].toInt() == 11) folder = o;
        if (o["com"].toInt() == 12) null = o;
    }
    EXPECT_FALSE(folder["access"].toBool());
    EXPECT_EQ(folder["held_by"].toArray().size(), 0);
    // This also proves the entry was found: an object left empty would pass the two checks above.
    EXPECT_EQ(folder["advice"].toString().toStdString(),
              dir() + " is no serial port: it is a directory.");
    // /dev/null is a character device, but no terminal: the processes that have it open are
    // not holders of a logger's port.
    EXPECT_FALSE(null["access"].toBool());
    EXPECT_EQ(null["held_by"].toArray().size(), 0);
    EXPECT_EQ(null["advice"].toString().toStdString(),
              "/dev/null is no serial port: it is a character device that is no terminal.");
}

TEST_F(BatchPorts, ProbeAsksEachPortWithTheIdentifyCommandOnly) {
    const auto run = runVrx({"ports", "--probe", "--settings", dir()}, dir());
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // The line ends on both sides make this match a complete line of the block.
    EXPECT_NE(portBlock(run.out, 2).find("\n  logger: KT102 PROBE-1\n"), std::string::npos)
        << run.out;
    EXPECT_NE(portBlock(run.out, 3).find("\n  logger: none (no answer within 5 s)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(portBlock(run.out, 7).find("\n  logger: none (" + gone() + " does not exist"),
              std::string::npos)
        << run.out;
    // Only the identify command went out, on either line.
    for (const char *log : {"answering.log", "silent.log"}) {
        std::istringstream in(readText(home().file(log)));
        std::string line;
        int lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            // The command follows the first tab. Without a tab, npos + 1 wraps to 0 and the whole
            // line is compared.
            EXPECT_EQ(line.substr(line.find('\t') + 1), "I") << log;
        }
        // An empty log would pass the loop unchecked. The number of tries is left open.
        EXPECT_GT(lines, 0) << log;
    }

    const auto json = runVrx({"ports", "--probe", "--json", "--settings", dir()}, dir());
    ASSERT_EQ(json.status, BatchOk) << json.err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out));
    for (const auto &v : doc.object()["ports"].toArray()) {
        const QJsonObject o = v.toObject();
        if (o["com"].toInt() == 2) {
            EXPECT_TRUE(o["logger"]["answered"].toBool());
            EXPECT_EQ(o["logger"]["model"].toString(), "KT102");
            EXPECT_EQ(o["logger"]["device_type"].toInt(), 2);
            EXPECT_EQ(o["logger"]["identifier"].toString(), "PROBE-1");
        } else if (o["com"].toInt() == 3) {
            // The default of true makes a missing or non-boolean "answered" fail; only a real
            // false passes.
            EXPECT_FALSE(o["logger"]["answered"].toBool(true));
            EXPECT_EQ(o["logger"]["reason"].toString(), "no answer within 5 s");
        }
    }
}

TEST(BatchPortsOptions, HelpAndUsage) {
    BatchOptions o;
    std::string error;
    const char *probe[] = {"vrx", "ports", "--json", "--probe"};
    ASSERT_TRUE(parseBatchArguments(4, probe, o, error)) << error;
    EXPECT_EQ(o.command, BatchCommand::Ports);
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.probe);
    const char *bad[] = {"vrx", "ports", "--port", "COM1"};
    // Parsing stops at the first argument it does not know, so the message names '--port' and not
    // its value.
    EXPECT_FALSE(parseBatchArguments(4, bad, o, error));
    EXPECT_EQ(error, "unexpected argument '--port'");
    // rfind with position 0 tests only the start of the text, so 0 means it begins with the usage
    // line.
    EXPECT_EQ(batchHelpText("ports").rfind("Usage: vrx ports", 0), 0u);
    EXPECT_TRUE(isBatchCommand("ports"));
}

}  // namespace
