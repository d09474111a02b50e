// Model identification, model profiles and the unit-dependent data table headings.
#include "devices/meter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

bool lookupDevice(const char *received, const char *code) {
    if (!received) received = "";
    if (!code) code = "";
    for (int i = 0; i < 6; ++i) {
        if (received[i] != code[i]) return false;
        if (received[i] == '\0') return true;  // both texts end here
    }
    return true;
}

int deviceTypeOf(const char *modelCode) {
    for (int type = 1; type <= kModelCount; ++type)
        if (lookupDevice(modelCode, kModelTable[type - 1].code)) return type;
    return kUnknownModel;
}

float firmwareVersionOf(const char *versionText) {
    if (!versionText || versionText[0] != 'V') return 1.0f;
    const char *p = versionText + 1;
    const char *end = p;
    while (*end) ++end;
    // from_chars reads a leading '-' but not '+'; it never depends on the locale.
    bool plus = *p == '+' && p[1] != '-';
    if (plus) ++p;
    double value = 0.0;
    auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
    (void)stop;
    if (ec != std::errc() || !std::isfinite(value)) return 0.0f;
    return static_cast<float>(value);
}

void getDeviceIDName(const char *modelCode) {
    AppState.DeviceType = static_cast<int8_t>(deviceTypeOf(modelCode));
}

int chkDeviceMode(const char *modelCode) {
    getDeviceIDName(modelCode);
    getDeviceAttributes();
    AppState.FirmwareVersion = firmwareVersionOf(AppState.VersionText);
    return AppState.DeviceType;
}

void acceptIdentify() { AppState.LinkFlags |= Identified; }

void acceptStatus() {
    AppState.LinkFlags |= StatusKnown;
    if (AppState.LoggerUnit >= 'a' && AppState.LoggerUnit <= 'z')
        AppState.LoggerUnit = static_cast<char>(AppState.LoggerUnit - 'a' + 'A');

    const ModelProfile &profile = modelProfile(AppState.DeviceType);
    if (profile.derivedNeedFirmware2 && AppState.FirmwareVersion < 2.0f)
        AppState.DataSelection &= ~0xF0;  // these loggers compute no derived quantities
    AppState.DataSelection &= ~profile.scheduleDropsSelection;
}

void limitLoggedPoints() {
    // The record store holds at most this many values; the download counts against it.
    if (AppState.LoggedPoints > kMaxRecords) AppState.LoggedPoints = kMaxRecords;
}

void updateDeviceName() {
    chkDeviceMode(AppState.ModelCode);
    domainEvents().refreshPanelLayout();
}

const char *sensorText(int sensor, UnitVariant variant) {
    if (sensor <= 0) return kNoChannelName;
    char key[24];
    const char *suffix = variant == UnitVariant::Metric     ? "-M"
                         : variant == UnitVariant::Imperial ? "-I"
                                                            : "";
    std::snprintf(key, sizeof key, "Sensor-%d%s", sensor, suffix);
    return Txt(key);
}

namespace {

constexpr uint8_t kRealTimeStartMode = 2;

}  // namespace

void getDeviceAttributes() {
    for (int k = 0; k < 6; ++k) {
        AppState.ChannelName[k] = kNoChannelName;
        AppState.ChannelNameMetric[k] = kNoChannelName;
        AppState.ChannelNameImperial[k] = kNoChannelName;
    }
    const ModelProfile &row = modelProfile(AppState.DeviceType);
    for (int k = 0; k < 5; ++k) {
        if (row.sensor[k] <= 0) continue;
        AppState.ChannelName[k] = sensorText(row.sensor[k], UnitVariant::Plain);
        AppState.ChannelNameMetric[k] = sensorText(row.sensor[k], UnitVariant::Metric);
        AppState.ChannelNameImperial[k] = sensorText(row.sensor[k], UnitVariant::Imperial);
    }
    if (!(row.keepsSelectionInRealTime && AppState.StartModeChoice == kRealTimeStartMode)) {
        AppState.ChannelMask = row.mask;
        AppState.DataSelection = row.mask;
    }
    AppState.ChannelCount = row.count;
    getFeatureNames();
    placeRecordSeries();
}

void getFeatureNames() {
    AppState.FeatureCount = 0;
    const char *filler = Txt("Sensor-1");
    for (auto &name : AppState.FeatureName) name = filler;
    if (!modelProfile(AppState.DeviceType).derivedQuantities) return;
    for (int k = 0; k < 4; ++k)
        if (AppState.DataSelection & kFeatureBits[k])
            AppState.FeatureName[AppState.FeatureCount++] = Txt(kFeatureKeys[k]);
}

void unitHeadings(int deviceType, char unit, const char *headings[3]) {
    const ModelProfile &row = modelProfile(deviceType);
    const UnitVariant variant = unitVariant(unit);
    for (int k = 0; k < 3; ++k)
        headings[k] = row.unitHeading[k] > 0 ? sensorText(row.unitHeading[k], variant) : nullptr;
}

const char *airVelocityQualifier(int dataSelection) {
    switch (dataSelection & 0x3F00) {
        case 0x100:
            return Txt("Feature-6");
        case 0x200:
            return Txt("Feature-7");
        case 0x400:
            return Txt("Feature-8");
        case 0x800:
            return Txt("Feature-9");
        case 0x1000:
            return Txt("Feature-10");
        case 0x2000:
            return Txt("Feature-11");
        default:
            return nullptr;
    }
}
