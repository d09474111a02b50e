// vrx setup: the logger programmed as the logger settings dialog programs it. The options are
// the dialog's entries, checked as the dialog checks them and accepted by the functions its OK
// buttons call; the sequencer sends the commands in its own order. Then the logger is read back
// and compared with what was sent.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "batch/BatchCommon.h"
#include "core/DomainEvents.h"
#include "devices/LoggerProgram.h"
#include "devices/LoggerSetup.h"
#include "devices/LoggerSetupView.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "time/Clock.h"

namespace batch {

namespace {

// ---- The options ----------------------------------------------------------------------------

// The dialog's interval fields: SECONDS, or H:M:S with hours 0 .. 24 and minutes and seconds
// 0 .. 59.
bool interval(const std::string &text, int &seconds) {
    // Both forms write seconds only after their checks pass, so a refused text leaves the caller's
    // value as it was.
    long h = 0, m = 0, sec = 0;
    const size_t first = text.find(':');
    if (first == std::string::npos) {
        // The bound is 86400 + 3540 + 59 = 89999, the same as 24:59:59, so plain seconds reach
        // exactly as far as the H:M:S form.
        if (!wholeNumber(text, sec) || sec < 0 || sec > 24 * 3600 + 59 * 60 + 59) return false;
        seconds = static_cast<int>(sec);
        return true;
    }
    const size_t second = text.find(':', first + 1);
    // One colon is not enough: 5:30 is refused rather than taken as minutes and seconds or hours
    // and minutes.
    if (second == std::string::npos) return false;
    if (!wholeNumber(text.substr(0, first), h) ||
        !wholeNumber(text.substr(first + 1, second - first - 1), m) ||
        !wholeNumber(text.substr(second + 1), sec))
        return false;
    if (h < 0 || h > 24 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
    // For example 1:30:15 gives (1 * 60 + 30) * 60 + 15 = 5415.
    seconds = static_cast<int>((h * 60 + m) * 60 + sec);
    return true;
}

// "1,2,3": selection boxes 1 .. 6 as bits.
bool boxes(const std::string &text, int &ticked) {
    // Bits are added while the list is read, so after a false return ticked may hold the boxes
    // before the bad entry; the caller must not use it then.
    ticked = 0;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        long n = 0;
        // For the last entry comma is npos, and substr cuts the oversized count at the end of the
        // text. After a trailing comma at equals the length, which substr still accepts and
        // answers with an empty string.
        if (!wholeNumber(text.substr(at, comma - at), n) || n < 1 || n > 6) return false;
        // Box n is bit n - 1, so "1,3" gives 0x05. A box named twice sets the same bit again and
        // changes nothing.
        ticked |= 1 << (n - 1);
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

// "N=VALUE": alarm box 1 .. 4 and its limit.
bool alarm(const std::string &text, int &box, double &limit) {
    // The split is at the first '=', and box is written last, when both the number and the limit
    // have been read.
    const size_t eq = text.find('=');
    long n = 0;
    if (eq == std::string::npos || !wholeNumber(text.substr(0, eq), n) || n < 1 || n > 4)
        return false;
    if (!realNumber(text.substr(eq + 1), limit)) return false;
    box = static_cast<int>(n);
    return true;
}

// Shared by the messages of --start-at, --stop-at and --clock. It is a plain pointer, so those
// messages start from a std::string to make the + a string concatenation.
constexpr const char *kDateTimeForms =
    "a date and time as 'YYYY-MM-DD HH:MM:SS' or "
    "YYYY-MM-DDTHH:MM:SS";

// Each entry of the setup options gives the name, whether a value follows, and a function that
// stores the value and returns an empty string, or the error text. The functions see one option at
// a time: conflicts between options are left to checkSetup, and limits that depend on the model to
// modelRefusals.
constexpr OptionRow kOptions[] = {
    kPortOption,
    kTimeoutOption,
    kSettingsOption,
    kQuietOption,
    {"--interval", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         if (!interval(v, o.setup.interval))
             return "--interval needs seconds from 0 to 89999 or H:M:S (hours 0 to 24, minutes "
                    "and seconds 0 to 59), not '" +
                    v + "'";
         // Any single schedule option marks the whole schedule for sending; scheduleEntries fills
         // the entries that were not given.
         o.setup.schedule = true;
         return {};
     }},
    {"--points", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         // No range check here, because the largest number of points depends on the model and the
         // logger has not reported itself yet; modelRefusals checks it.
         if (!wholeNumber(v, o.setup.points))
             return "--points needs a whole number, not '" + v + "'";
         o.setup.pointsGiven = o.setup.schedule = true;
         return {};
     }},
    {"--start-mode", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         long mode = 0;
         // Zero is refused like any other number, which leaves startMode 0 free to mean that the
         // option was not given.
         if (!wholeNumber(v, mode) || (mode != 1 && mode != 3 && mode != 5))
             return "--start-mode needs 1, 3 or 5 (real-time monitoring is 'vrx monitor'), not '" +
                    v + "'";
         o.setup.startMode = static_cast<int>(mode);
         o.setup.schedule = true;
         return {};
     }},
    {"--start-at", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         if (!dateTime(v, o.setup.startAt))
             return std::string("--start-at needs ") + kDateTimeForms + ", not '" + v + "'";
         o.setup.schedule = true;
         return {};
     }},
    {"--stop-at", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         if (!dateTime(v, o.setup.stopAt))
             return std::string("--stop-at needs ") + kDateTimeForms + ", not '" + v + "'";
         o.setup.schedule = true;
         return {};
     }},
    {"--unit", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         if (!unitSystem(v, o.setup.unit))
             return "--unit needs metric or imperial, not '" + v + "'";
         o.setup.schedule = true;
         return {};
     }},
    {"--select", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         if (!boxes(v, o.setup.ticked))
             return "--select needs box numbers from 1 to 6 separated by commas, not '" + v + "'";
         o.setup.schedule = true;
         return {};
     }},
    {"--unit-choice", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         long choice = 0;
         // The value is read as hexadecimal, and choice & (choice - 1) is zero only for a single
         // bit. So 300 is refused: 0x300 & 0x2FF = 0x200.
         if (!wholeNumber(v, choice, 16) || choice < 0x100 || choice > 0x2000 ||
             (choice & (choice - 1)) != 0)
             return "--unit-choice needs 100, 200, 400, 800, 1000 or 2000 (hexadecimal), not '" +
                    v + "'";
         o.setup.unitChoice = static_cast<int>(choice);
         o.setup.schedule = true;
         return {};
     }},
    {"--alarm", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         int box = 0;
         double limit = 0;
         if (!alarm(v, box, limit))
             return "--alarm needs N=VALUE, an alarm box from 1 to 4 and its limit, not '" + v +
                    "'";
         // The option may be repeated to tick several boxes; for the same box the last limit wins.
         o.setup.alarmTicked |= 1 << (box - 1);
         o.setup.limits[static_cast<size_t>(box - 1)] = limit;
         o.setup.alarms = true;
         return {};
     }},
    {"--no-alarms", false,
     [](const std::string &, BatchOptions &o) -> std::string {
         // Marks the alarm page for sending with no box ticked, which is how the alarms are
         // switched off.
         o.setup.noAlarms = o.setup.alarms = true;
         return {};
     }},
    {"--id", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         o.setup.identifier = v;
         // A flag of its own, so that an empty identifier still counts as given.
         o.setup.identifierGiven = true;
         return {};
     }},
    {"--sleep", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         if (v != "on" && v != "off") return "--sleep needs on or off, not '" + v + "'";
         // 0 is a real setting here (off); a negative value means the option was not given, which
         // is why later tests compare with 0 instead of testing for truth.
         o.setup.sleep = v == "on" ? 1 : 0;
         return {};
     }},
    {"--clock", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         // Clears a time left by an earlier --clock, so that "now" leaves given unset. The PC
         // clock is then read in apply(), when the logger is there, not while the options are
         // parsed.
         o.setup.clockAt = BatchDateTime{};
         if (v != "now" && !dateTime(v, o.setup.clockAt))
             return std::string("--clock needs now or ") + kDateTimeForms + ", not '" + v + "'";
         o.setup.clock = true;
         return {};
     }},
};

