// Writes an archive of schema version 2 as the program of that version archives: one logger
// downloaded on a German PC and again (overlapping) on an English one, an air velocity logger
// likewise, and a logger archived in English only.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/Archive.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"

namespace {

void language(const std::string &dir) {
    localInit();
    readGeneralSettings(dir);
    loadTextCatalogue(dir);
}

void fill(RecordSet &set, int type, int selection, const char *id, int first, int count) {
    set.clear();
    set.logger.DeviceType = static_cast<int8_t>(type);
    getDeviceAttributes(set.logger, false);
    set.logger.DataSelection = selection;
    getFeatureNames(set.logger);
    std::snprintf(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier, "%s", id);
    std::snprintf(set.logger.ModelCode, sizeof set.logger.ModelCode, "%s", modelProfile(type).code);
    set.logger.SampleInterval = 60;
    set.logger.LoggerUnit = 'M';
    set.source = RecordSource::Download;
    RecordStoreT &rs = set.RecordStore;
    const uint32_t start = 447501600u;  // 2024-03-07 10:00:00
    for (int i = 0; i < count; ++i) {
        const int r = first + i;
        rs.TimeCodes[i] = start + static_cast<uint32_t>(60 * r);
        for (int k = 1; k <= 4; ++k)
            if (double *v = rs.at(k, i)) *v = 10.0 * k + r / 10.0;
    }
    rs.RecordCount = count;
    rs.ValueCount = count * 3;
    set.resetRange();
}

void add(archive::Archive &db, const RecordSet &set, const char *host, long at) {
    archive::Provenance p;
    p.programVersion = "2.0";
    p.host = host;
    p.archivedAt = at;
    archive::AddResult r;
    if (!db.add(set, p, r)) {
        std::fprintf(stderr, "%s\n", db.error().c_str());
        std::exit(1);
    }
    std::printf("%s\n", r.text().c_str());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) return 2;  // GERMAN-DIR ENGLISH-DIR OUT.db
    archive::Archive db;
    if (!db.open(argv[3])) return 1;
    RecordSet set;
    language(argv[1]);
    fill(set, 2, 0x13, "FRIDGE-3", 0, 100);
    add(db, set, "labor-pc", 1710000000);
    fill(set, 21, 0x2007, "DUCT-1", 0, 20);
    add(db, set, "labor-pc", 1710000100);
    language(argv[2]);
    fill(set, 2, 0x13, "FRIDGE-3", 50, 100);
    add(db, set, "office-pc", 1710000200);
    fill(set, 21, 0x2007, "DUCT-1", 10, 20);
    add(db, set, "office-pc", 1710000300);
    fill(set, 9, 0x03, "TWIN-1", 0, 10);
    add(db, set, "office-pc", 1710000400);
    return 0;
}
