// Model identification, model profiles and the unit-dependent data table headings.
#include "devices/meter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "locale/Catalogue.h"
#include "measure/RecordSet.h"

// A null text counts as an empty one, so two nulls match. Codes longer than six characters are
// told apart by their first six alone: ABCDEF1 and ABCDEF2 are equal here.
bool lookupDevice(const char *received, const char *code) {
    if (!received) received = "";
    if (!code) code = "";
    for (int i = 0; i < 6; ++i) {
        // Testing for a difference first keeps the loop inside both texts: with AB against ABC,
        // the NUL meets C at index 2 and ends it.
        if (received[i] != code[i]) return false;
        if (received[i] == '\0') return true;  // both texts end here
    }
    return true;
}

int deviceTypeOf(const char *modelCode) {
    // Types count from 1, table rows from 0. Where two codes share their first six characters the
    // earlier row wins, so the table's order matters.
    for (int type = 1; type <= kModelCount; ++type)
        if (lookupDevice(modelCode, kModelTable[type - 1].code)) return type;
    return kUnknownModel;
}

// Text after the number is ignored: V2.10b gives 2.1. A null text gives 1.0, like one without the
// V.
float firmwareVersionOf(const char *versionText) {
    if (!versionText || versionText[0] != 'V') return 1.0f;
    const char *p = versionText + 1;
    const char *end = p;
    while (*end) ++end;
    // from_chars reads a leading '-' but not '+'; it never depends on the locale.
    bool plus = *p == '+' && p[1] != '-';
    // Skipped by hand so that V+2.1 reads as 2.1; V+-2 keeps its plus, fails to parse and gives
    // 0.0.
    if (plus) ++p;
    double value = 0.0;
    auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
    (void)stop;
    if (ec != std::errc() || !std::isfinite(value)) return 0.0f;
    return static_cast<float>(value);
}

void getDeviceIDName(LoggerInfo &info, const char *modelCode) {
    info.DeviceType = static_cast<int8_t>(deviceTypeOf(modelCode));
}

int chkDeviceMode(LoggerInfo &info, const char *modelCode, bool realTimeStart) {
    getDeviceIDName(info, modelCode);
    getDeviceAttributes(info, realTimeStart);
    info.FirmwareVersion = firmwareVersionOf(info.VersionText);
    return info.DeviceType;
}

// Needs DeviceType and FirmwareVersion, so chkDeviceMode comes first. FeatureName is not rebuilt
// here and follows the reduced selection only after another getFeatureNames.
void acceptStatus(LoggerInfo &info) {
    if (info.LoggerUnit >= 'a' && info.LoggerUnit <= 'z')
        info.LoggerUnit = static_cast<char>(info.LoggerUnit - 'a' + 'A');

    const ModelProfile &profile = modelProfile(info.DeviceType);
    // 0xF0 is the four kFeatureBits together: a selection of 0x53 becomes 0x03.
    if (profile.derivedNeedFirmware2 && info.FirmwareVersion < 2.0f)
        info.DataSelection &= ~0xF0;  // these loggers compute no derived quantities
    info.DataSelection &= ~profile.scheduleDropsSelection;
}

void limitLoggedPoints(LoggerInfo &info) {
    // The record store holds at most this many values; the download counts against it.
    if (info.LoggedPoints > kMaxRecords) info.LoggedPoints = kMaxRecords;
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

void getDeviceAttributes(LoggerInfo &info, bool realTimeStart) {
    for (int k = 0; k < 6; ++k) {
        info.ChannelName[k] = kNoChannelName;
        info.ChannelNameMetric[k] = kNoChannelName;
        info.ChannelNameImperial[k] = kNoChannelName;
    }
    const ModelProfile &row = modelProfile(info.DeviceType);
    // The sixth name is never taken from the profile and stays at kNoChannelName.
    for (int k = 0; k < 5; ++k) {
        if (row.sensor[k] <= 0) continue;
        info.ChannelName[k] = sensorText(row.sensor[k], UnitVariant::Plain);
        info.ChannelNameMetric[k] = sensorText(row.sensor[k], UnitVariant::Metric);
        info.ChannelNameImperial[k] = sensorText(row.sensor[k], UnitVariant::Imperial);
    }
    if (!(row.keepsSelectionInRealTime && realTimeStart)) {
        info.ChannelMask = row.mask;
        info.DataSelection = row.mask;
    }
    info.ChannelCount = row.count;
    getFeatureNames(info);
}

void getFeatureNames(LoggerInfo &info) {
    info.FeatureCount = 0;
    const char *filler = Txt("Sensor-1");
    // Slots beyond FeatureCount keep this text, so no name is left from an earlier call.
    for (auto &name : info.FeatureName) name = filler;
    if (!modelProfile(info.DeviceType).derivedQuantities) return;
    // Names are packed in bit order: 0x50 puts Feature-1 and Feature-3 in slots 0 and 1 and leaves
    // FeatureCount at 2.
    for (int k = 0; k < 4; ++k)
        if (info.DataSelection & kFeatureBits[k])
            info.FeatureName[info.FeatureCount++] = Txt(kFeatureKeys[k]);
}

void unitHeadings(int deviceType, char unit, const char *headings[3]) {
    const ModelProfile &row = modelProfile(deviceType);
    const UnitVariant variant = unitVariant(unit);
    // The test for 0 is made here because sensorText would answer it with kNoChannelName, not
    // null.
    for (int k = 0; k < 3; ++k)
        headings[k] = row.unitHeading[k] > 0 ? sensorText(row.unitHeading[k], variant) : nullptr;
}

const char *airVelocityQualifier(int dataSelection) {
    // Keeps bits 8 to 13, one per code: 0x0210 gives 0x200 and so Feature-7, while 0x0300 has two
    // bits set and falls to the default.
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
