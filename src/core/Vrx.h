// Shared application state: the one record every subsystem reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>

// Capacities of the record memory.
inline constexpr int kMaxRecords = 32400;      // time codes, Series1, Series2
inline constexpr int kMaxRecordsHalf = 16200;  // Series3 ... Series6
inline constexpr std::size_t kSampleBufferBytes =
    kMaxRecords * 4 + 2 * kMaxRecords * 8 + 4 * kMaxRecordsHalf * 8;  // 1,166,400
static_assert(kSampleBufferBytes == 1166400);

inline constexpr double kNoValue = -49.0;  // the program's no-value code

// LinkFlags bits.
enum : uint8_t {
    Identified = 0x01,
    StatusKnown = 0x02,
    DownloadUnsaved = 0x04,
    RealTimeUnsaved = 0x08,
    ClockLive = 0x10,
    RealTimeActive = 0x20,
};

struct PendingCommandSet {
    bool PendingDownload = false;    // D
    bool PendingStop = false;        // Q
    bool PendingIdentifier = false;  // J
    bool PendingClock = false;       // C
    bool PendingSetup = false;       // S
    uint8_t PendingAlarmCount = 0;   // A, once per count
};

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

struct AppStateRecord {
    // Panel handles (negative: load failed; kept after discard).
    int MainWindow = 0;
    int MainMenuBar = 0;
    int TableWindow = 0;
    int CutWindow = 0;
    int CommSetWindow = 0;
    int LoggerSetWindow = 0;
    int TabPage1 = 0;
    int TabPage2 = 0;
    int TabPage3 = 0;
    int YAxisWindow = 0;

    // Device and channels.
    int8_t DeviceType = 2;
    char ModelCode[23] = {};         // 22 characters
    char LoggerIdentifier[24] = {};  // 23 characters
    char VersionText[9] = {};        // 8 characters
    float FirmwareVersion = 0.0f;
    int32_t ChannelMask = 3;
    int32_t DataSelection = 3;
    int32_t ChannelCount = 2;
    const char *ChannelName[6] = {};
    const char *ChannelNameMetric[6] = {};
    const char *ChannelNameImperial[6] = {};
    const char *FeatureName[4] = {};
    uint8_t FeatureCount = 0;

    // Units ('M'/'C' metric, 'I'/'F' imperial).
    char LoggerUnit = 'M';
    char RequestedUnit = 'M';

    // Link.
    int32_t PortNumber = 1;
    int32_t BaudRate = 38400;
    int32_t Parity = 0;
    int32_t DataBits = 8;
    int32_t StopBits = 1;
    bool PortReady = false;
    uint8_t LinkFlags = 0;
    PendingCommandSet PendingCommands;
    char ReceiveLine[128] = {};
    uint8_t TickCounter = 0;
    int LastKeyword = 0;

    // The logger's status.
    int32_t LoggedPoints = 0;
    int32_t SampleInterval = 0;
    uint32_t StartTimeCode = 0;

    // Values of the next commands to the logger.
    int32_t LoggedChannels = 1;  // channels a schedule logs (the settings dialog)
    int32_t SetupPoints = 3;
    int32_t SetupInterval = 2;
    uint8_t StartModeChoice = 0;
    int32_t SetupStart = 0;
    int32_t SetupSelection = 0;
    int32_t SetupKiloPoints = 0;
    int32_t AlarmEnable = 0;
    int32_t AlarmLimit1 = 0;
    int32_t AlarmLimit2 = 0;
    int32_t AlarmLimit3 = 0;
    int32_t AlarmLimit4 = 0;
    char ClockDateText[12] = {};  // 11 characters
    char ClockTimeText[12] = {};  // 11 characters
    char NewIdentifier[21] = {};  // 20 characters
    uint8_t SleepSelection = 0;
    uint32_t WorkTimeCode = 0;

    // Presentation and records.
    int32_t SeriesColour[6] = {};  // colours of series 1..6
    bool TableWindowOpen = false;
    RecordStoreT RecordStore;
    unsigned char *SampleBuffer = nullptr;  // kSampleBufferBytes, allocated at start-up
    int32_t RawChannelValues[5] = {};
    double CurrentValues[6] = {};

    // Time-range selection of the record set (first record, end, range chosen).
    int32_t RangeFirst = 0;
    int32_t RangeEnd = 0;
    bool RangeChosen = false;

    // The record the main graph's cursor was last read at (cursor readout).
    int32_t CursorIndex = 0;
};

extern AppStateRecord AppState;

// The state start-up leaves once the settings are read and the port is opened: no command
// pending, the default schedule (3 points every 2 s), the unit the settings name, the record
// memory placed (one block for the life of the program) and the default model (type 2, series 1
// and 2). False when the record memory cannot be had.
bool initProgramState();
