// "vrx collect" against three simulators at once: the files are those "vrx download" writes for
// the same records, the archive holds each download once (complete or interrupted), every event
// is told, and the exit status says the worst that happened. Without --once it watches the ports
// until SIGTERM: a logger plugged back is collected again, and a download under way at the end is
// saved as partial and archived as interrupted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "archive/Archive.h"
#include "batch/Batch.h"
#include "locale/Catalogue.h"
#include "platform/Rs232.h"

namespace {

namespace fs = std::filesystem;
using batchtest::Background;
using batchtest::maskDate;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;
using Json = nlohmann::json;

class BatchCollect : public vrxtest::UiTest {
protected:
    void TearDown() override {
        UiTest::TearDown();
        for (auto &[name, sim] : sims_) sim->stop();
    }

    std::string dir() const { return home().path().string(); }
    std::string link(const std::string &name) const { return home().file(name); }
    std::string out() const { return home().file("out"); }

    // A simulator on link(name); every one starts its records at the same fixed time.
    SimProcess &startSim(const std::string &name, std::vector<std::string> args) {
        args.insert(args.begin(), {"--link", link(name)});
        auto &sim = sims_[name];
        sim = std::make_unique<SimProcess>();
        EXPECT_TRUE(sim->start(args)) << name;
        return *sim;
    }

    // What "vrx download" writes for a simulator of these arguments, downloaded (unpaced) into
    // a program directory of its own, so that this archive does not learn of it.
    std::string referenceFile(const std::string &name, const std::vector<std::string> &args) {
        const std::string refName = "ref-" + name;
        startSim(refName, args);
        const std::string path = reference_.file(refName + ".csv");
        const auto run = runVrx({"download", "--port", link(refName), "--output", path,
                                 "--settings", reference_.path().string(), "--quiet"},
                                dir());
        EXPECT_EQ(run.status, BatchOk) << run.err;
        return readText(path);
    }

    // The events printed with --json, by port.
    static std::map<std::string, std::vector<Json>> eventsByPort(const std::string &text) {
        std::map<std::string, std::vector<Json>> events;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const Json e = Json::parse(line);
            events[e.at("port").get<std::string>()].push_back(e);
        }
        return events;
    }

    // The events' names in order, with the progress left out.
    static std::vector<std::string> names(const std::vector<Json> &events) {
        std::vector<std::string> out;
        for (const Json &e : events)
            if (e.at("event") != "downloading") out.push_back(e.at("event"));
        return out;
    }

    static const Json *findEvent(const std::vector<Json> &events, const std::string &name,
                                 int nth = 0) {
        for (const Json &e : events)
            if (e.at("event") == name && nth-- == 0) return &e;
        return nullptr;
    }

    std::vector<archive::DownloadRow> archived() const {
        archive::Archive db;
        std::vector<archive::DownloadRow> rows;
        EXPECT_TRUE(db.open(home().file("archive.db"), false)) << db.error();
        EXPECT_TRUE(db.list({}, rows));
        return rows;
    }

    // A data file's rows (record number, date, time, values), without its first line and with
    // the information texts that depend on the record count and the day masked.
    static std::vector<std::string> rows(const std::string &text) {
        static const std::regex total("Total_Records= ?[0-9]+");
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line))
            out.push_back(std::regex_replace(maskDate(line), total, "Total_Records= <n>"));
        return out;
    }

    std::map<std::string, std::unique_ptr<SimProcess>> sims_;
    vrxtest::TempHome reference_;
};

const std::vector<std::string> kPaced = {"--model",     "KT102", "--id",       "PACED-1",
                                         "--records",   "16200", "--interval", "60",
                                         "--selection", "3",     "--seed",     "5"};
const std::vector<std::string> kFiveChannels = {"--model",   "KT107", "--id",   "UNPLUG/2",
                                                "--records", "3000",  "--seed", "6"};
const std::vector<std::string> kKnown = {"--model",   "KT117", "--id",   "KNOWN-3",
                                         "--records", "300",   "--seed", "7"};

