// The logger models: identification from the identify reply, and the channel names, feature
// names and data table headings of the model's profile (devices/ModelTable.h).
#pragma once

#include <cstdint>

#include "devices/LoggerInfo.h"
#include "devices/ModelTable.h"

inline constexpr int kUnknownModel = 11;  // what an unrecognised model code is taken for

// True when the received text and the table code agree in their first six positions, the
// terminating NUL counting as a character. Never reads past the end of either text.
bool lookupDevice(const char *received, const char *code);

// DeviceType of a model code: the first row of the table that lookupDevice accepts, else 11.
int deviceTypeOf(const char *modelCode);

// FirmwareVersion of a version text: "V" followed by a decimal number gives that number
// (no number: 0.0); a text not beginning with 'V' gives 1.0.
float firmwareVersionOf(const char *versionText);

// Sets DeviceType from the received model code.
void getDeviceIDName(LoggerInfo &info, const char *modelCode);
// getDeviceIDName, getDeviceAttributes, then FirmwareVersion from info.VersionText. Returns
// DeviceType.
int chkDeviceMode(LoggerInfo &info, const char *modelCode, bool realTimeStart);
// The status reply's fields (already in `info`) as the program keeps them: the unit letter is
// upper case, and the selection loses what the model cannot deliver (derived quantities of a
// firmware before 2.0, the model's dropped channels).
void acceptStatus(LoggerInfo &info);
// The record store holds at most kMaxRecords values: the download counts against that many.
void limitLoggedPoints(LoggerInfo &info);
// Channel names, mask, selection and count of info.DeviceType, then the feature names. A model
// that keeps its selection in real time keeps it when `realTimeStart` (start mode 2 chosen).
void getDeviceAttributes(LoggerInfo &info, bool realTimeStart);
// FeatureName and FeatureCount from the derived quantities DataSelection selects.
void getFeatureNames(LoggerInfo &info);

// Feature (derived quantity) bits of DataSelection and their catalogue keys, in bit order.
inline constexpr int kFeatureBits[4] = {0x10, 0x20, 0x40, 0x80};
inline constexpr const char *kFeatureKeys[4] = {"Feature-1", "Feature-2", "Feature-3", "Feature-4"};

// Variant of a unit-dependent text for a UnitSystem character.
enum class UnitVariant { Plain, Metric, Imperial };
constexpr UnitVariant unitVariant(char unit) {
    return unit == 'I' || unit == 'F'   ? UnitVariant::Imperial
           : unit == 'M' || unit == 'C' ? UnitVariant::Metric
                                        : UnitVariant::Plain;
}

// Catalogue text of sensor n in a variant ("Sensor-n", "Sensor-n-M", "Sensor-n-I").
const char *sensorText(int sensor, UnitVariant variant);

// Headings updateUnit gives data table columns 4, 5 and 6 (null: the column keeps its own).
void unitHeadings(int deviceType, char unit, const char *headings[3]);

// The fixed text of channels a model lacks.
inline constexpr const char *kNoChannelName = "---";

// Unit qualifier of an air velocity channel, chosen by DataSelection & 0x3F00: the
// Feature-6 .. Feature-11 text, or null when that field holds none or several of the codes.
const char *airVelocityQualifier(int dataSelection);
