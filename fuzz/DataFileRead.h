// The data file reader driven from a byte string, for the libFuzzer harness and the corpus
// replay in the unit tests.
//
// The bytes are the whole file, read into a record set of the caller's. Before reading, the set
// holds five records (DeviceType 14, selection 0xF3, identifier "OLD") and the date order is the
// input's length modulo 3. Afterwards either the file was no data file and that record set is
// untouched, or the set holds the file's records within its capacities.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordSet.h"

namespace datafile_read {

struct Outcome {
    int result = DataFileOk;
    int records = 0;
    std::string problem;  // empty when every invariant held
};

inline constexpr int kOldRecords = 5;

// Runs one input. `set` is the record memory, reused between runs: it is emptied first.
inline Outcome run(const uint8_t *data, std::size_t size, RecordSet &set) {
    Outcome out;
    RecordStoreT &rs = set.RecordStore;
    if (!set.placed()) {
        out.problem = "no record memory";
        return out;
    }
    for (int n = 1; n <= 6; ++n) std::fill_n(rs.series(n), RecordStoreT::capacity(n), 0.0);
    set.clear();
    set.logger = LoggerInfo{};
    set.logger.DeviceType = 14;
    getDeviceAttributes(set.logger, false);
    set.logger.DataSelection = 0xF3;
    set.source = RecordSource::None;
    set.origin.clear();
    for (int r = 0; r < kOldRecords; ++r) {
        rs.TimeCodes[r] = 1000u + 60u * static_cast<uint32_t>(r);
        for (int n = 1; n <= 6; ++n) rs.series(n)[r] = 100.0 * n + r;
    }
    rs.RecordCount = kOldRecords;
    rs.ValueCount = 2 * kOldRecords;
    set.resetRange();
    std::snprintf(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier, "%s", "OLD");
    GeneralSettings.DateOrder = static_cast<int>(size % 3);
    const RecordStoreT placed = rs;

    std::FILE *file = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "rb")
                               : std::fopen("/dev/null", "rb");
    if (!file) {
        out.problem = "cannot open the input";
        return out;
    }
    out.result = readDataFileStream(set, file, "fuzz.csv");
    std::fclose(file);

    const LoggerInfo &s = set.logger;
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
                if (rs.series(n)[r] != 100.0 * n + r) fail("old records changed");
        return out;
    }
    // Rows whose dates fit no date order are read all the same (their times are 0).
    if (out.result != DataFileOk && out.result != DataFileBadDates) {
        fail("unexpected result");
        return out;
    }
    const int capacity = dataFileRecordCapacity(s);
    if (rs.RecordCount < 0 || rs.RecordCount > capacity) fail("record count beyond the store");
    if (rs.ValueCount < 0 || rs.ValueCount > 5 * rs.RecordCount) fail("value count out of range");
    if (set.RangeFirst != 0 || set.RangeEnd != rs.RecordCount || set.RangeChosen)
        fail("range is not the whole record set");
    if (s.LoggerIdentifier[0] != '\0') fail("identifier not emptied");
    if (rs.RecordCount < 2 && s.SampleInterval != 0) fail("interval without two records");
    for (int r = 0; r < rs.RecordCount; ++r)
        for (int n = 1; n <= 6; ++n)
            if ((n <= 2 || r < kMaxRecordsHalf) && !std::isfinite(rs.series(n)[r]))
                fail("value not finite");
    return out;
}

}  // namespace datafile_read