// Three loggers of three models at once: one paced like a 38,400-baud line with 16,200
// records, one unplugged a third of the way, one whose records the archive already holds.
TEST_F(BatchCollect, OnceCollectsThreeLoggersAtOnce) {
    const std::string paced = referenceFile("paced", kPaced);
    const std::string five = referenceFile("five", kFiveChannels);

    auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    startSim("paced", with(kPaced, {"--baud", "38400"}));
    startSim("five", with(kFiveChannels, {"--baud", "38400", "--unplug-after-records", "1000"}));
    startSim("known", kKnown);
    // Downloaded before into this archive: the collector must not save it again.
    const auto before = runVrx({"download", "--port", link("known"), "--output",
                                home().file("known.csv"), "--settings", dir(), "--quiet"},
                               dir());
    ASSERT_EQ(before.status, BatchOk) << before.err;

    const auto run = runVrx({"collect", "--once", "--json", "--ports",
                             link("paced") + "," + link("five") + "," + link("known"),
                             "--output-dir", out(), "--settings", dir()},
                            dir(), 110);
    // The unplugged one decides: the line was lost.
    EXPECT_EQ(run.status, BatchLinkLost) << run.err;
    auto events = eventsByPort(run.out);

    // The paced logger: saved where the issue says, byte for byte what vrx download wrote.
    const std::vector<Json> &p = events[link("paced")];
    EXPECT_EQ(names(p), (std::vector<std::string>{"found", "saved", "archived"})) << run.out;
    const std::string pacedPath = out() + "/PACED-1/PACED-1_20240101-000000.csv";
    ASSERT_NE(findEvent(p, "saved"), nullptr);
    EXPECT_EQ(findEvent(p, "saved")->at("path"), pacedPath);
    EXPECT_EQ(findEvent(p, "saved")->at("values"), 32400);
    EXPECT_EQ(maskDate(readText(pacedPath)), maskDate(paced));
    // Progress: a percentage at most once a second, rising to 100.
    int last = -1, progress = 0;
    for (const Json &e : p)
        if (e.at("event") == "downloading") {
            EXPECT_GT(e.at("percent").get<int>(), last);
            last = e.at("percent");
            ++progress;
        }
    EXPECT_EQ(last, 100);
    EXPECT_GE(progress, 10);  // some 45 s of download
    EXPECT_LE(progress, 102);

    // The unplugged one: interrupted, what arrived saved as partial (the first rows of the
    // complete file), the identifier made safe for a file name.
    const std::vector<Json> &f = events[link("five")];
    EXPECT_EQ(names(f), (std::vector<std::string>{"found", "interrupted", "saved", "archived"}))
        << run.out;
    const Json *cut = findEvent(f, "interrupted");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->at("announced"), 15000);
    EXPECT_EQ(cut->at("values"), 5000);
    const std::string partial = out() + "/UNPLUG_2/UNPLUG_2_20240101-000000-partial.csv";
    EXPECT_EQ(findEvent(f, "saved")->at("path"), partial);
    const std::string partText = readText(partial);
    EXPECT_NE(partText.find("Total_Records= 1000"), std::string::npos);
    const std::vector<std::string> partRows = rows(partText);
    std::vector<std::string> fullRows = rows(five);
    ASSERT_EQ(partRows.size(), 1000u);
    fullRows.resize(1000);
    EXPECT_EQ(partRows, fullRows);

    // The known one: found and downloaded, not saved again.
    const std::vector<Json> &k = events[link("known")];
    EXPECT_EQ(names(k), (std::vector<std::string>{"found", "already collected"})) << run.out;
    EXPECT_EQ(findEvent(k, "already collected")->at("download"), 1);
    EXPECT_FALSE(fs::exists(out() + "/KNOWN-3"));

    // The archive: the earlier download, then the two new ones, complete and interrupted.
    const std::vector<archive::DownloadRow> rowsArchived = archived();
    ASSERT_EQ(rowsArchived.size(), 3u);
    std::map<std::string, archive::DownloadRow> byLogger;
    for (const auto &r : rowsArchived) byLogger[r.identifier] = r;
    EXPECT_EQ(byLogger["PACED-1"].records, 16200);
    EXPECT_TRUE(byLogger["PACED-1"].complete);
    EXPECT_EQ(byLogger["PACED-1"].source, "download");
    EXPECT_EQ(byLogger["UNPLUG/2"].records, 1000);
    EXPECT_FALSE(byLogger["UNPLUG/2"].complete);
    EXPECT_EQ(byLogger["KNOWN-3"].id, 1);
}

