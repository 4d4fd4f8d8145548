#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A few threads that draw the bands of one frame while the calling thread draws too. A pool of one
// thread has no workers: run() then calls the job on the caller, band after band.
class BandPool {
public:
    // threads counts the caller; at least 1.
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Sized to the machine: one thread a core, at most MaxThreads.
    static BandPool& shared();
    static constexpr int MaxThreads = 8;

    int threads() const { return static_cast<int>(m_workers.size()) + 1; }
    // Calls job(band) once for every band in 0..bands-1, spread over the threads; returns when all are
    // done. Not reentrant: one run at a time, from one thread.
    void run(int bands, const std::function<void(int)>& job);

private:
    void workerLoop();
    void takeBands();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_bands = 0;
    std::atomic<int> m_next{0};
    int m_busyWorkers = 0;
    uint64_t m_generation = 0;
    bool m_stop = false;
};

} // namespace engine
