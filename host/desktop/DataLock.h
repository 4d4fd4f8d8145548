#pragma once

#include <memory>
#include <string>

// One program per data directory: the lock of "sorahami.lock" in it, held while the program runs. The
// system lets go of it when the process ends in any way (a crash or kill -9 included), so a stale file
// never keeps the next start out.
class DataLock {
public:
    enum class Outcome {
        Taken,         // this program holds the directory
        HeldElsewhere, // another program plays on this save
        Unavailable,   // no lock could be made (a read-only directory): nothing is written there anyway
    };

    // The lock on `directory`; `why` says what went wrong when the outcome is not Taken.
    static std::unique_ptr<DataLock> take(const std::string& directory, Outcome& outcome, std::string& why);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

private:
    explicit DataLock(int fd) : m_fd(fd) {}
    int m_fd;
};