// Without --once: a logger unplugged mid-way and plugged back is collected again, complete; a
// download still running at SIGTERM is saved as partial and archived as interrupted, exit 0.
// With --report each data file gets its PDF report.
TEST_F(BatchCollect, WatchesUntilSigterm) {
    startSim("replug", {"--model", "KT102", "--id", "REPLUG-4", "--records", "600", "--baud",
                        "38400", "--unplug-after-records", "200", "--replug-after", "1"});
    startSim("slow",
             {"--model", "KT102", "--id", "SLOW-5", "--records", "16200", "--baud", "38400"});
    Background vrx({"collect", "--json", "--report", "--ports", link("replug") + "," + link("slow"),
                    "--output-dir", out(), "--settings", dir()},
                   dir());
    // The replugged logger's complete file, then the end while the slow one downloads.
    const std::string complete = out() + "/REPLUG-4/REPLUG-4_20240101-000000.csv";
    for (int waited = 0; !fs::exists(complete) && waited < 40000; waited += 100) pump(100);
    ASSERT_TRUE(fs::exists(complete)) << vrx.out() << vrx.err();
    pump(300);
    vrx.signal(SIGTERM);
    ASSERT_EQ(vrx.wait(20000), BatchOk) << vrx.err();

    auto events = eventsByPort(vrx.out());
    EXPECT_EQ(names(events[link("replug")]),
              (std::vector<std::string>{"found", "interrupted", "saved", "archived", "report",
                                        "removed", "found", "saved", "archived", "report"}))
        << vrx.out();
    EXPECT_EQ(batchtest::countLines(readText(complete)), 601);
    // --report: the PDF report beside each data file.
    const std::string pdf = out() + "/REPLUG-4/REPLUG-4_20240101-000000.pdf";
    EXPECT_EQ(findEvent(events[link("replug")], "report", 1)->at("path"), pdf);
    EXPECT_EQ(readText(pdf).substr(0, 5), "%PDF-");
    EXPECT_TRUE(fs::exists(out() + "/REPLUG-4/REPLUG-4_20240101-000000-partial.csv"));

    const std::vector<Json> &s = events[link("slow")];
    EXPECT_EQ(names(s),
              (std::vector<std::string>{"found", "interrupted", "saved", "archived", "report"}))
        << vrx.out();
    const Json *cut = findEvent(s, "interrupted");
    ASSERT_NE(cut, nullptr);
    EXPECT_GT(cut->at("values").get<int>(), 0);
    EXPECT_LT(cut->at("values").get<int>(), 32400);
    EXPECT_TRUE(fs::exists(out() + "/SLOW-5/SLOW-5_20240101-000000-partial.csv"));

    int interrupted = 0;
    for (const auto &r : archived()) interrupted += !r.complete;
    EXPECT_EQ(interrupted, 2);
    EXPECT_EQ(archived().size(), 3u);
}

// A port another program holds (the window) is refused by its lock; the event names the holder,
// and with no other port the exit status is 3. Bad command lines end with 2.
// The event texts that are the window's messages come in the language file's language: a
// logger that holds nothing, and a port where no logger answers.
TEST_F(BatchCollect, EventTextsInTheLanguageFilesLanguage) {
    ASSERT_TRUE(
        setSettingsText(home().file("local.ini"), "General", "Language File", "Language-de.ini"));
    const std::string german = home().read("Language-de.ini");
    auto text = [&german](const std::string &key) {
        const std::size_t at = german.find("\n" + key + " = ");
        EXPECT_NE(at, std::string::npos) << key;
        const std::size_t from = at + key.size() + 4;
        std::string value = german.substr(from, german.find('\n', from) - from);
        value.erase(value.find_last_not_of("\r ") + 1);
        return value;
    };
    startSim("empty", {"--model", "KT102", "--records", "0"});
    startSim("silent", {"--model", "KT102", "--fault", "silent"});
    const auto run =
        runVrx({"collect", "--once", "--json", "--ports", link("empty") + "," + link("silent"),
                "--output-dir", out(), "--settings", dir()},
               dir(), 60);
    auto events = eventsByPort(run.out);
    const Json *empty = findEvent(events[link("empty")], "empty");
    ASSERT_NE(empty, nullptr) << run.out;
    EXPECT_EQ(empty->at("text"), text("MSG21"));
    const Json *silent = findEvent(events[link("silent")], "failed");
    ASSERT_NE(silent, nullptr) << run.out;
    EXPECT_EQ(silent->at("text"), text("WARN2"));
}

