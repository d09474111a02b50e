// The station against simulators: a session for each logger where its owner says loggers may
// be, each owner's subscriber told first, and a subscriber of the station hearing every session.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"

#include "engine/Station.h"

namespace {

using loggersim::client::SimProcess;

// Each event as "port: happening", in order.
class Heard : public engine::SessionSubscriber {
public:
    explicit Heard(std::vector<std::string> &into) : into_(into) {}
    void sessionEvent(engine::Session &s, const engine::SessionEvent &e) override {
        // The "port: " prefix lets the test split one shared list by session again, so "a: opened"
        // belongs to port a.
        into_.push_back(s.port() + ": " + engine::happeningName(e.what));
    }

private:
    std::vector<std::string> &into_;
};

class StationTest : public vrxtest::UiTest {};

TEST_F(StationTest, EverySessionIsHeardByItsOwnerAndByTheStationsSubscribers) {
    const std::string dir = home().path().string();
    SimProcess a, b;
    ASSERT_TRUE(a.start({"--link", dir + "/a", "--model", "KT102", "--records", "300"}));
    ASSERT_TRUE(b.start({"--link", dir + "/b", "--model", "KT117", "--records", "200"}));

    // Every owner's Heard appends to the one `owner` list, so it keeps the order in which events
    // of both sessions arrived.
    std::vector<std::string> owner, all;
    std::map<std::string, long> records;
    engine::Station station(
        [&] {
            return std::vector<engine::Place>{
                {"a", dir + "/a"}, {"b", dir + "/b"}, {"absent", dir + "/nothing-here"}};
        },
        [&](engine::Session &, const engine::Place &) { return std::make_unique<Heard>(owner); });
    Heard everything(all);
    // Subscribed before start(), so that the first events, such as "opened", are not missed.
    station.subscribe(&everything);
    station.onEnded = [&](engine::Session &s, engine::SessionSubscriber *frontEnd) {
        EXPECT_NE(frontEnd, nullptr);
        // The count is copied while the session is at hand; the checks after the event loop then
        // need no session.
        records[s.port()] = s.records().RecordStore.RecordCount;
    };
    bool idle = false;
    station.onIdle = [&] {
        idle = true;
        QCoreApplication::exit(0);
    };
    // If the station is not idle within 60 seconds, exec() returns 1 instead of 0 and the test
    // fails rather than hangs.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    station.start(false, true);
    EXPECT_EQ(station.sessions(), 2u);  // the absent device gets none
    ASSERT_EQ(QCoreApplication::exec(), 0) << "the downloads did not end";
    EXPECT_TRUE(idle);

    // A port that never ended has no entry and reads as 0, which fails here too.
    EXPECT_EQ(records["a"], 300);
    EXPECT_EQ(records["b"], 200);
    // Whole sequences are compared, with progress events and the interleaving of the two sessions.
    EXPECT_EQ(all, owner);
    for (const char *port : {"a", "b"}) {
        std::vector<std::string> mine;
        // Keeps one port's lines without their prefix, "a: status" becoming "status", and drops
        // progress, whose number of repeats is not checked.
        for (const std::string &line : all)
            if (line.rfind(std::string(port) + ": ", 0) == 0 &&
                line != std::string(port) + ": progress")
                mine.push_back(line.substr(line.find(": ") + 2));
        EXPECT_EQ(mine, (std::vector<std::string>{"opened", "identified", "status", "complete",
                                                  "closed"}))
            << port;
    }
}

}  // namespace
