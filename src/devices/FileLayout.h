// A model's data file: the columns the writer puts in it and where the reader stores its values.
#pragma once

#include <cstdint>

// Where a column title comes from.
struct DataFileTitle {
    const char *key;  // catalogue key, or null for a channel name
    int8_t channel;   // 1 .. 3: the model profile's name of that channel (key null)

    friend constexpr bool operator==(const DataFileTitle &, const DataFileTitle &) = default;
};

struct DataFileLayout {
    // First line up to the model's last title, without the line break. Formats holding
    // "%x %x" take DeviceType and DataSelection; the others DeviceType alone. The date, time
    // and title texts follow in that order.
    const char *header;
    DataFileTitle titles[5];
    // Row up to the last value: row number, date text, time text, then one double per value.
    const char *row;
    int8_t values;      // series 1 .. values are written, in order
    int8_t featureSet;  // derived quantities after the values: 0 none, 1 .. 4
    bool chosenRange;   // rows of the chosen range (else every record)
    int8_t infoSet;     // information texts of rows 1 .. 5: 1, 2 or 3

    friend constexpr bool operator==(const DataFileLayout &, const DataFileLayout &) = default;
};

// How the reader stores the values of a row. Values 1 .. channels go to series 1 .. channels
// when the model has that channel (value 1 always when firstAlways); then each derived
// quantity whose bit is selected takes the next value not yet taken.
struct StoredDerived {
    int bit;
    int8_t series;
};
struct SeriesStorage {
    int8_t channels;
    bool firstAlways;
    StoredDerived derived[4];
};
