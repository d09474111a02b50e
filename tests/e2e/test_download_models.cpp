// A download from the logger simulator for every model: the program starts, finds and identifies
// the logger, the start button downloads every stored record, the message line reports the end,
// the record set is marked unsaved, and the record store and the graph's curves hold the
// logger's values converted to the record set's units. The expected values come from the raw
// integers the simulator sends and its own model table, never from the program's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"

#include "../../tools/loggersim/ModelTable.h"

#include "core/Startup.h"
#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::Quantity;
namespace sim = loggersim::client;

constexpr int kRecords = 300;

// The options a model is downloaded with beyond the defaults.
struct Extra {
    int type;
    const char *unit;
    const char *selection;  // hex; null: the model's channels
};
constexpr Extra kExtras[] = {
    {2, "C", "33"},    // dew point and wet bulb
    {3, "F", "33"},    // the same in °F
    {8, "C", "37"},    // with the external probe
    {17, "C", "17"},   // formaldehyde as mass concentration
    {21, "C", "207"},  // air velocity in km/h
    {23, "F", "93"},   // dew point and heat index, in °C whatever the unit
};

Extra extraFor(int type) {
    for (const Extra &e : kExtras)
        if (e.type == type) return e;
    return {type, type % 2 == 0 ? "F" : "C", nullptr};
}

double dewPoint(double t, double rh) {
    const double g = std::log(rh / 100.0) + 17.27 * t / (237.7 + t);
    return 237.7 * g / (17.27 - g);
}

double heatIndex(double t, double rh) {
    const double f = t * 1.8 + 32, r = rh;
    const double h = -42.379 + 2.04901523 * f + 10.14333127 * r - 0.22475541 * f * r -
                     0.00683783 * f * f - 0.05481717 * r * r + 0.00122874 * f * f * r +
                     0.00085282 * f * r * r - 0.00000199 * f * f * r * r;
    return (h - 32) / 1.8;
}

class DownloadEveryModel : public vrxtest::UiTest, public testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        UiTest::TearDown();  // closes the program's port first
        sim_.stop();
    }

    static std::string message() {
        std::string t;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, t);
        return t;
    }

    // Pumps until done() or the time-out.
    template <class Done>
    bool waitFor(Done done, int seconds) {
        const double until = sim::nowMs() + seconds * 1000.0;
        while (!done() && sim::nowMs() < until) pump(20);
        return done();
    }

    sim::SimProcess sim_;
};

