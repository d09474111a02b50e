// The data file reader driven from a byte string, for the libFuzzer harness and the corpus
// replay in the unit tests.
//
// The bytes are the whole file. Before reading, the record store holds a record set of five
// records (DeviceType 14, selection 0xF3) and the date order is the input's length modulo 3.
// Afterwards either the file was no data file and that record set is untouched, or the store
// holds the file's records within its capacities.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Vrx.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

namespace datafile_read {

struct Outcome {
    int result = DataFileOk;
    int records = 0;
    std::string problem;  // empty when every invariant held
};

inline constexpr int kOldRecords = 5;

inline double *series(int n) {
    RecordStoreT &rs = AppState.RecordStore;
    double *s[6] = {rs.Series1, rs.Series2, rs.Series3, rs.Series4, rs.Series5, rs.Series6};
    return s[n - 1];
}

// Runs one input. `block` is the record memory (kSampleBufferBytes), reused between runs.
inline Outcome run(const uint8_t *data, std::size_t size, std::vector<unsigned char> &block) {
    Outcome out;
    block.assign(kSampleBufferBytes, 0);
    AppState = AppStateRecord{};
    AppState.SampleBuffer = block.data();
    placeRecordSeries();
    AppState.DeviceType = 14;
    getDeviceAttributes();
    AppState.DataSelection = 0xF3;
    clearLoggedData();
    for (int r = 0; r < kOldRecords; ++r) {
        AppState.RecordStore.TimeCodes[r] = 1000u + 60u * static_cast<uint32_t>(r);
        for (int n = 1; n <= 6; ++n) series(n)[r] = 100.0 * n + r;
    }
    AppState.RecordStore.RecordCount = kOldRecords;
    AppState.RecordStore.ValueCount = 2 * kOldRecords;
    AppState.RangeEnd = kOldRecords;
    std::snprintf(AppState.LoggerIdentifier, sizeof AppState.LoggerIdentifier, "%s", "OLD");
    GeneralSettings.DateOrder = static_cast<int>(size % 3);
    const RecordStoreT placed = AppState.RecordStore;

    std::FILE *file = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "rb")
                               : std::fopen("/dev/null", "rb");
    if (!file) {
        out.problem = "cannot open the input";
        return out;
    }
    out.result = readDataFileStream(file, "fuzz.csv");
    std::fclose(file);

    const AppStateRecord &s = AppState;
    const RecordStoreT &rs = s.RecordStore;
    out.records = rs.RecordCount;
    auto fail = [&](const char *what) {
        if (out.problem.empty()) out.problem = what;
    };
    if (rs.TimeCodes != placed.TimeCodes || rs.Series1 != placed.Series1 ||
        rs.Series6 != placed.Series6)
        fail("series moved");
    if (!std::memchr(s.LoggerIdentifier, '\0', sizeof s.LoggerIdentifier))
        fail("identifier not terminated");
    if (out.result == DataFileNotDataFile) {
        if (s.DeviceType != 14 || s.DataSelection != 0xF3 || rs.RecordCount != kOldRecords ||
            rs.ValueCount != 2 * kOldRecords || std::strcmp(s.LoggerIdentifier, "OLD") != 0)
            fail("a file that is no data file changed the record set");
        for (int r = 0; r < kOldRecords; ++r)
            for (int n = 1; n <= 6; ++n)
                if (series(n)[r] != 100.0 * n + r) fail("old records changed");
        return out;
    }
    if (out.result != DataFileOk) {
        fail("unexpected result");
        return out;
    }
    const int capacity = dataFileRecordCapacity();
    if (rs.RecordCount < 0 || rs.RecordCount > capacity) fail("record count beyond the store");
    if (rs.ValueCount < 0 || rs.ValueCount > 5 * rs.RecordCount) fail("value count out of range");
    if (s.RangeFirst != 0 || s.RangeEnd != rs.RecordCount || s.RangeChosen)
        fail("range is not the whole record set");
    if (s.LoggerIdentifier[0] != '\0') fail("identifier not emptied");
    if (rs.RecordCount < 2 && s.SampleInterval != 0) fail("interval without two records");
    for (int r = 0; r < rs.RecordCount; ++r)
        for (int n = 1; n <= 6; ++n)
            if ((n <= 2 || r < kMaxRecordsHalf) && !std::isfinite(series(n)[r]))
                fail("value not finite");
    return out;
}

}  // namespace datafile_read
