// How a model is shown: the monitor panel's channel groups and axis names, and the curves of
// the main graph.
#pragma once

#include <cstdint>

// How the graph's Y axes are named.
enum class MonitorAxes : uint8_t {
    Single,          // left: temperature; right: none
    TempHum,         // left: temperature; right: humidity
    SplitCh3,        // left: temperature | humidity; right: channel 3
    Counter,         // left: the unit of channel 1's sensor; right: temperature/humidity
    CounterOnly,     // left: the unit of channel 1's sensor; right: none
    Climate7,        // left: CO2/pressure with kPa; right: UV/temperature/humidity
    Climate10,       // left: CO2/pressure; right: UV/temperature/humidity
    TwoChannels,     // left: channel 1; right: channel 2
    OneAndPair,      // left: channel 1; right: channels 2/3
    FourOnLeft,      // left: channels 1/2/3/5; right: channel 4
    Gas20,           // left: channels 1/3; right: channel 2
    TwoAndTwo,       // left: temperature / humidity; right: channels 3 / 4
    TwoAndThree,     // left: temperature / humidity; right: channels 3 / 4 , 5
    SplitQualified,  // left: channel 1 | channel 2; right: channel 3 with its unit qualifier
};

// How the value displays are labelled and which selection bits enable which group.
enum class MonitorLabels : uint8_t {
    Channels,   // groups 1 to 5: the channel names
    One,        // group 1: temperature
    TempHum,    // temperature, humidity, four derived quantities (firmware 2.0 on)
    External8,  // temperature, humidity, external temperature, three derived quantities
    Twin9,      // two temperatures numbered 1 and 2
    Dust,       // each group only while its quantity is selected
    Air21,      // air velocity with its unit qualifier
    Heat23,     // temperature, humidity, dew point, wet bulb, heat index
    Probe28,    // probe temperature, temperature
};

struct MonitorLayout {
    char groups[7];  // groups 1 .. 6: 'S' shown, 'D' dimmed, 'H' hidden
    MonitorAxes axes;
    MonitorLabels labels;
    int8_t rightDecimals;  // -1: unchanged
    int8_t leftDecimals;   // -1: unchanged
};

// Which series colour the graph's right axis takes.
inline constexpr int8_t kRightColourUnchanged = 0;
inline constexpr int8_t kRightColourIfCh3Selected = -1;  // series 3 when channel 3 is selected
inline constexpr int8_t kRightColourByChannelMask = -2;  // series 3, else 2, by the channel mask

// How the main graph of one model is composed.
struct ChartComposition {
    uint8_t left[4];     // left-axis series in drawing order, 0 ends
    uint8_t right[4];    // right-axis series, 0 ends
    int gate;            // selection bits that call for the right axis
    int8_t rightColour;  // series 1 .. 6, or one of the kRightColour rules
    uint8_t derived[4];  // series of derived quantity 1..4 (left axis), 0 none
    bool featureRight;   // the one derived quantity (series 4) goes on the right axis
    bool secondCopy;     // series 1 drawn again against the top axis (no right-axis data)
    // Label texts around the channel name of left-axis curves 1 and 3.
    const char *series1Suffix = "";
    const char *series3Prefix = "";

    // True when the graph shows derived quantities at all.
    constexpr bool drawsDerived() const {
        return featureRight || derived[0] || derived[1] || derived[2] || derived[3];
    }
};
