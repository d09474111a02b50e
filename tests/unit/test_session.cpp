// One logger's session over a fake line: opened, identified, its status, a download, and the
// line lost mid-way; every subscriber hears the same events in the same order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DomainTest.h"
#include "FakeLine.h"

#include "engine/Session.h"
#include "locale/Catalogue.h"

namespace {

using Strings = std::vector<std::string>;

// Each event as "name[ values/announced][ percent%][: text]".
class Recorder : public engine::SessionSubscriber {
public:
    // The values and the announced count print as a pair as soon as one of them is set, so a
    // status that knows only the total of 6 reads "status -1/6".
    void sessionEvent(engine::Session &, const engine::SessionEvent &e) override {
        std::string line = engine::happeningName(e.what);
        if (e.values >= 0 || e.announced >= 0)
            line += " " + std::to_string(e.values) + "/" + std::to_string(e.announced);
        if (e.percent >= 0) line += " " + std::to_string(e.percent) + "%";
        if (!e.text.empty()) line += ": " + e.text;
        events.push_back(line);
    }
    // What was heard since the last take().
    Strings take() {
        // The list itself is kept whole and only the mark moves on, so a test can check events in
        // portions and still compare two complete histories at the end.
        Strings out(events.begin() + static_cast<long>(taken), events.end());
        taken = events.size();
        return out;
    }
    Strings events;
    std::size_t taken = 0;
};

class SessionTest : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        loadCatalogue();
        auto line = std::make_unique<vrxtest::FakeLine>();
        // The session takes ownership of the line in the next statement, so the raw pointer is
        // fetched first; it may be used only while the session keeps the line.
        wire = line.get();
        session = std::make_unique<engine::Session>(std::move(line), "fake");
        session->subscribe(&first);
        session->subscribe(&second);
    }
    Strings tick() {
        // Emptied first, so the result holds only what this one tick sent.
        wire->sent.clear();
        session->tick();
        return wire->sent;
    }
    vrxtest::FakeLine *wire = nullptr;
    std::unique_ptr<engine::Session> session;
    Recorder first, second;
};

TEST_F(SessionTest, IdentifyStatusDownloadThenTheLineIsLost) {
    ASSERT_TRUE(session->start(0));
    EXPECT_EQ(first.take(), Strings{"opened"});

    // Each reply has to be delivered before the next tick: the commands go out one by one, I, then
    // M, then D.
    EXPECT_EQ(tick(), Strings{"I\r"});
    wire->deliver("i FRIDGE-3 KT102 V2.10");
    EXPECT_EQ(session->identifier(), "FRIDGE-3");
    EXPECT_EQ(tick(), Strings{"M\r"});
    wire->deliver("m 6 60 M 00E1 2A3F 3");
    session->watch(100);
    EXPECT_EQ(first.take(),
              (Strings{"identified", "status -1/6", "progress 0/6 0%: 0% (0 of 6 values)"}));

    EXPECT_EQ(tick(), Strings{"D\r"});
    // Each d line carries two values, so two lines make 4 of the 6 announced: 400 / 6 = 66.67,
    // shown as 66%.
    wire->deliver("d 215 480");
    wire->deliver("d 216 481");
    session->watch(1200);
    EXPECT_EQ(first.take(), Strings{"progress 4/6 66%: 66% (4 of 6 values)"});

    // The two records already received outlast the loss of the line.
    wire->setAlive(false);
    session->watch(1300);
    EXPECT_EQ(first.take(),
              (Strings{"interrupted 4/6: 4 of 6 values: the line hung up (unplugged)", "closed"}));
    EXPECT_EQ(session->outcome(), engine::Outcome::LinkLost);
    EXPECT_EQ(session->records().RecordStore.RecordCount, 2);
    EXPECT_TRUE(session->ended());

    // The second subscriber heard the very same.
    EXPECT_EQ(second.events, first.events);
}

TEST_F(SessionTest, ACompleteDownloadAndASilentLogger) {
    ASSERT_TRUE(session->start(0));
    tick();
    wire->deliver("i FRIDGE-3 KT102 V2.10");
    tick();
    wire->deliver("m 4 60 M 00E1 2A3F 3");
    session->watch(10);
    tick();
    wire->deliver("d 215 480");
    wire->deliver("d 216 481");
    session->watch(20);
    EXPECT_EQ(session->outcome(), engine::Outcome::Complete);
    // Nothing was taken before, so this is the whole history; the size check guards the index of
    // the last but one.
    const Strings events = first.take();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "complete 4/4");
    EXPECT_EQ(events.back(), "closed");

    // A line where nothing answers: given up after the quiet limit.
    auto line = std::make_unique<vrxtest::FakeLine>();
    engine::Session silent(std::move(line), "quiet");
    Recorder r;
    silent.subscribe(&r);
    ASSERT_TRUE(silent.start(0));
    silent.tick();
    // The limit itself still counts as waiting; one millisecond more ends the session.
    silent.watch(engine::Session::kQuietMs);
    EXPECT_FALSE(silent.ended());
    silent.watch(engine::Session::kQuietMs + 1);
    EXPECT_EQ(silent.outcome(), engine::Outcome::NoAnswer);
    // Searching backwards from position 0 matches only at the start, so text after this prefix is
    // allowed.
    EXPECT_EQ(r.events.at(1).rfind("failed: no answer from a logger within 5 s", 0), 0u)
        << r.events.at(1);
}

}  // namespace
