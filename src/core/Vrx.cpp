#include "core/Vrx.h"

#include <new>

#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

AppStateRecord AppState;

bool initProgramState() {
    AppState.StartModeChoice = 0;
    AppState.SetupPoints = 3;
    AppState.SetupInterval = 2;
    AppState.LoggerUnit = AppState.RequestedUnit = GeneralSettings.DefaultUnitImperial ? 'I' : 'M';
    AppState.LinkFlags &= static_cast<uint8_t>(~RealTimeActive);
    AppState.PendingCommands.PendingStop = false;
    AppState.PendingCommands.PendingDownload = false;
    AppState.RecordStore.ValueCount = 0;
    AppState.RecordStore.RecordCount = 0;

    // The record memory: one block for the life of the program.
    static unsigned char *block = nullptr;
    if (!block) block = new (std::nothrow) unsigned char[kSampleBufferBytes]();
    if (!block) return false;
    AppState.SampleBuffer = block;
    placeRecordSeries();

    AppState.TableWindowOpen = false;
    AppState.DeviceType = 2;
    AppState.DataSelection = 3;
    AppState.ChannelMask = 3;
    getDeviceAttributes();
    return true;
}
