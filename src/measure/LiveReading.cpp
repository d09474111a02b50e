#include "measure/LiveReading.h"

#include <cstdio>

#include "core/Vrx.h"
#include "devices/LiveView.h"
#include "locale/Catalogue.h"
#include "measure/Features.h"
#include "measure/RecordStore.h"

namespace {

constexpr int kLiveValueLimit = 32000;

}  // namespace

void beginLiveMonitoring() {
    AppState.DataSelection = AppState.ChannelMask;
    AppState.SampleInterval = AppState.SetupInterval;
    AppState.LoggerUnit = AppState.RequestedUnit;
    AppState.LinkFlags |= RealTimeActive;
    clearLoggedData();
    AppState.PendingCommands.PendingSetup = true;
}

bool storeLiveReading(uint32_t timeCode) {
    RecordStoreT &rs = AppState.RecordStore;
    uint32_t *slot = rs.placed() ? rs.timeCodeAt(rs.RecordCount) : nullptr;
    if (!slot) return false;
    *slot = timeCode;
    updateOneRecord();
    return true;
}

void liveCounterText(char *text, std::size_t capacity) {
    if (!text || capacity == 0) return;
    const LiveView &view = liveView(AppState.DeviceType);
    int used = std::snprintf(text, capacity, "%4d (", AppState.RecordStore.RecordCount);
    auto append = [&](const char *part) {
        if (used < 0 || static_cast<std::size_t>(used) >= capacity) return;
        const int n =
            std::snprintf(text + used, capacity - static_cast<std::size_t>(used), "%s", part);
        if (n > 0) used += n;
    };
    for (int k = 0; k < view.counterChannels; ++k) {
        if (!(AppState.DataSelection & (1 << k))) continue;
        append(AppState.ChannelName[k] ? AppState.ChannelName[k] : "");
        append(" ");
    }
    append(")  ");
    append(Txt("Records"));
    append(".");
}

bool liveEndReached() {
    const int values = AppState.RecordStore.ValueCount;
    return values >= kLiveValueLimit || values >= (AppState.SetupKiloPoints - 1) * 1000;
}

void endLiveMonitoring() {
    AppState.LinkFlags &= static_cast<uint8_t>(~RealTimeActive);
    AppState.PendingCommands.PendingDownload = false;
    AppState.PendingCommands.PendingStop = true;
}

void stopLiveMonitoring() {
    endLiveMonitoring();
    AppState.LinkFlags |= RealTimeUnsaved;
}

int liveRowValues(LiveCell (&cells)[6]) {
    const LiveView &view = liveView(AppState.DeviceType);
    const int mask = AppState.ChannelMask;
    const int selection = AppState.DataSelection;
    ClimateValuesRecord &cv = ClimateValues;
    // The wet bulb is searched once per reading; the WBGT builds on that search.
    bool wetBulbWanted = false;
    bool wbgtWanted = false;
    for (const LiveColumn &c : view.columns) {
        if (c.column == 0 || !liveGateHolds(c.gate, mask, selection)) continue;
        wetBulbWanted = wetBulbWanted || c.source == LiveColumn::WetBulb;
        wbgtWanted = wbgtWanted || c.source == LiveColumn::Wbgt;
    }
    int count = 0;
    bool wetBulbDone = false;
    for (const LiveColumn &c : view.columns) {
        if (c.column == 0) break;
        if (!liveGateHolds(c.gate, mask, selection)) continue;
        double value = 0.0;
        switch (c.source) {
            case LiveColumn::Value:
                value = AppState.CurrentValues[c.series - 1];
                break;
            case LiveColumn::DewPoint:
                dewPoint();
                value = cv.DewPoint;
                break;
            case LiveColumn::WetBulb:
            case LiveColumn::Wbgt:
                if (!wetBulbDone) {
                    if (wbgtWanted)
                        wbgt();  // searches the wet bulb first
                    else if (wetBulbWanted)
                        wetBulb();
                    wetBulbDone = true;
                }
                value = c.source == LiveColumn::WetBulb ? cv.WetBulb : cv.Wbgt;
                break;
            case LiveColumn::HeatIndex:
                heatIndex();
                value = cv.HeatIndex;
                break;
            case LiveColumn::MassConcentration: {
                const double t = AppState.RawChannelValues[0] / 10.0 + 0.00001;
                value = AppState.CurrentValues[2] * 1.340625 * 273.0 / (t + 273.0);
                break;
            }
        }
        if (c.source != LiveColumn::Value && c.source != LiveColumn::MassConcentration)
            AppState.CurrentValues[c.series - 1] = value;
        cells[count++] = {c.column, value};
    }
    return count;
}