// The checks that need no logger, made before any connection. An empty string means the options
// fit together.
std::string checkSetup(const BatchOptions &o) {
    if (std::string why = checkPort(o); !why.empty()) return why;
    const BatchSetupEntries &e = o.setup;
    // --start-at already implies the scheduled start mode, so a second choice of mode would
    // contradict it.
    if (e.startMode != 0 && e.startAt.given)
        return "--start-mode and --start-at exclude each other";
    // The stop is not sent as such: scheduleEntries turns it into a number of points counted from
    // the start, so it needs one.
    if (e.stopAt.given && !e.startAt.given) return "--stop-at needs --start-at";
    if (e.noAlarms && e.alarmTicked != 0) return "--alarm and --no-alarms exclude each other";
    if (!e.schedule && !e.alarms && !e.identifierGiven && e.sleep < 0 && !e.clock)
        return "nothing to set: give a schedule, alarm, identifier, sleep or clock option (see "
               "'vrx help setup')";
    return {};
}

// ---- The run --------------------------------------------------------------------------------

bool imperial(char unit) { return unit == 'I' || unit == 'F'; }

std::string unitText(char unit) {
    return std::string(imperial(unit) ? "imperial" : "metric") + " (" + unit + ")";
}

// Bits back to box numbers for the messages: 0x05 gives "1, 3", and 0 gives an empty text.
std::string boxList(int boxes) {
    std::string text;
    for (int n = 1; n <= 6; ++n)
        if (boxes & (1 << (n - 1))) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

// Boxes without an entry in selectionBoxes() are named as plain channels.
std::string selectionLabel(int n) {
    for (const BoxMeaning &b : selectionBoxes())
        if (b.box == n) return b.label;
    return "Channel " + std::to_string(n);
}

// A date and time of the command line as the dialog's date and time texts: the date in the
// settings' date order.
struct DialogTime {
    std::string date, time;
};

// The date is first written month first, as 03-09-2024 for 9 March 2024, because that is the form
// handed to arrangeDateText, which puts the parts in the order of GeneralSettings.DateOrder.
DialogTime dialogTime(const BatchDateTime &t) {
    char monthFirst[32];
    std::snprintf(monthFirst, sizeof monthFirst, "%02d-%02d-%04d", t.month, t.day, t.year);
    char date[kDateTextCap];
    arrangeDateText(monthFirst, GeneralSettings.DateOrder, date);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return {date, time};
}

// Local time, not UTC. The leading true is the given flag; tm counts years from 1900 and months
// from 0, hence the two corrections.
BatchDateTime pcClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {true,          local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min,         local.tm_sec};
}