TEST_P(DownloadEveryModel, StartButtonDownloadsEveryRecord) {
    const int type = GetParam();
    const loggersim::ModelRow &model = loggersim::modelRow(type);
    const Extra extra = extraFor(type);
    const std::string link = home().file("logger");
    std::vector<std::string> args = {"--model",    std::string(model.code),
                                     "--link",     link,
                                     "--id",       "E2E-" + std::to_string(type),
                                     "--records",  std::to_string(kRecords),
                                     "--interval", "30",
                                     "--unit",     extra.unit,
                                     "--seed",     std::to_string(type)};
    if (extra.selection) {
        args.emplace_back("--selection");
        args.emplace_back(extra.selection);
    }
    ASSERT_TRUE(sim_.start(args));

    // What the logger holds, read on the line before the program opens it.
    std::vector<std::vector<int>> raw;
    std::string status;
    {
        sim::PtyClient logger;
        ASSERT_TRUE(logger.open(link));
        ASSERT_TRUE(logger.send("M\r"));
        ASSERT_EQ(logger.readReply(status, 3000, "m"), sim::PtyClient::Read::Line);
        ASSERT_TRUE(logger.send("D\r"));
        std::string line;
        while (raw.size() < kRecords &&
               logger.readReply(line, 3000, "d") == sim::PtyClient::Read::Line) {
            std::vector<int> values;
            for (const std::string &t : sim::tokens(line))
                if (t != "d") values.push_back(std::stoi(t));
            raw.push_back(values);
        }
    }
    ASSERT_EQ(raw.size(), static_cast<size_t>(kRecords));
    const auto fields = sim::tokens(status);  // m points interval unit hi lo selection (decimal)
    ASSERT_EQ(fields.size(), 7u) << status;
    const int selection = std::stoi(fields[6]);
    const uint32_t start = static_cast<uint32_t>(std::stoul(fields[4], nullptr, 16) * 65536 +
                                                 std::stoul(fields[5], nullptr, 16));
    const bool imperial = extra.unit[0] == 'F';

    // The program's own start-up finds the logger on COM1 and identifies it.
    SetComPortMapping(1, link);
    static int argc = 1;
    static char name[] = "test_download_models";
    static char *argv[] = {name, nullptr};
    ASSERT_EQ(startProgram(argc, argv), 0);
    LoggerLink &window = windowLink();
    ASSERT_TRUE(window.PortReady);
    ASSERT_TRUE(waitFor(
        [&] {
            return (window.LinkFlags & (Identified | StatusKnown)) == (Identified | StatusKnown);
        },
        20));
    ASSERT_EQ(window.info().DeviceType, type);
    ASSERT_EQ(window.info().DataSelection, selection);

    ASSERT_EQ(UserClick(AppState.MainWindow, MAINWINDOW_STARTBUTTON), 0);
    ASSERT_TRUE(waitFor([] { return message() == Txt("MSG3"); }, 30)) << message();
    EXPECT_NE(window.LinkFlags & DownloadUnsaved, 0);

    const RecordSet &set = windowRecords();
    const RecordStoreT &rs = set.RecordStore;
    EXPECT_EQ(set.logger.DeviceType, type);
    EXPECT_EQ(set.logger.DataSelection, selection);
    ASSERT_EQ(rs.RecordCount, kRecords);
    EXPECT_EQ(rs.ValueCount, set.logger.LoggedPoints);
    EXPECT_EQ(rs.TimeCodes[0], start);
    EXPECT_EQ(rs.TimeCodes[kRecords - 1], start + 30u * (kRecords - 1));

    // The expected series, channel by channel, from the raw integers.
    const double *series[6] = {rs.Series1, rs.Series2, rs.Series3,
                               rs.Series4, rs.Series5, rs.Series6};
    std::vector<std::vector<double>> expected(6);
    std::vector<double> tolerance(6, 1e-4);
    for (int i = 0; i < kRecords; ++i) {
        size_t next = 0;
        double physical[5] = {};
        for (int k = 1; k <= 5; ++k) {
            const loggersim::ChannelCell cell = model.channels[k - 1];
            const bool sent = k <= 4 ? (selection & (1 << (k - 1))) != 0
                                     : (selection & 0x10) && (model.channelMask & 0x10);
            if (!sent) continue;
            ASSERT_LT(next, raw[i].size());
            const int r = raw[i][next++];
            if (cell.quantity == Quantity::None) continue;
            double v = static_cast<double>(r) / cell.divisor;
            physical[k - 1] = v;
            if (type == 7 && k == 5) v = r / 1000.0;
            if ((type == 12 || type == 25) && k == 3) v = std::trunc(v + 0.00001);
            if (type == 21 && k == 3) v = 0.0002 * v * v + 3.5976 * v - 0.0396;
            if (cell.quantity == Quantity::Temperature && imperial) v = v * 1.8 + 32;
            expected[k - 1].push_back(v);
        }
        ASSERT_EQ(next, raw[i].size()) << "record " << i;
        const double t = physical[0], rh = physical[1];
        auto derived = [&](int k, double celsius, bool converted, double tol) {
            expected[k - 1].push_back(converted && imperial ? celsius * 1.8 + 32 : celsius);
            tolerance[k - 1] = tol;
        };
        if ((type == 2 || type == 3) && (selection & 0x10)) derived(3, dewPoint(t, rh), true, 0.03);
        if (type == 8 && (selection & 0x10)) derived(4, dewPoint(t, rh), true, 0.03);
        if (type == 23 && (selection & 0x10)) derived(3, dewPoint(t, rh), false, 0.03);
        if (type == 23 && (selection & 0x80)) derived(5, heatIndex(t, rh), false, 0.05);
        if (type == 17 && (selection & 0x10))
            derived(4, physical[2] * 1.340625 * 273 / (t + 273), false, 1e-4);
    }
    int checked = 0;
    for (int k = 1; k <= 6; ++k) {
        if (expected[k - 1].empty()) continue;
        SCOPED_TRACE(testing::Message() << "series " << k);
        ++checked;
        for (int i = 0; i < kRecords; ++i)
            ASSERT_NEAR(series[k - 1][i], expected[k - 1][i], tolerance[k - 1]) << "record " << i;
    }
    EXPECT_GT(checked, 0);

    // The wet bulb lies between the dew point and the air temperature.
    const int wetBulb = (type == 2 || type == 3) ? 4 : type == 8 ? 5 : 0;
    if (wetBulb && (selection & 0x20))
        for (int i = 0; i < kRecords; ++i) {
            EXPECT_GE(series[wetBulb - 1][i], series[wetBulb - 2][i] - 0.3) << i;
            EXPECT_LE(series[wetBulb - 1][i], series[0][i] + 0.3) << i;
        }

    // Every series the record set holds is on the graph as a curve of all its records.
    std::vector<int> handles;
    GetGraphPlotHandles(AppState.MainWindow, MAINWINDOW_MAINGRAPH, handles);
    for (int k = 1; k <= 6; ++k) {
        if (expected[k - 1].empty()) continue;
        bool found = false;
        for (int h : handles) {
            std::vector<double> xs, ys;
            GetGraphPlotData(AppState.MainWindow, MAINWINDOW_MAINGRAPH, h, xs, ys);
            if (ys.size() != static_cast<size_t>(kRecords)) continue;
            bool same = true;
            for (int i = 0; i < kRecords && same; ++i) same = ys[i] == series[k - 1][i];
            found = found || same;
        }
        EXPECT_TRUE(found) << "no curve of series " << k;
    }
    std::string first;
    GetAxisValueText(AppState.MainWindow, MAINWINDOW_MAINGRAPH, VAL_BOTTOM_XAXIS, false, 0, first);
    EXPECT_EQ(first, "00:00:00\n2024-01-01");  // the simulator's default first record
}

INSTANTIATE_TEST_SUITE_P(AllModels, DownloadEveryModel, testing::Range(1, 39),
                         [](const testing::TestParamInfo<int> &row) {
                             return std::string(loggersim::modelRow(row.param).code);
                         });

}  // namespace