TEST_F(BatchCollect, RefusesAHeldPortAndBadCommandLines) {
    startSim("held", {"--model", "KT102", "--records", "10"});
    SetComPortMapping(5, link("held"));
    ASSERT_GE(OpenComConfig(5, "", 38400, 0, 8, 1, 127, 127), 0);
    const auto run = runVrx(
        {"collect", "--once", "--ports", link("held"), "--output-dir", out(), "--settings", dir()},
        dir());
    CloseCom(5);
    EXPECT_EQ(run.status, BatchPortError) << run.err;
    EXPECT_NE(run.out.find(link("held") + ": failed: cannot open"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::to_string(::getpid())), std::string::npos) << run.out;

    const auto none = runVrx(
        {"collect", "--once", "--ports", home().file("no-such-port"), "--settings", dir()}, dir());
    EXPECT_EQ(none.status, BatchPortError);
    EXPECT_NE(none.err.find("no port to collect from"), std::string::npos) << none.err;

    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"collect", "--ports", "COM1,,COM2"},
         "vrx: --ports needs a list of ports (COM1,COM3 or device paths)\n"},
        {{"collect", "--ports", "COM31"}, "vrx: port 'COM31': COM numbers go from 1 to 30\n"},
        {{"collect", "--output-dir="}, "vrx: --output-dir needs a directory\n"},
        {{"collect", "--port", "COM1"},
         "vrx: unknown option '--port' for collect (see 'vrx help collect')\n"},
    };
    for (const auto &c : cases) {
        const auto bad = runVrx(c.args, dir());
        EXPECT_EQ(bad.status, BatchUsage);
        EXPECT_EQ(bad.err, c.error + "Try 'vrx --help'.\n");
    }
    const auto help = runVrx({"help", "collect"}, dir());
    EXPECT_EQ(help.out, batchHelpText("collect"));
}

}  // namespace

// Twelve loggers at once: each its own line and session, no table of ports to run out of; every
// one saved under its identifier and archived.
TEST_F(BatchCollect, OnceCollectsTwelveLoggersAtOnce) {
    std::string ports;
    for (int n = 0; n < 12; ++n) {
        const std::string name = "twelve" + std::to_string(n);
        startSim(name, {"--model", n % 2 ? "KT114" : "KT102", "--id", "DOZEN-" + std::to_string(n),
                        "--records", std::to_string(200 + n), "--selection", "3", "--seed",
                        std::to_string(n + 1)});
        ports += (n ? "," : "") + link(name);
    }
    const auto run = runVrx({"collect", "--once", "--json", "--ports", ports, "--output-dir", out(),
                             "--settings", dir()},
                            dir(), 110);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    auto events = eventsByPort(run.out);
    ASSERT_EQ(events.size(), 12u) << run.out;
    for (int n = 0; n < 12; ++n) {
        const std::vector<Json> &e = events[link("twelve" + std::to_string(n))];
        const Json *saved = findEvent(e, "saved");
        ASSERT_NE(saved, nullptr) << run.out;
        const std::string id = "DOZEN-" + std::to_string(n);
        EXPECT_EQ(saved->at("path"), out() + "/" + id + "/" + id + "_20240101-000000.csv");
        EXPECT_EQ(batchtest::countLines(readText(saved->at("path"))), 200 + n + 1);
        EXPECT_NE(findEvent(e, "archived"), nullptr) << run.out;
    }
    EXPECT_EQ(archived().size(), 12u);
}