// The run takes two passes over the link. The first ready() leads to apply(), which checks
// everything and queues the commands; watch() waits until they have gone and asks the logger
// again; the second ready() leads to checkReadBack(), which ends the run. The flags sending_ and
// readingBack_ mark the stage reached, and logger_ keeps the state from before the change.
class Setup : public LinkCommand {
public:
    void ready() override {
        if (readingBack_)
            checkReadBack();
        else
            apply();
    }

    // The sequencer hands the queued commands out one a tick; once the last has gone the logger
    // is identified and asked for its status again.
    void watch(int64_t) override {
        if (!sending_ || commandsPending()) return;
        // Cleared before asking, so that later ticks do not ask again while the answer is on its
        // way.
        sending_ = false;
        readingBack_ = true;
        askAgain(" after the settings were sent");
    }

private:
    // A refused setting: nothing goes to the logger (what was accepted so far is withdrawn
    // before the next tick), the reason on standard error unless a pop-up gave it, exit status
    // 2.
    static void refuse(const std::string &reason) {
        // A later page can be refused after an earlier one was queued, for example the schedule
        // after the identifier; withdrawing the queue keeps the logger from being set up by
        // halves.
        withdrawCommands();
        // The context names the option a pop-up belongs to; left set, it would label later pop-ups
        // with the wrong option.
        run().popupContext.clear();
        if (!reason.empty()) printLine(reason);
        finish(BatchUsage);
    }

