// The profile of one logger model: every fact the program knows about it, from its code and
// channels to its data file, its conversion and how it is shown. The rows are in
// devices/ModelTable.h; other modules ask modelProfile(DeviceType) for them by name.
#pragma once

#include <cstdint>

#include "devices/Conversion.h"
#include "devices/FileLayout.h"
#include "devices/ScreenLayout.h"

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

struct ModelProfile {
    // Identification and channels.
    const char *code;  // model code of the identify reply
    int32_t mask;      // ChannelMask: bit 0x01 << k for each channel k+1 the model has
    int32_t count;     // ChannelCount
    int8_t sensor[5];  // sensor number of channels 1..5 ("Sensor-N"); 0: no channel
    // updateUnit: sensor number whose unit text heads data table columns 4, 5, 6; 0 leaves
    // the column's heading.
    int8_t unitHeading[3];
    ColumnHeading column[5];  // titles of data table columns 4 .. 8

    ConversionRow conversion;   // raw readings to values (record store)
    SeriesStorage storage;      // values of a data file row to series (reader)
    DataFileLayout fileLayout;  // columns of a data file (writer)
    MonitorLayout monitor;      // channel groups and axis names of the monitor panel
    ChartComposition chart;     // curves of the main graph

    // The logger computes derived climate quantities (selection bits 0x10 .. 0x80).
    bool derivedQuantities = false;
    // Loggers before firmware 2.0 compute none of them: the status update drops their bits.
    bool derivedNeedFirmware2 = false;
    // Selection bits of derived quantities the status update always drops.
    int scheduleDropsSelection = 0;
    // A running real-time start leaves the channel mask and data selection alone.
    bool keepsSelectionInRealTime = false;
    // Channel 3 measures air velocity in the unit DataSelection & 0x3F00 chooses.
    bool airVelocity = false;
    // Series 5 holds the channel's value / 1000; data files carry the value itself.
    bool series5Thousandths = false;
    // The Setup Logger menu item is dimmed; the logger settings button still opens the dialog
    // (and "vrx setup" programs the logger as that dialog does).
    bool setupMenuDimmed = false;
    // Channels the schedule line lists (4 or 5); 0 lists none: "(,,,) ".
    int8_t scheduleChannels = 4;
    // Points the logger can be set up for, all logged channels together (the logger settings'
    // points field and its maximum).
    int32_t pointsMaximum = 32000;
};
