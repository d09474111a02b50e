// vrx archive: data files added to the archive, each with the identity it names (model,
// identifier, unit system). Also the one place the headless commands archive through: a
// download's records go in after the file is saved, and a failing archive is only told.
#include <cstdio>

#include "archive/Archive.h"
#include "batch/BatchCommon.h"
#include "platform/Ui.h"

namespace batch {

namespace {

std::string takeInputs(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--input needs a data file";
    o.archive.inputs.push_back(value);
    return {};
}

std::string takeDatabase(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--database needs sqlite:PATH or a file";
    o.archive.database = value;
    return {};
}

constexpr OptionRow kOptions[] = {
    {"-i,--input", true, takeInputs},
    {"--database", true, takeDatabase},
    kSettingsOption,
    kQuietOption,
};

std::string checkArchive(const BatchOptions &o) {
    if (o.archive.inputs.empty()) return "missing --input FILE";
    return {};
}

archive::Provenance provenance(bool complete, const std::string &origin = {}) {
    archive::Provenance p;
    p.origin = origin;
    p.programVersion = VRX_VERSION_TEXT;
    p.complete = complete;
    return p;
}

int runArchive(const BatchOptions &o, char *) {
    const char *name = run().name.c_str();
    const archive::Location where = archive::locationOf(o.archive.database, ProjectDir());
    const archive::Location configured = archive::configuredLocation(ProjectDir());
    const archive::Location &used = o.archive.database.empty() ? configured : where;
    if (!used.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, used.error.c_str());
        return BatchOutputError;
    }
    archive::Archive db;
    if (!db.open(used.path)) {
        std::fprintf(stderr, "%s: %s\n", name, db.error().c_str());
        return BatchOutputError;
    }
    const FilePopups popups;
    int status = BatchOk;
    for (const std::string &input : o.archive.inputs) {
        const int read = readInputDataFile(input);
        if (read != BatchOk) {
            if (status == BatchOk) status = read;
            continue;
        }
        archive::AddResult result;
        if (!db.add(inputRecords(), provenance(true, input), result)) {
            std::fprintf(stderr, "%s: %s: %s\n", name, input.c_str(), db.error().c_str());
            status = BatchOutputError;
            continue;
        }
        std::printf("%s: %s\n", input.c_str(), result.text().c_str());
    }
    std::fflush(stdout);
    return status;
}

}  // namespace

void archiveRecords(const RecordSet &set, bool complete, const std::string &origin) {
    const archive::Kept kept = archive::keep(set, complete, origin, ProjectDir());
    if (kept.line.empty() || (kept.ok && run().opt.quiet)) return;
    printLine(kept.line);
}

// Data files in, the archive's additions on standard output; no port.
constinit const CommandEntry kArchiveCommand{"archive", BatchCommand::Archive, kOptions,
                                             false,     checkArchive,          runArchive};

}  // namespace batch