    std::string model() const { return printable(logger_.model); }
    std::string modelWithFirmware() const {
        return model() + " with firmware " + printable(logger_.version);
    }

    // Why the dialog would not send these ticks as they are, or "": the boxes that need others
    // (the derived quantities both channels, box 4 of some models box 3), and a box whose tick
    // changes nothing the logger logs. Only for the models whose selection follows the boxes.
    std::string boxesRefused(int ticked) const {
        const int type = logger_.deviceType;
        const LoggerSetup &row = loggerSetup(type);
        if (row.selection == LoggerSetup::ChannelMask) return {};
        // Fixed boxes count as ticked even when the command line leaves them out, so they can
        // satisfy the needs of other boxes.
        const int all = ticked | row.boxesFixed;
        // The unit choice is passed as 0 throughout, since this compares one choice of boxes with
        // another under the same unit.
        auto selection = [this, type](int boxes) {
            return setupSelection(type, boxes, logger_.channelMask, logger_.firmware, 0);
        };
        for (int n = 1; n <= 6; ++n) {
            const int bit = 1 << (n - 1);
            // A fixed box is not the user's choice, so it is not questioned.
            if ((ticked & bit) == 0 || (row.boxesFixed & bit) != 0) continue;
            const std::string box = "box " + std::to_string(n) + " (" + selectionLabel(n) + ")";
            switch (boxRule(type)) {
                case BoxRule::BothChannels:
                    // With boxes 1 and 3, all is 0x05 and 0x05 & 0x03 is 0x01, so box 3 is refused
                    // because box 2 is missing.
                    if (n >= 3 && (all & 0x03) != 0x03)
                        return "--select: " + box + " needs boxes 1 and 2";
                    break;
                case BoxRule::Box4FollowsBox3:
                    if (n == 4 && (all & 0x04) == 0) return "--select: " + box + " needs box 3";
                    break;
                case BoxRule::UnitChoice:
                case BoxRule::Free:
                    break;
            }
            // The box is taken out on trial; if the selection stays the same, its tick has no
            // effect on what is logged.
            if (selection(all) == selection(all & ~bit))
                return "--select: " + box + " adds nothing to what the " + modelWithFirmware() +
                       " logs";
        }
        return {};
    }

    // The ticks that give the logger's present selection, preferring those the dialog would
    // send and then the most boxes; boxes 1 and 2 when none does.
    int presentBoxes(int shown, int unitChoice) const {
        int best = -1;
        // Steps through every subset of the shown boxes, from all of them down to none: for shown
        // 0x05 that is 5, 4, 1, 0. The test for 0 at the end of the body is needed because (0 - 1)
        // & shown would start again at shown.
        for (int ticked = shown;; ticked = (ticked - 1) & shown) {
            const int selection = setupSelection(logger_.deviceType, ticked, logger_.channelMask,
                                                 logger_.firmware, unitChoice);
            // The strict comparison keeps the first find among choices with equally many boxes,
            // which is the numerically larger one.
            if (selection == logger_.selection && boxesRefused(ticked).empty() &&
                (best < 0 || std::popcount(static_cast<unsigned>(ticked)) >
                                 std::popcount(static_cast<unsigned>(best))))
                best = ticked;
            if (ticked == 0) break;
        }
        return best >= 0 ? best : 0x03 & shown;
    }

