// Writing files so that nothing half-written ever takes a file's place.
#include "files/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

// Best effort: neither a failed open nor a failed fsync is reported, so replaceFile still returns
// true when only this last step fails.
void syncDirectory(const std::string &dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

std::string writeTarget(const std::string &path) {
    std::string target = path;
    // The bound ends a loop of links: with a pointing to b and b to a, the walk stops after 40
    // hops.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char link[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0) break;
        std::string next(link, static_cast<std::size_t>(n));
        // A relative link counts from the folder the link is in: /data/a pointing to b/c gives
        // /data/b/c.
        if (next.front() != '/') {
            const std::size_t slash = target.find_last_of('/');
            if (slash != std::string::npos) next = target.substr(0, slash + 1) + next;
        }
        target = next;
    }
    return target;
}

mode_t newFileMode() {
    // The mask can only be read by setting it, so the second call puts it back. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int unnamedFile(const std::string &dir) {
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string temp = dir + "/.report-XXXXXX";
    // mkostemp writes the name it chose into temp, which the unlink then uses.
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) unlink(temp.c_str());
    return fd;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    // write may take only part of the bytes, so the rest is offered again; an interrupted call is
    // simply repeated.
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool replaceFile(const std::string &path, std::string_view bytes, std::string &error) {
    const std::string target = writeTarget(path);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    const std::size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    // The file is made in the target's own folder because linkat and rename do not work across
    // file systems.
    const int fd = unnamedFile(dir);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The chain stops at the first failure, whose errno is reported below. fchmod is not subject
    // to the umask, so an existing file's mode carries over exactly.
    bool ok = fchmod(fd, exists ? (st.st_mode & 07777) : newFileMode()) == 0 &&
              writeAll(fd, bytes) && fsync(fd) == 0;
    // Named next to the target only now, complete, then renamed over it.
    std::string temp;
    if (ok) {
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        // linkat refuses a name that exists, so a leftover moves the loop on to the next number;
        // any other error ends it.
        for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "/.report-%d-%d", static_cast<int>(getpid()), attempt);
            if (linkat(AT_FDCWD, proc, AT_FDCWD, (dir + name).c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp = dir + name;
            else if (errno != EEXIST)
                break;
        }
        ok = !temp.empty();
    }
    // close may change errno, so the reason is kept first.
    const int saved = errno;
    close(fd);
    // Until this rename succeeds the old file is untouched; on failure only the temporary name has
    // to go.
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    if (!ok) {
        error = std::strerror(saved ? saved : EIO);
        return false;
    }
    syncDirectory(dir);
    return true;
}
