/*
 * Drives per-frame work: update first calls the active nodes registered for updates, then advances
 * the timers and fires those that are due. Nodes are held as raw pointers, so a target must be
 * unscheduled before it is freed. Unscheduling only marks entries, because callbacks may do it
 * while update walks the lists; update erases the marked ones after each walk.
 */
#include "engine/Scheduler.h"

#include "engine/Action.h"
#include "engine/Node.h"

#include <algorithm>

namespace engine {

void Scheduler::scheduleUpdate(Node* target) {
    if (std::find(m_updates.begin(), m_updates.end(), target) == m_updates.end()) {
        m_updates.push_back(target);
    }
}

void Scheduler::unscheduleUpdate(Node* target) {
    // Null out rather than erase: update() may be iterating.
    std::replace(m_updates.begin(), m_updates.end(), target, static_cast<Node*>(nullptr));
}

void Scheduler::schedule(Node* target, const std::string& key, Callback callback, float intervalSeconds,
                         unsigned repeats, float delaySeconds) {
    unschedule(target, key);
    auto timer = std::make_shared<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->intervalSeconds = std::max(0.0f, intervalSeconds);
    timer->delaySeconds = std::max(0.0f, delaySeconds);
    timer->repeatsLeft = repeats;
    // Without a delay the first run comes after one interval. With delay 1 and interval 2 the runs
    // come at 1, 3 and 5 seconds.
    timer->delayDone = delaySeconds <= 0;
    m_timers.push_back(std::move(timer));
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    for (auto& timer : m_timers) {
        if (timer->target == target && timer->key == key) {
            timer->cancelled = true;
        }
    }
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const auto& timer) {
        return !timer->cancelled && timer->target == target && timer->key == key;
    });
}

void Scheduler::unscheduleAllForTarget(Node* target) {
    unscheduleUpdate(target);
    for (auto& timer : m_timers) {
        if (timer->target == target) {
            timer->cancelled = true;
        }
    }
}

void Scheduler::fire(Timer& timer, float dt) {
    // Copy: the callback may unschedule or reschedule its own key.
    Callback callback = timer.callback;
    // Repeats count the runs after the first: a value of 2 gives three runs. The last one cancels
    // the timer before the callback, which may therefore schedule the same key anew.
    if (timer.repeatsLeft == 0) {
        timer.cancelled = true;
    } else if (timer.repeatsLeft != RepeatForever) {
        --timer.repeatsLeft;
    }
    callback(dt);
}

void Scheduler::update(float dt) {
    // The count is fixed beforehand, so nodes added during this pass wait for the next frame.
    // Indexing stays valid if push_back reallocates.
    const size_t updateCount = m_updates.size();
    for (size_t i = 0; i < updateCount; ++i) {
        Node* target = m_updates[i];
        if (target && target->isActive()) {
            target->update(dt);
        }
    }
    std::erase(m_updates, nullptr);

    constexpr double tolerance = ActionInterval::EndToleranceSeconds;
    // The copied pointers keep this walk valid while callbacks add timers, which first advance
    // next frame.
    const std::vector<std::shared_ptr<Timer>> timers = m_timers;
    for (const auto& timer : timers) {
        // The cancelled flag is tested first because such a timer's target may already be gone.
        // Timers of inactive targets stand still.
        if (timer->cancelled || !timer->target->isActive()) {
            continue;
        }
        timer->elapsedSeconds += dt;
        if (!timer->delayDone) {
            if (timer->elapsedSeconds < timer->delaySeconds - tolerance) {
                continue;
            }
            timer->delayDone = true;
            timer->elapsedSeconds -= timer->delaySeconds;
            fire(*timer, dt);
            continue;
        }
        if (timer->elapsedSeconds >= timer->intervalSeconds - tolerance) {
            // A timer fires at most once per frame and carries the surplus over: interval 0.5 with
            // 1.2 elapsed leaves 0.7. The lower bound covers firing slightly early within the
            // tolerance.
            timer->elapsedSeconds = std::max(0.0, timer->elapsedSeconds - timer->intervalSeconds);
            fire(*timer, dt);
        }
    }
    std::erase_if(m_timers, [](const auto& timer) { return timer->cancelled; });
}

} // namespace engine
