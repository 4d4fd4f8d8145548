/*
 * Writes the bytes to a temporary file beside the target and renames it into place, so that `path`
 * holds either its former content or all of the new, and a failure gives its reason in `why`.
 */
#include "FileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& why) {
    std::string temporary = path + ".partial-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const auto fail = [&](int error) {
        why = std::strerror(error);
        std::remove(temporary.c_str());
        return false;
    };
    for (size_t written = 0; written < bytes.size();) {
        // May take fewer bytes than offered; the loop then continues from `written`.
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            close(fd);
            return fail(error);
        }
        written += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; a picture is the player's to share like any other file.
    if (fchmod(fd, 0644) != 0 || fsync(fd) != 0) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        close(fd);
        return fail(error);
    }
    if (close(fd) != 0) {
        return fail(errno);
    }
    // Must follow the fsync, or a crash could leave the final name on incomplete data.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(errno);
    }
    return true;
}
