#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A few long-lived threads that decode pictures ahead of need. A job still queued when someone waits
// for it runs on the waiting thread at once instead of behind the others. Built without threads
// (SORAHAMI_NO_THREADS) it starts none: a job runs when it is first waited for.
//
// The threads are few and kept for the life of the program on purpose: each thread that allocates gets
// an arena of its own from malloc, and a thread per picture left as many arenas, resident, as pictures
// had been decoded at once.
class DecodePool {
public:
    class Job;

    // The pool the texture cache decodes on: min(hardware threads, MaxThreads) threads, made on first use.
    static DecodePool& shared();
    static constexpr unsigned MaxThreads = 2;

    explicit DecodePool(unsigned threads);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // Background jobs (pictures named ahead of need) run one at a time, so that a story fetching its next
    // pictures holds one decoding surface at a time; Urgent ones (a batch its caller waits for) on every
    // thread, before the background ones.
    enum class Priority { Background, Urgent };
    std::shared_ptr<Job> submit(std::function<void()> work, Priority priority = Priority::Urgent);
    // Returns once the job has run (on this thread if no pool thread had started it).
    void wait(Job& job);
    // Runs on this thread those of the jobs no thread has started yet, last first (the pool's threads take
    // jobs first come, first served): a caller about to wait for all of them decodes beside the pool.
    void runQueued(const std::vector<Job*>& jobs);
    // A job not started yet never runs; one that has started is waited for.
    void cancel(Job& job);
    // The threads started so far (none until the first job; none ever without threads).
    size_t threadCount() const;

private:
    void workerLoop();
    // The next job a pool thread may start, taken out of the queue; null when there is none (the queue
    // may still hold background jobs waiting for the one running). Called with the lock held.
    std::shared_ptr<Job> takeNext();
    // Runs a claimed job and marks it done; called without the lock held.
    void run(Job& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_jobDone;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<std::thread> m_threads;
    unsigned m_maxThreads;
    // Threads waiting for work.
    size_t m_idle = 0;
    bool m_backgroundRunning = false;
    bool m_stopping = false;
};

class DecodePool::Job {
    friend class DecodePool;
    enum class State { Queued, Running, Done };
    std::function<void()> m_work;
    State m_state = State::Queued;
    bool m_background = false;
};

} // namespace engine
