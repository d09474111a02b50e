#include "core/Vrx.h"

#include <memory>

#include "devices/meter.h"
#include "locale/Catalogue.h"

AppStateRecord AppState;

RecordSet &windowRecords() {
    static RecordSet records;
    return records;
}

LoggerLink &windowLink() {
    // Lives for the whole run and is never destroyed: a link closes its port when it goes, and
    // the serial layer may be gone by the time the program's statics are.
    static LoggerLink *const link = std::make_unique<LoggerLink>(windowRecords()).release();
    return *link;
}

bool initProgramState() {
    AppState.SetupPoints = 3;
    AppState.SetupInterval = 2;
    AppState.TableWindowOpen = false;

    RecordSet &set = windowRecords();
    if (!set.placed()) return false;
    LoggerLink &link = windowLink();
    link.StartModeChoice = 0;
    link.LinkFlags &= static_cast<uint8_t>(~RealTimeActive);
    link.cancel<StopCommand>();
    link.cancel<DownloadCommand>();
    set.RecordStore.ValueCount = 0;
    set.RecordStore.RecordCount = 0;

    LoggerInfo &info = link.info();
    info.LoggerUnit = GeneralSettings.DefaultUnitImperial ? 'I' : 'M';
    info.DeviceType = 2;
    info.DataSelection = 3;
    info.ChannelMask = 3;
    getDeviceAttributes(info, false);
    set.logger = info;
    return true;
}

void resetWindowState() {
    AppState = AppStateRecord{};
    windowLink().resetState();
    RecordSet &set = windowRecords();
    set.clear();
    set.identify(windowLink().info(), RecordSource::None);
    set.resetRange();
    set.climate = ClimateInputs{};
    set.wetBulbSearch = WetBulbSearch{};
}