    // A start time decides the mode by itself; otherwise the given mode counts, and 1 when there
    // is none.
    static int startMode(const BatchSetupEntries &e) {
        return e.startAt.given ? kScheduledStart : e.startMode > 0 ? e.startMode : 1;
    }

    // The options the model cannot take at all, one line each: a start mode, selection boxes,
    // points, alarm boxes or a sleep mode it does not have. A selection that is fixed (every
    // choice of boxes logs the same) takes only every box it shows.
    std::vector<std::string> modelRefusals(const BatchSetupEntries &e) const {
        // Refusals are collected instead of stopping at the first, so the user sees all of them in
        // one run.
        std::vector<std::string> refused;
        const int type = logger_.deviceType;
        const LoggerSetup &row = loggerSetup(type);
        if (e.schedule) {
            const int mode = startMode(e);
            const StartModeItems modes = startModeItems(type, logger_.firmware);
            if (std::none_of(modes.items.begin(), modes.items.begin() + modes.count,
                             [mode](const StartModeItem &item) { return item.value == mode; }))
                refused.push_back("--start-mode: the " + modelWithFirmware() +
                                  " has no start mode " + std::to_string(mode));
        }
        if (e.unitChoice != 0 && !modelProfile(type).airVelocity)
            refused.push_back("--unit-choice: the " + model() + " has no air velocity channel");
        // The boxes the user can really see: those of the model's row without the ones its labels
        // hide.
        const int shown = row.boxesShown & ~setupLabels(type).selectHidden;
        if (e.ticked >= 0) {
            // An unknown box is reported first. Shown boxes left out are a fault only where the
            // selection is fixed, since elsewhere leaving a box out is an ordinary choice.
            if (const int missing = e.ticked & ~shown; missing != 0)
                refused.push_back("--select: the " + model() + " shows no selection box " +
                                  boxList(missing) + " (see 'vrx info')");
            else if (const int left = shown & ~e.ticked; left != 0 && selectionFixed(shown))
                refused.push_back(
                    "--select: the " + model() + " always logs the same channels (boxes " +
                    boxList(shown) + "); it cannot leave out " +
                    (std::has_single_bit(static_cast<unsigned>(left)) ? "box " : "boxes ") +
                    boxList(left) + " (see 'vrx info')");
        }
        const int32_t maximum = modelProfile(type).pointsMaximum;
        // This check also lets scheduleEntries narrow the points to int32_t without losing
        // anything.
        if (e.pointsGiven && (e.points < 1 || e.points > maximum))
            refused.push_back("--points: the " + model() + " takes 1 to " +
                              std::to_string(maximum) + " points, not " + std::to_string(e.points));
        if (e.alarms) {
            const char *option = e.alarmTicked != 0 ? "--alarm" : "--no-alarms";
            if (row.alarms == 0)
                refused.push_back(std::string(option) + ": the " + model() + " has no alarms");
            else if (const int missing = e.alarmTicked & ~row.alarms; missing != 0)
                refused.push_back("--alarm: the " + model() + " offers no alarm box " +
                                  boxList(missing) + " (see 'vrx info')");
            else if (alarmRule(type) == AlarmRule::FirstAlwaysOn && e.alarmTicked == 0)
                refused.push_back("--no-alarms: the " + model() +
                                  " keeps alarm 1 on; set its limit with --alarm 1=VALUE");
        }
        // --sleep off is refused as well, since the option has no meaning for such a model.
        if (e.sleep >= 0 && !sleepModeShown(type))
            refused.push_back("--sleep: the " + model() + " has no sleep mode");
        return refused;
    }

    // Whether every choice of the boxes shown gives the logger the same selection.
    bool selectionFixed(int shown) const {
        auto selection = [this](int ticked) {
            return setupSelection(logger_.deviceType, ticked, logger_.channelMask, logger_.firmware,
                                  0);
        };
        const int all = selection(shown);
        // The loop stops before the empty subset, which the return below compares separately.
        for (int ticked = shown; ticked != 0; ticked = (ticked - 1) & shown)
            if (selection(ticked) != all) return false;
        return selection(0) == all;
    }

