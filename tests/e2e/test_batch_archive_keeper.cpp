// The archive kept off the collector's thread: a PostgreSQL "server" that accepts connections
// and never answers (a listening socket the test never accepts on) holds no download. vrx
// collect of three loggers ends in about their wire time with every file saved and every
// download waiting in the PC's file, and a later vrx archive --sync to a real server sends each
// one once; SIGTERM while the server hangs ends the collector at once, the download waiting. A
// data file that could not be written is written by the next collect, not "already collected".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "PgServer.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "archive/Archive.h"
#include "batch/Batch.h"

namespace {

namespace fs = std::filesystem;
using batchtest::Background;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A TCP port that completes every connection (the kernel's backlog) and never says a word.
class DeadServer {
public:
    DeadServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), n) != 0 ||
            ::listen(fd_, 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~DeadServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    DeadServer(const DeadServer &) = delete;
    DeadServer &operator=(const DeadServer &) = delete;
    std::string conninfo() const {
        return "host=127.0.0.1 port=" + std::to_string(port_) + " user=vrx dbname=varnex";
    }
    int port() const { return port_; }
    // A connection waits to be accepted (within `ms`).
    bool knocked(int ms) const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class ArchiveKeeper : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        seeded_ = readText(home().file("local.ini"));
        ASSERT_GT(dead_.port(), 0);
    }
    void TearDown() override {
        UiTest::TearDown();
        for (auto &[name, sim] : sims_) sim->stop();
    }

    std::string dir() const { return home().path().string(); }
    std::string link(const std::string &name) const { return home().file(name); }

    void startSim(const std::string &name, std::vector<std::string> args) {
        args.insert(args.begin(), {"--link", link(name)});
        auto &sim = sims_[name];
        if (sim) sim->stop();
        sim = std::make_unique<SimProcess>();
        ASSERT_TRUE(sim->start(args)) << name;
    }
    void archiveAt(const std::string &database) {
        std::ofstream(home().file("local.ini"), std::ios::trunc)
            << batchtest::withArchiveSection(seeded_, "Database = " + database + "\n");
    }
    batchtest::ProgramRun collect(const std::string &ports, const std::string &output) {
        return runVrx({"collect", "--once", "--json", "--ports", ports, "--output-dir", output,
                       "--settings", dir()},
                      dir(), 110);
    }

    static std::map<std::string, std::vector<Json>> eventsByPort(const std::string &text) {
        std::map<std::string, std::vector<Json>> events;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const Json e = Json::parse(line);
            events[e.at("port").get<std::string>()].push_back(e);
        }
        return events;
    }
    static std::vector<std::string> names(const std::vector<Json> &events) {
        std::vector<std::string> out;
        for (const Json &e : events)
            if (e.at("event") != "downloading") out.push_back(e.at("event"));
        return out;
    }
    // Downloads in the PC's file, and of them those waiting for the server.
    std::pair<int64_t, int64_t> local() const {
        archive::Archive db;
        int64_t rows = -1;
        EXPECT_TRUE(db.open(home().file("archive.db"), false)) << db.error();
        EXPECT_TRUE(db.number("SELECT count(*) FROM downloads", rows));
        return {rows, db.queued()};
    }

    DeadServer dead_;
    std::string seeded_;
    std::map<std::string, std::unique_ptr<SimProcess>> sims_;
};

