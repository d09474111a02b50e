// What a logger says about itself (the identify and status replies) and what the program derives
// from its model: the channel and feature names, the channel mask. One value per logger; a record
// set keeps a copy as the identity of its records.
#pragma once

#include <cstdint>

struct LoggerInfo {
    // Identify reply and the model it names.
    int8_t DeviceType = 2;
    char ModelCode[23] = {};         // 22 characters
    char LoggerIdentifier[24] = {};  // 23 characters
    char VersionText[9] = {};        // 8 characters
    float FirmwareVersion = 0.0f;

    // Channels of the model and what the logger logs of them.
    int32_t ChannelMask = 3;
    int32_t DataSelection = 3;
    int32_t ChannelCount = 2;
    const char *ChannelName[6] = {};
    const char *ChannelNameMetric[6] = {};
    const char *ChannelNameImperial[6] = {};
    const char *FeatureName[4] = {};
    uint8_t FeatureCount = 0;

    // Unit system ('M'/'C' metric, 'I'/'F' imperial).
    char LoggerUnit = 'M';

    // Status reply: the values logged (as announced, and as the record memory takes them), the
    // sample interval in seconds and the time code of the first record.
    int32_t AnnouncedPoints = 0;
    int32_t LoggedPoints = 0;
    int32_t SampleInterval = 0;
    uint32_t StartTimeCode = 0;
};

constexpr bool imperialUnit(char unit) { return unit == 'I' || unit == 'F'; }
