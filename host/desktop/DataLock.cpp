/*
 * Holds a data directory through an exclusive flock() on a file inside it. take() never waits: it
 * returns the lock or, with null, the reason. The open descriptor is the lock, so the returned
 * object must live as long as the directory is in use.
 */
#include "DataLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<DataLock> DataLock::take(const std::string& directory, Outcome& outcome, std::string& why) {
    const std::string file =
        directory + (directory.empty() || directory.back() == '/' ? "" : "/") + "sorahami.lock";
    // O_NONBLOCK: whatever stands at the name (a FIFO) must not hold the start in its open.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        outcome = Outcome::Unavailable;
        why = file + ": " + std::strerror(errno);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close(), which may overwrite errno.
        const int error = errno;
        close(fd);
        outcome = error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
        why = file + ": " + std::strerror(error);
        return nullptr;
    }
    outcome = Outcome::Taken;
    return std::unique_ptr<DataLock>(new DataLock(fd));
}

DataLock::~DataLock() {
    // Closing releases the lock; the file itself stays.
    close(m_fd);
}