TEST_F(ArchiveKeeper, ADeadServerHoldsNoDownloadAndTheSyncSendsEachOnce) {
    archiveAt(dead_.conninfo());
    const std::vector<std::string> ids = {"DEAD-1", "DEAD-2", "DEAD-3"};
    std::string ports;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        startSim(ids[i], {"--model", "KT102", "--id", ids[i], "--records", "2000", "--baud",
                          "38400", "--seed", std::to_string(i + 1)});
        ports += (i ? "," : "") + link(ids[i]);
    }
    const auto start = Clock::now();
    const auto run = collect(ports, home().file("out"));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(run.status, BatchOk) << run.out << run.err;
    // The wire takes some 5.5 s; a server answering nothing cost 4 s a download in series.
    EXPECT_LT(seconds, 12.0) << run.out;

    auto events = eventsByPort(run.out);
    for (const std::string &id : ids) {
        const std::vector<Json> &e = events[link(id)];
        EXPECT_EQ(names(e), (std::vector<std::string>{"found", "saved", "archived"})) << run.out;
        EXPECT_TRUE(fs::exists(home().file("out/" + id + "/" + id + "_20240101-000000.csv")));
        ASSERT_FALSE(e.empty());
        const std::string said = e.back().value("text", "");
        EXPECT_NE(said.find("wait"), std::string::npos) << said;
        EXPECT_NE(said.find("in " + home().file("archive.db") + " for vrx archive --sync"),
                  std::string::npos)
            << said;
    }
    EXPECT_EQ(local(), std::make_pair(int64_t{3}, int64_t{3}));

    // A sync to a server that never answers ends at once on SIGTERM; the downloads still wait.
    {
        const DeadServer silent;
        archiveAt(silent.conninfo());
        Background stuck({"archive", "--sync", "--settings", dir()}, dir());
        ASSERT_TRUE(silent.knocked(20000)) << stuck.err();
        const auto signalled = Clock::now();
        stuck.signal(SIGTERM);
        EXPECT_EQ(stuck.wait(5000), BatchOutputError) << stuck.err();
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - signalled).count(), 1.5);
        EXPECT_NE(stuck.err().find("stopped (SIGTERM) before the server answered; 3 downloads "
                                   "wait in " +
                                   home().file("archive.db")),
                  std::string::npos)
            << stuck.err();
    }
    EXPECT_EQ(local(), std::make_pair(int64_t{3}, int64_t{3}));

    // A real server: the sync sends each download once, and a second finds nothing to send.
    vrxtest::PgServer &server = vrxtest::PgServer::instance();
    const std::string central = server.database("keeper");
    ASSERT_FALSE(central.empty()) << server.failure();
    archiveAt(central);
    ASSERT_EQ(runVrx({"archive", "--init", "--settings", dir()}, dir()).status, BatchOk);
    auto sync = runVrx({"archive", "--sync", "--settings", dir()}, dir());
    ASSERT_EQ(sync.status, BatchOk) << sync.err;
    EXPECT_EQ(sync.out.rfind("sent 3 downloads (0 already there), 12000 readings (12000 new)", 0),
              0u)
        << sync.out;
    sync = runVrx({"archive", "--sync", "--settings", dir()}, dir());
    EXPECT_EQ(sync.out.rfind("nothing waits", 0), 0u) << sync.out;
    EXPECT_TRUE(
        server.run("DO $$ BEGIN IF (SELECT count(*) FROM downloads) <> 3 OR"
                   " (SELECT count(*) FROM readings) <> 12000 THEN RAISE 'not once';"
                   " END IF; END $$",
                   "keeper"))
        << server.failure();
    EXPECT_EQ(local(), std::make_pair(int64_t{3}, int64_t{0}));
}

TEST_F(ArchiveKeeper, SigtermWhileTheServerHangsEndsAtOnceAndTheDownloadWaits) {
    archiveAt(dead_.conninfo());
    startSim("term", {"--model", "KT102", "--id", "TERM-1", "--records", "300"});
    Background vrx({"collect", "--json", "--ports", link("term"), "--output-dir",
                    home().file("out"), "--settings", dir()},
                   dir());
    // Saved (the archive's event waits for the server, which connects for 4 s).
    const std::string file = home().file("out/TERM-1/TERM-1_20240101-000000.csv");
    for (int waited = 0; !fs::exists(file) && waited < 20000; waited += 20) pump(20);
    ASSERT_TRUE(fs::exists(file)) << vrx.err();
    pump(100);
    const auto signalled = Clock::now();
    vrx.signal(SIGTERM);
    EXPECT_EQ(vrx.wait(5000), BatchOk) << vrx.err();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - signalled).count(), 1.5);
    EXPECT_NE(vrx.err().find("1 download waits in " + home().file("archive.db") +
                             " for vrx archive --sync"),
              std::string::npos)
        << vrx.err();
    EXPECT_EQ(local(), std::make_pair(int64_t{1}, int64_t{1}));
}

TEST_F(ArchiveKeeper, AFileThatCouldNotBeWrittenIsWrittenByTheNextCollect) {
    // The output folder is a plain file: nothing can be written under it (even as root).
    const std::string out = home().file("out");
    std::ofstream(out) << "not a folder\n";
    const std::vector<std::string> sim = {"--model", "KT102", "--id", "DISK-1", "--records", "50"};
    startSim("disk", sim);
    auto run = collect(link("disk"), out);
    EXPECT_EQ(run.status, BatchOutputError) << run.out;
    EXPECT_EQ(names(eventsByPort(run.out)[link("disk")]),
              (std::vector<std::string>{"found", "failed", "archived"}))
        << run.out;

    // Writable now: the same records are archived already, but their file is written.
    fs::remove(out);
    startSim("disk", sim);
    run = collect(link("disk"), out);
    EXPECT_EQ(run.status, BatchOk) << run.out;
    EXPECT_EQ(names(eventsByPort(run.out)[link("disk")]),
              (std::vector<std::string>{"found", "saved"}))
        << run.out;
    EXPECT_TRUE(fs::exists(out + "/DISK-1/DISK-1_20240101-000000.csv"));

    // Now it is collected: archived and written.
    startSim("disk", sim);
    run = collect(link("disk"), out);
    EXPECT_EQ(run.status, BatchOk) << run.out;
    EXPECT_EQ(names(eventsByPort(run.out)[link("disk")]),
              (std::vector<std::string>{"found", "already collected"}))
        << run.out;
    EXPECT_EQ(local().first, 1);
}

}  // namespace