    // The schedule page's entries from the options and the dialog's opening values; false when
    // a setting is refused (the reason already given).
    bool scheduleEntries(const BatchSetupEntries &e, ScheduleEntries &s) const {
        Run &r = run();
        const int type = logger_.deviceType;
        const ModelProfile &profile = modelProfile(type);
        const LoggerSetup &row = loggerSetup(type);
        const int32_t maximum = profile.pointsMaximum;

        s.interval = e.interval >= 0 ? e.interval : logger_.interval;
        s.unit = e.unit ? e.unit : imperial(logger_.unit) ? 'I' : 'M';
        s.startMode = startMode(e);
        // 0x3F00 covers the six choices 0x100 to 0x2000. A logger that reports none of these bits
        // gets 0x100.
        s.unitChoice = e.unitChoice != 0                   ? e.unitChoice
                       : (logger_.selection & 0x3F00) != 0 ? logger_.selection & 0x3F00
                                                           : 0x100;
        const int shown = row.boxesShown & ~setupLabels(type).selectHidden;
        if (e.ticked >= 0) {
            if (const std::string why = boxesRefused(e.ticked); !why.empty()) {
                refuse(why);
                return false;
            }
            s.ticked = e.ticked;
        } else {
            // Comes after the unit choice is settled, because presentBoxes compares selections
            // built with it.
            s.ticked = presentBoxes(shown, s.unitChoice);
        }
        if (e.unitChoice != 0 && ((s.ticked | row.boxesFixed) & 0x04) == 0) {
            refuse("--unit-choice needs selection box 3 (" + selectionLabel(3) + ")");
            return false;
        }

        // Without --points the model's maximum is used, not the number the logger has now.
        s.points = e.pointsGiven ? static_cast<int32_t>(e.points) : maximum;

        if (e.startAt.given) {
            const DialogTime start = dialogTime(e.startAt);
            s.startDate = start.date;
            s.startTime = start.time;
        }
        if (e.stopAt.given) {
            // As the dialog computes the points from the stop: the start checked, then the stop.
            const DialogTime stop = dialogTime(e.stopAt);
            // checkSetup guarantees a start with every stop, so the start texts are filled in by
            // now.
            uint32_t startCode = 0, stopCode = 0;
            // Set before each call so that a pop-up names the option at fault; the empty reason
            // given to refuse() avoids a second message.
            r.popupContext = "--start-at";
            if (!scheduleStartCode(s.startDate, s.startTime, startCode)) {
                refuse("");
                return false;
            }
            r.popupContext = "--stop-at";
            if (!scheduleStartCode(stop.date, stop.time, stopCode)) {
                refuse("");
                return false;
            }
            r.popupContext.clear();
            // Needs s.ticked to be final, since the number of logged channels enters into the
            // points computed from the stop.
            const int logged = loggedChannels(type, logger_.channelCount, s.ticked);
            const PointsForStop points =
                pointsForStop(startCode, stopCode, s.interval, logged, maximum);
            switch (points.result) {
                case PointsForStop::TooMany: {
                    r.popupContext = "--stop-at";
                    char text[160];
                    std::snprintf(text, sizeof text, "%s: %lld", Txt("WARN8"),
                                  static_cast<long long>(points.points));
                    domainEvents().showPopup(Txt("ERROR2"), text);
                    refuse("");
                    return false;
                }
                case PointsForStop::Ok:
                    // The points computed from the stop replace those of --points.
                    s.points = static_cast<int32_t>(points.points);
                    break;
                // Not a refusal: the points keep the value set above, from --points or the model's
                // maximum.
                case PointsForStop::NoChange:
                    if (!r.opt.quiet)
                        printLine(
                            "note: the stop is not after the start (or the interval is 0); "
                            "the points stay " +
                            std::to_string(s.points));
                    break;
            }
        }
        return true;
    }

