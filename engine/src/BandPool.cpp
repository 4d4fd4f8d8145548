#include "BandPool.h"

#include <algorithm>

namespace engine {

BandPool::BandPool(int threads) {
#ifdef SORAHAMI_NO_THREADS
    // A build without threads (the web edition) draws every band on the caller.
    static_cast<void>(threads);
    const int workers = 0;
#else
    const int workers = std::clamp(threads, 1, MaxThreads) - 1;
#endif
    m_workers.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        m_workers.emplace_back([this] { workerLoop(); });
    }
}

BandPool::~BandPool() {
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between its
        // check and its sleep.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) {
        worker.join();
    }
}

BandPool& BandPool::shared() {
    // hardware_concurrency() may answer 0 when it does not know: then one thread.
    static BandPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    return pool;
}

void BandPool::run(int bands, const std::function<void(int)>& job) {
    if (m_workers.empty() || bands <= 1) {
        for (int band = 0; band < bands; ++band) {
            job(band);
        }
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_job = &job;
        m_bands = bands;
        // Relaxed order is enough: the counter only hands out distinct numbers, while the mutex
        // publishes the job.
        m_next.store(0, std::memory_order_relaxed);
        m_busyWorkers = static_cast<int>(m_workers.size());
        ++m_generation;
    }
    m_wake.notify_all();
    takeBands();
    std::unique_lock lock(m_mutex);
    // Every worker checks in, even one that woke too late to find a band: the job must outlive them all.
    m_done.wait(lock, [this] { return m_busyWorkers == 0; });
    m_job = nullptr;
}

void BandPool::takeBands() {
    for (int band = m_next.fetch_add(1, std::memory_order_relaxed); band < m_bands;
         band = m_next.fetch_add(1, std::memory_order_relaxed)) {
        (*m_job)(band);
    }
}

void BandPool::workerLoop() {
    uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The generation check ignores spurious wake-ups and stops a worker from joining the same
        // run twice.
        m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
        if (m_stop) {
            return;
        }
        seen = m_generation;
        lock.unlock();
        takeBands();
        lock.lock();
        if (--m_busyWorkers == 0) {
            m_done.notify_one();
        }
    }
}

} // namespace engine
