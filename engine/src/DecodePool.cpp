/*
 * Runs submitted jobs on a small set of worker threads, or on the thread that waits for them.
 * Whoever moves a job from Queued to Running under the mutex owns it and runs it unlocked, so a
 * job runs at most once. Workers claim through takeNext(), while wait() and runQueued() claim
 * directly and leave the entry in the queue to be discarded later.
 */
#include "DecodePool.h"

#include <algorithm>

namespace engine {

// hardware_concurrency() may return 0, which the clamp raises to 1; 8 hardware threads give
// MaxThreads, 2.
DecodePool& DecodePool::shared() {
    static DecodePool pool(std::clamp(std::thread::hardware_concurrency(), 1u, MaxThreads));
    return pool;
}

DecodePool::DecodePool(unsigned threads) : m_maxThreads(std::max(1u, threads)) {}

// A worker finishes the job it is running before it sees m_stopping, so join() can block for that
// long.
DecodePool::~DecodePool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workReady.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    // What was never started goes with its work (which may hold what it was to decode into).
    for (const std::shared_ptr<Job>& job : m_queue) {
        job->m_state = Job::State::Done;
        job->m_work = nullptr;
    }
}

std::shared_ptr<DecodePool::Job> DecodePool::submit(std::function<void()> work, Priority priority) {
    auto job = std::make_shared<Job>();
    job->m_work = std::move(work);
    job->m_background = priority == Priority::Background;
#ifndef SORAHAMI_NO_THREADS
    {
        const std::lock_guard lock(m_mutex);
        if (job->m_background) {
            m_queue.push_back(job);
        } else {
            // Ahead of the background jobs, behind the urgent ones queued before.
            auto at = std::find_if(m_queue.begin(), m_queue.end(),
                                   [](const std::shared_ptr<Job>& queued) { return queued->m_background; });
            m_queue.insert(at, job);
        }
        // One more thread only while the queue holds more than the idle ones can take.
        if (m_threads.size() < m_maxThreads && m_queue.size() > m_idle) {
            // The first job finds no idle thread (1 > 0) and starts one; a later job that finds it
            // idle (1 > 1 is false) does not.
            m_threads.emplace_back([this] { workerLoop(); });
        }
    }
    m_workReady.notify_one();
#endif
    // Without threads the job never enters m_queue: it stays Queued until wait() or runQueued()
    // claims it.
    return job;
}

void DecodePool::wait(Job& job) {
    std::unique_lock lock(m_mutex);
    if (job.m_state == Job::State::Queued) {
        job.m_state = Job::State::Running;
        lock.unlock();
        run(job);
        return;
    }
    m_jobDone.wait(lock, [&] { return job.m_state == Job::State::Done; });
}

void DecodePool::runQueued(const std::vector<Job*>& jobs) {
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
        // Locked afresh for each job, because workers claim others meanwhile. Jobs already running
        // are skipped, so the caller still has to wait() for them.
        std::unique_lock lock(m_mutex);
        if ((*it)->m_state == Job::State::Queued) {
            (*it)->m_state = Job::State::Running;
            lock.unlock();
            run(**it);
        }
    }
}

void DecodePool::cancel(Job& job) {
    std::unique_lock lock(m_mutex);
    if (job.m_state == Job::State::Queued) {
        job.m_state = Job::State::Done;
        job.m_work = nullptr;
        return;
    }
    m_jobDone.wait(lock, [&] { return job.m_state == Job::State::Done; });
}

size_t DecodePool::threadCount() const {
    const std::lock_guard lock(m_mutex);
    return m_threads.size();
}

void DecodePool::run(Job& job) {
    job.m_work();
    {
        const std::lock_guard lock(m_mutex);
        job.m_state = Job::State::Done;
        job.m_work = nullptr;
    }
    // Threads waiting for different jobs share this condition, so all are woken and each checks
    // its own job.
    m_jobDone.notify_all();
}

std::shared_ptr<DecodePool::Job> DecodePool::takeNext() {
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        // Jobs that a waiting thread ran, or that were cancelled, stay queued until a thread passes.
        if ((*it)->m_state != Job::State::Queued) {
            it = m_queue.erase(it);
            continue;
        }
        if ((*it)->m_background && m_backgroundRunning) {
            ++it;
            continue;
        }
        std::shared_ptr<Job> job = std::move(*it);
        m_queue.erase(it);
        return job;
    }
    return nullptr;
}

void DecodePool::workerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        std::shared_ptr<Job> job;
        ++m_idle;
        // The predicate itself takes the job out of the queue. m_stopping is tested first, so no
        // job is taken out and lost at shutdown.
        m_workReady.wait(lock, [&] { return m_stopping || (job = takeNext()) != nullptr; });
        --m_idle;
        if (m_stopping) {
            return;
        }
        job->m_state = Job::State::Running;
        const bool background = job->m_background;
        m_backgroundRunning = m_backgroundRunning || background;
        lock.unlock();
        run(*job);
        lock.lock();
        if (background) {
            m_backgroundRunning = false;
            // The next background job may start now, on another thread that is waiting.
            m_workReady.notify_one();
        }
    }
}

} // namespace engine
