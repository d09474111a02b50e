// Writing files so that nothing half-written ever takes a file's place: a link's target is
// written, a replaced file keeps its mode, the data are synced before the rename, and
// temporary files have no name until they are complete.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The mode a new file gets from the umask.
mode_t newFileMode();
// Syncs a folder, so that a rename in it lasts.
void syncDirectory(const std::string &dir);
// The file a write to `path` goes to: a symbolic link's target (followed through links, also
// when the last target does not exist yet), else `path` itself.
std::string writeTarget(const std::string &path);
// A file in `dir` without a name (gone with the process should it die), or -1 (errno set).
int unnamedFile(const std::string &dir);
// Replaces `path` (a link: its target) with `bytes`: written to an unnamed file next to the
// target with the mode of the file it replaces (a new one's from the umask), synced, named
// under a temporary name and renamed over the target. False with the reason in `error`.
bool replaceFile(const std::string &path, std::string_view bytes, std::string &error);
