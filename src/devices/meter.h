// The logger models: identification from the identify reply and the per-model profile.
//
// Every model is a DeviceType from 1 to 38, the index of all per-model tables. The model
// table below holds one row per model: its code, the channels it has and the sensor names
// of those channels, the unit-dependent temperature headings of the data table and the
// titles of the data table's channel columns.
#pragma once

#include <cstdint>

inline constexpr int kModelCount = 38;
inline constexpr int kUnknownModel = 11;  // what an unrecognised model code is taken for

// Title of one channel column of the data table.
struct ColumnHeading {
    enum Kind : uint8_t {
        None,       // the column is not labelled for this model
        Catalogue,  // catalogue text of key, followed by suffix
        WindowKey,  // key of the table window's own section of the language file
    };
    Kind kind = None;
    const char *key = "";
    const char *suffix = "";
    int8_t precision = -1;  // digits after the decimal point; -1 leaves the column's own
};

struct ModelRow {
    const char *code;  // model code of the identify reply
    int32_t mask;      // ChannelMask: bit 0x01 << k for each channel k+1 the model has
    int32_t count;     // ChannelCount
    int8_t sensor[5];  // sensor number of channels 1..5 ("Sensor-N"); 0: no channel
    // updateUnit: sensor number whose unit text heads data table columns 4, 5, 6; 0 leaves
    // the column's heading.
    int8_t unitHeading[3];
    ColumnHeading column[5];  // titles of data table columns 4 .. 8
};

