// The record set: the records in memory (time codes and six series in one block) with the
// identity of the logger they come from, where they came from, the time range chosen of them and
// the one rule that decides a download is complete. Several can live at once, one per logger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "devices/LoggerInfo.h"
#include "measure/Features.h"

// Capacities of the record memory.
inline constexpr int kMaxRecords = 32400;      // time codes, Series1, Series2
inline constexpr int kMaxRecordsHalf = 16200;  // Series3 ... Series6
inline constexpr std::size_t kSampleBufferBytes =
    kMaxRecords * 4 + 2 * kMaxRecords * 8 + 4 * kMaxRecordsHalf * 8;  // 1,166,400
static_assert(kSampleBufferBytes == 1166400);

inline constexpr double kNoValue = -49.0;  // the program's no-value code

// The record set. TimeCodes and the six series point into the SampleBuffer.
struct RecordStoreT {
    uint32_t *TimeCodes = nullptr;  // kMaxRecords
    double *Series1 = nullptr;      // kMaxRecords
    double *Series2 = nullptr;      // kMaxRecords
    double *Series3 = nullptr;      // kMaxRecordsHalf
    double *Series4 = nullptr;      // kMaxRecordsHalf
    double *Series5 = nullptr;      // kMaxRecordsHalf
    double *Series6 = nullptr;      // kMaxRecordsHalf
    int32_t RecordCount = 0;
    int32_t ValueCount = 0;

    // Records series k has room for: 32,400 in series 1 and 2, 16,200 in series 3 to 6. Series
    // 0 stands for the time codes (32,400), so that the capacity of a record set that fills
    // series 1 .. n is capacity(n) for any n from 0 to 6.
    static constexpr int capacity(int k) { return k <= 2 ? kMaxRecords : kMaxRecordsHalf; }

    // Series k (1 .. 6); null for any other k and while the series are not placed.
    double *series(int k) {
        double *const all[6] = {Series1, Series2, Series3, Series4, Series5, Series6};
        return k >= 1 && k <= 6 ? all[k - 1] : nullptr;
    }
    const double *series(int k) const { return const_cast<RecordStoreT *>(this)->series(k); }

    // Record i of series k, or null when series k has no room for record i.
    double *at(int k, int i) {
        double *s = series(k);
        return s && i >= 0 && i < capacity(k) ? s + i : nullptr;
    }
    // Time code of record i, or null when the time codes have no room for it.
    uint32_t *timeCodeAt(int i) {
        return TimeCodes && i >= 0 && i < capacity(0) ? TimeCodes + i : nullptr;
    }

    // True when the time codes and all six series are placed.
    bool placed() const {
        for (int k = 1; k <= 6; ++k)
            if (!series(k)) return false;
        return TimeCodes != nullptr;
    }

    // Records of the set that series 1 .. highestSeries all hold: the record count, within 0
    // and capacity(highestSeries).
    int recordsIn(int highestSeries) const {
        const int cap = capacity(highestSeries);
        return RecordCount < 0 ? 0 : RecordCount > cap ? cap : RecordCount;
    }

    // True when one more record that fills series 1 .. highestSeries has room.
    bool hasRoomFor(int highestSeries) const { return RecordCount < capacity(highestSeries); }
    // Appends a record that fills series 1 .. highestSeries: values[k - 1] goes to series k
    // wherever that series has room for it (the other series of the record are written too,
    // where they have room). Without room for the record nothing is written: returns false.
    bool append(const double (&values)[6], int highestSeries) {
        if (!hasRoomFor(highestSeries)) return false;
        for (int k = 1; k <= 6; ++k)
            if (double *slot = at(k, RecordCount)) *slot = values[k - 1];
        ++RecordCount;
        return true;
    }
};

// Where the records of a set came from.
enum class RecordSource : uint8_t { None, Download, RealTime, DataFile };

class RecordSet {
public:
    // The record memory is one block for the life of the set; placed() is false when it could
    // not be had.
    RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    bool placed() const { return RecordStore.placed(); }

    // Empties the set: time codes and Series1 zeroed, no records, no values, nothing refused.
    void clear();

    // The one rule that decides a download is complete: every value the logger announced has
    // arrived (an announcement of none is complete at once).
    bool complete(int32_t announcedValues) const {
        return RecordStore.ValueCount >= announcedValues;
    }

    // The whole set counts as the time range (no range chosen).
    void resetRange() {
        RangeFirst = 0;
        RangeEnd = RecordStore.RecordCount;
        RangeChosen = false;
    }

    RecordStoreT RecordStore;
    // Whose records these are: the logger's model, identifier, unit, interval, selection and
    // first time as they were when the records were taken (or as the data file names them).
    LoggerInfo logger;
    RecordSource source = RecordSource::None;
    std::string origin;  // a data file's path
    // The records are now `who`'s, from `from` (`where`: a data file's path, else empty). Every
    // change of a record set's identity goes through here.
    void identify(const LoggerInfo &who, RecordSource from, std::string where = {}) {
        logger = who;
        source = from;
        origin = std::move(where);
    }

    // Time-range selection (first record, end, range chosen).
    int32_t RangeFirst = 0;
    int32_t RangeEnd = 0;
    bool RangeChosen = false;

    // Records refused since the set was last cleared (beyond the announced values).
    int RefusedRecords = 0;
    // The climate maths' inputs of the last record converted and the wet-bulb search, which
    // starts each time where the previous one ended.
    ClimateInputs climate;
    WetBulbSearch wetBulbSearch;

private:
    std::unique_ptr<unsigned char[]> block_;
};