    // The alarm page's entries; false when refused.
    bool alarmEntries(const BatchSetupEntries &e, AlarmEntries &a) const {
        const int type = logger_.deviceType;
        const bool firstAlwaysOn = alarmRule(type) == AlarmRule::FirstAlwaysOn;
        // On models that keep alarm 1 on, its bit is added even if only other alarms were named.
        a.ticked = e.alarmTicked | (firstAlwaysOn ? 0x01 : 0);
        const std::array<LimitFieldSetting, 4> fields = limitFieldSettings(type);
        for (size_t k = 0; k < 4; ++k) {
            const LimitFieldSetting &field = fields[k];
            // Tests the options, not a.ticked, so an alarm 1 that is merely kept on takes the
            // dialog's value for its field. A field without a value (NaN) counts as 0.
            if ((e.alarmTicked & (1 << k)) == 0) {
                a.limits[k] = std::isnan(field.value) ? 0.0 : field.value;
                continue;
            }
            const double limit = e.limits[k];
            // A bound that is NaN leaves that side open; a limit equal to a bound is accepted.
            const bool belowMin = !std::isnan(field.min) && limit < field.min;
            const bool aboveMax = !std::isnan(field.max) && limit > field.max;
            if (belowMin || aboveMax) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "--alarm %zu: the limit goes %s %g on the %s, not %g", k + 1,
                              belowMin ? "down to" : "up to", belowMin ? field.min : field.max,
                              model().c_str(), limit);
                refuse(text);
                return false;
            }
            a.limits[k] = limit;
        }
        return true;
    }

    // The settings dialog's OK buttons with the command line's entries: the entries checked,
    // then accepted by the functions the dialog calls; the sequencer sends the commands on the
    // next ticks in its own order.
    void apply() {
        Run &r = run();
        const BatchSetupEntries &e = r.opt.setup;
        // Taken before anything is sent: it supplies the entries not given on the command line,
        // and later the old identifier for the archive.
        logger_ = loggerStatus();
        if (const std::vector<std::string> refused = modelRefusals(e); !refused.empty()) {
            for (const std::string &line : refused) printLine(line);
            refuse("");
            return;
        }
        ScheduleEntries schedule;
        // All pages are worked out before the first command is queued, so most refusals come while
        // the queue is still untouched.
        if (e.schedule && !scheduleEntries(e, schedule)) return;
        AlarmEntries alarms;
        if (e.alarms && !alarmEntries(e, alarms)) return;
        DialogTime clock;
        if (e.clock) {
            // The clock command checks its texts only when it is composed; checked here first,
            // so that a refused clock stops everything.
            clock = dialogTime(e.clockAt.given ? e.clockAt : pcClock());
            // Only the result of the check matters here; the code itself is not used further.
            uint32_t code = 0;
            if (rtc2CRtcWCheck(clock.date.c_str(), clock.time.c_str(), code) != ClockOk) {
                r.popupContext = "--clock";
                domainEvents().showPopup(Txt("MSG16"), Txt("WARN9"));
                refuse("");
                return;
            }
        }

        std::vector<std::string> sending;
        // Identifier and sleep mode travel together, so --sleep alone sends the logger's present
        // identifier again.
        if (e.identifierGiven || e.sleep >= 0) {
            r.popupContext = "--id";
            const std::string identifier = e.identifierGiven ? e.identifier : logger_.identifier;
            if (!queueIdentifier(identifier, e.sleep > 0 ? 1 : 0)) {
                refuse("");
                return;
            }
            sending.emplace_back(e.sleep >= 0 ? "identifier and sleep mode" : "identifier");
        }
        if (e.clock) {
            queueClock(clock.date, clock.time);
            sending.push_back("clock " + clock.date + " " + clock.time);
        }
        if (e.schedule) {
            r.popupContext = "--start-at";
            // If the schedule is turned down here, refuse() also withdraws the identifier and
            // clock queued above.
            if (!queueSchedule(schedule)) {
                refuse("");
                return;
            }
            sending.emplace_back("schedule");
        }
        r.popupContext.clear();
        if (e.alarms) {
            const int commands = queueAlarms(alarms);
            sending.push_back(commands > 1 ? "alarms (" + std::to_string(commands) + " commands)"
                                           : "alarms");
        }
        if (!r.opt.quiet) {
            std::string text;
            // Three parts read "a, b and c": nothing before the first, " and " before the last, a
            // comma before the others.
            for (size_t k = 0; k < sending.size(); ++k)
                text += (k == 0 ? "" : k + 1 == sending.size() ? " and " : ", ") + sending[k];
            printLine("setting up " + model() + " " + printable(logger_.identifier) + ": " + text);
        }
        // Set last, so that watch() cannot take a queue still being filled, or a refused run, for
        // one that has been sent.
        sending_ = true;
    }

    // The read-back: what the logger now reports, compared with what was sent (the fields it
    // reports, of the commands that went out).
    void checkReadBack() const {
        const BatchSetupEntries &e = run().opt.setup;
        printStatus(false);
        std::vector<std::string> differ;
        auto compare = [&differ](const char *field, const std::string &sent,
                                 const std::string &reported) {
            if (sent != reported)
                differ.push_back(std::string(field) + ": sent " + sent + ", logger reports " +
                                 reported);
        };
        // Compared with what was really sent, not with the options, because the schedule also
        // holds values the command line did not give.
        const SentSettings sent = sentSettings();
        const LoggerStatus now = loggerStatus();
        if (e.identifierGiven) compare("identifier", sent.identifier, printable(now.identifier));
        if (e.schedule) {
            compare("interval", std::to_string(sent.interval), std::to_string(now.interval));
            if (imperial(sent.unit) != imperial(now.unit))
                differ.push_back("unit: sent " + unitText(sent.unit) + ", logger reports " +
                                 unitText(now.unit));
            char sentText[16], reportedText[16];
            // The sent selection is first converted to the form the logger reports, otherwise
            // equal settings could look different.
            std::snprintf(sentText, sizeof sentText, "0x%X",
                          static_cast<unsigned>(selectionAsReported(sent.selection)));
            std::snprintf(reportedText, sizeof reportedText, "0x%X",
                          static_cast<unsigned>(loggerStatus().selection));
            compare("selection", sentText, reportedText);
        }
        if (e.startAt.given) compare("start", timeText(sent.start), timeText(loggerStatus().start));
        for (const std::string &line : differ) printLine(line);
        // A logger that took its new identifier keeps its history in the archive under it.
        if (e.identifierGiven && printable(now.identifier) == sent.identifier &&
            now.identifier != logger_.identifier) {
            archive::Rename rename;
            rename.deviceType = now.deviceType;
            rename.model = now.model;
            rename.from = logger_.identifier;
            rename.to = now.identifier;
            archiveRename(rename);
        }
        if (!differ.empty()) {
            finish(BatchSetupMismatch);
            return;
        }
        if (!run().opt.quiet) printLine("the logger reports the settings sent");
        finish(BatchOk);
    }

    LoggerStatus logger_;       // as it reported itself before the settings went out
    bool sending_ = false;      // the accepted commands are going out
    bool readingBack_ = false;  // the settings have gone out; identify and status once more
};

// runOnLink works on this local object by reference, so it has to live until the run returns.
int runSetup(const BatchOptions &o, char *program) {
    Setup setup;
    return runOnLink(o, program, setup);
}

}  // namespace

// constinit makes the compiler reject the entry unless it is initialised at compile time, so it
// does not depend on the order in which other globals are set up.
constinit const CommandEntry kSetupCommand{"setup", BatchCommand::Setup, kOptions,
                                           true,    checkSetup,          runSetup};

}  // namespace batch
