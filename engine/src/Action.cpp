/*
 * Applies timed and instant changes to nodes. Once per frame ActionManager::update passes the
 * frame time to step(), which turns it into progress and hands that to update(). A finished or
 * removed action gets its stop() at once, but its entry is only marked, by clearing the target.
 * Marked entries are erased at the end of an update pass, so indices stay valid while actions add
 * or remove others.
 */
#include "engine/Action.h"

#include "engine/Node.h"

#include <algorithm>

namespace engine {

void Action::startWithTarget(Node* target) {
    m_originalTarget = target;
    m_target = target;
}

void Action::stop() {
    m_target = nullptr;
}

void Action::update(float) {}

ActionInterval::ActionInterval(float durationSeconds) {
    m_durationSeconds = durationSeconds;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsedSeconds = 0;
}

void ActionInterval::step(float dt) {
    m_elapsedSeconds += dt;
    float t = 1.0f;
    // Half a second into a 2 s action gives 0.25. A zero duration, or a time within the tolerance
    // of the end, gives exactly 1. isDone() uses the same margin, so the step that completes the
    // action also delivers its end value.
    if (m_durationSeconds > 0 && m_elapsedSeconds < m_durationSeconds - EndToleranceSeconds) {
        t = static_cast<float>(m_elapsedSeconds / m_durationSeconds);
    }
    update(std::clamp(t, 0.0f, 1.0f));
}

bool ActionInterval::isDone() const {
    return m_elapsedSeconds >= m_durationSeconds - EndToleranceSeconds;
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float) {
    m_done = true;
    update(1.0f);
}

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) {
        return;
    }
    m_entries.push_back({target, action});
    action->m_managed = true;
    action->startWithTarget(target);
}

// The managed flag is cleared before stop(), so a removal triggered by stop() itself does not stop
// the action a second time.
void ActionManager::detach(Entry& entry) {
    if (entry.action && entry.action->m_managed) {
        entry.action->m_managed = false;
        entry.action->stop();
    }
    entry.target = nullptr;
}

void ActionManager::removeAction(Action* action) {
    for (Entry& entry : m_entries) {
        if (entry.target && entry.action.get() == action) {
            detach(entry);
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (Entry& entry : m_entries) {
        if (entry.target == target) {
            detach(entry);
        }
    }
}

// Only the first match in the order of adding is removed; others with the same tag keep running.
void ActionManager::removeActionByTag(int tag, Node* target) {
    for (Entry& entry : m_entries) {
        if (entry.target == target && entry.action->tag() == tag) {
            detach(entry);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const Entry& entry : m_entries) {
        if (entry.target == target && entry.action->tag() == tag) {
            return entry.action.get();
        }
    }
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [&](const Entry& e) { return e.target == target; }));
}

size_t ActionManager::size() const {
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [](const Entry& e) { return e.target != nullptr; }));
}

void ActionManager::update(float dt) {
    // Actions added while stepping are appended and first stepped next frame.
    const size_t count = m_entries.size();
    m_updating = true;
    for (size_t i = 0; i < count; ++i) {
        // Copy: stepping may append entries and reallocate the vector.
        Node* target = m_entries[i].target;
        RefPtr<Action> action = m_entries[i].action;
        // An inactive target pauses its actions: no time is added, so they later go on from where
        // they were.
        if (!target || !target->isActive()) {
            continue;
        }
        action->step(dt);
        // The target is read again because step() may have removed this very action, which has
        // then been stopped already.
        if (m_entries[i].target && action->isDone()) {
            detach(m_entries[i]);
        }
    }
    m_updating = false;
    std::erase_if(m_entries, [](const Entry& e) { return e.target == nullptr; });
}

} // namespace engine