namespace model_detail {
using H = ColumnHeading;
inline constexpr H N{};  // not labelled
constexpr H C(const char *key, int8_t precision = -1) {
    return H{H::Catalogue, key, "", precision};
}
constexpr H CS(const char *key, const char *suffix) { return H{H::Catalogue, key, suffix, -1}; }
constexpr H W(const char *key) { return H{H::WindowKey, key, "", -1}; }

// Row k-1 is DeviceType k.
inline constexpr ModelRow kModelTable[kModelCount] = {
    // clang-format off
    // code       mask  n  sensors of channels 1..5  headings 4,5,6  columns 4 .. 8
    {"KT101",    0x01, 1, {1, 0, 0, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), N, N, N}},
    {"KT102",    0x03, 2, {1, 2, 0, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), N, N, N}},
    {"KT103",    0x03, 2, {1, 2, 0, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), N, N, N}},
    {"KT104",    0x07, 3, {1, 2, 3, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-3", 0), N, N}},
    {"KT1050",   0x07, 3, {8, 1, 2, 0, 0},     {0, 1, 0},  {C("Sensor-8"), C("Sensor-1"), C("Sensor-2"), N, N}},
    {"KT1060",   0x01, 1, {8, 0, 0, 0, 0},     {0, 0, 0},  {C("Sensor-8"), C("Sensor-1"), C("Sensor-2"), N, N}},
    {"KT107",    0x1F, 5, {3, 5, 1, 2, 7},     {0, 0, 1},  {C("Sensor-3", 2), C("Sensor-5"), C("Sensor-1"), C("Sensor-2"), C("Sensor-7")}},
    {"KT108",    0x07, 3, {1, 2, 1, 0, 0},     {1, 0, 1},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-1"), N, N}},
    {"KT109",    0x03, 2, {1, 1, 0, 0, 0},     {1, 1, 0},  {CS("Sensor-1", "1"), CS("Sensor-1", "2"), N, N, N}},
    {"KT110",    0x1F, 5, {3, 5, 1, 2, 7},     {0, 0, 1},  {C("Sensor-3", 2), C("Sensor-5"), C("Sensor-1"), C("Sensor-2"), C("Sensor-7")}},
    {"KT111",    0x03, 2, {1, 6, 0, 0, 0},     {1, 0, 0},  {W("Col4"), W("Col5"), W("Col6"), N, N}},
    {"KT112",    0x07, 3, {1, 2, 10, 0, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-10", 0), N, N}},
    {"KT1130",   0x07, 3, {1, 1, 2, 0, 0},     {1, 1, 0},  {C("Sensor-1"), C("Sensor-1"), C("Sensor-2"), N, N}},
    {"KT114",    0x03, 2, {1, 2, 0, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), N, N, N}},
    {"KT1150",   0x07, 3, {9, 1, 2, 0, 0},     {0, 1, 0},  {C("Sensor-9"), C("Sensor-1"), C("Sensor-2"), N, N}},
    {"KT1160",   0x01, 1, {9, 0, 0, 0, 0},     {0, 0, 0},  {C("Sensor-9"), C("Sensor-1"), C("Sensor-2"), N, N}},
    {"KT117",    0x07, 3, {1, 2, 11, 0, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-11-M", 2), N, N}},
    {"KT118",    0x0F, 4, {1, 2, 3, 7, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-7"), N}},
    {"KT119",    0x1F, 5, {1, 2, 3, 10, 7},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-10", 2), C("Sensor-7")}},
    {"KT120F",   0x07, 3, {3, 10, 7, 0, 0},    {0, 0, 0},  {C("Sensor-3"), C("Sensor-10", 2), C("Sensor-7"), N, N}},
    {"KT121",    0x07, 3, {1, 2, 12, 0, 0},    {1, 0, 0},  {W("Col4"), W("Col5"), W("Col6"), N, N}},
    {"KT122X",   0x07, 3, {1, 2, 3, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-3", 0), N, N}},
    {"KT114H",   0x03, 2, {1, 2, 0, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), N, N, N}},
    {"KT124",    0x07, 3, {1, 2, 5, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-5", 1), N, N}},
    {"KT125",    0x07, 3, {1, 2, 10, 0, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-10", 0), N, N}},
    {"KT126",    0x07, 3, {1, 2, 11, 0, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-11-M", 2), N, N}},
    {"KT125GT",  0x07, 3, {1, 2, 10, 0, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-10", 2), N, N}},
    {"KT1280",   0x03, 2, {13, 1, 0, 0, 0},    {13, 1, 0}, {C("Sensor-13"), C("Sensor-1"), N, N, N}},
    {"KT1290",   0x07, 3, {13, 1, 2, 0, 0},    {13, 1, 0}, {C("Sensor-13"), C("Sensor-1"), C("Sensor-2"), N, N}},
    {"KT130",    0x0F, 4, {1, 2, 3, 6, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-6"), N}},
    {"KT1310",   0x03, 2, {1, 1, 0, 0, 0},     {1, 1, 0},  {C("Sensor-1"), C("Sensor-1"), N, N, N}},
    {"KT132",    0x1F, 5, {1, 2, 3, 11, 14},   {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-11", 2), C("Sensor-14", 1)}},
    {"KT133",    0x07, 3, {1, 2, 14, 0, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-14", 1), N, N}},
    {"KT134pP",  0x0F, 4, {1, 2, 14, 15, 0},   {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-14"), C("Sensor-15"), N}},
    {"KT134VpP", 0x1F, 5, {1, 2, 10, 14, 15},  {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-10"), C("Sensor-14"), C("Sensor-15")}},
    {"KT136",    0x07, 3, {1, 2, 16, 0, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-16", 2), N, N}},
    {"KT137",    0x07, 3, {1, 2, 6, 0, 0},     {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-6", 0), N, N}},
    {"KT134DH",  0x0F, 4, {1, 2, 3, 11, 0},    {1, 0, 0},  {C("Sensor-1"), C("Sensor-2"), C("Sensor-3"), C("Sensor-11"), N}},
};

// Any DeviceType outside 1 .. 38: a two-channel temperature/humidity profile.
inline constexpr ModelRow kFallbackRow =
    {"",         0x03, 2, {1, 2, 0, 0, 0},     {0, 0, 0},  {W("Col4"), W("Col5"), W("Col6"), N, N}};
// clang-format on
}  // namespace model_detail

inline constexpr const auto &kModels = model_detail::kModelTable;
inline constexpr const ModelRow &kFallbackModel = model_detail::kFallbackRow;

// The row of a DeviceType (the fallback row outside 1 .. 38).
constexpr const ModelRow &modelRow(int deviceType) {
    return deviceType >= 1 && deviceType <= kModelCount ? kModels[deviceType - 1] : kFallbackModel;
}

// True when the received text and the table code agree in their first six positions, the
// terminating NUL counting as a character. Never reads past the end of either text.
bool lookupDevice(const char *received, const char *code);

// DeviceType of a model code: the first row of the table that lookupDevice accepts, else 11.
int deviceTypeOf(const char *modelCode);

// FirmwareVersion of a version text: "V" followed by a decimal number gives that number
// (no number: 0.0); a text not beginning with 'V' gives 1.0.
float firmwareVersionOf(const char *versionText);

// Sets DeviceType from the received model code.
void getDeviceIDName(const char *modelCode);
// getDeviceIDName, getDeviceAttributes, then FirmwareVersion from AppState.VersionText.
// Returns DeviceType.
int chkDeviceMode(const char *modelCode);
// The identify reply named a model: chkDeviceMode on AppState.ModelCode, then the monitor is
// laid out for it.
void updateDeviceName();
// Channel names, mask, selection and count of the current DeviceType, then the feature names
// and the series placement.
void getDeviceAttributes();
// FeatureName and FeatureCount from the derived quantities DataSelection selects.
void getFeatureNames();

// Feature (derived quantity) bits of DataSelection and their catalogue keys, in bit order.
inline constexpr int kFeatureBits[4] = {0x10, 0x20, 0x40, 0x80};
inline constexpr const char *kFeatureKeys[4] = {"Feature-1", "Feature-2", "Feature-3", "Feature-4"};
// The models whose loggers compute derived climate quantities.
constexpr bool hasFeatures(int deviceType) {
    return deviceType == 2 || deviceType == 3 || deviceType == 8 || deviceType == 23;
}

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

// Unit qualifier of DeviceType 21's air velocity, chosen by DataSelection & 0x3F00: the
// Feature-6 .. Feature-11 text, or null when that field holds none or several of the codes.
const char *airVelocityQualifier(int dataSelection);
