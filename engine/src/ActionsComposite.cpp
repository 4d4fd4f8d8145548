/*
 * Builds longer actions out of others: one after another, side by side, or repeated. Each
 * composite translates its own time into the local time of its sub-actions, starts one just before
 * its first update, and ends it with update(1) followed by stop(). Sub-actions are driven through
 * update() and never through step(), so their own elapsed time plays no part. Running flags record
 * which sub-actions are still owed a stop(), and a target that turns null during an update tells
 * the loop that the composite itself was stopped.
 */
#include "engine/ActionsComposite.h"

#include "engine/ActionsInterval.h"
#include "engine/Log.h"

#include <algorithm>

namespace engine {
namespace {

// The margin of ActionInterval, so a sub-action ends by the same rule as an action stepped on its
// own.
constexpr double Tolerance = ActionInterval::EndToleranceSeconds;

// Progress of a sub-action `local` seconds after it started.
float progress(double localSeconds, double durationSeconds) {
    // The clamp matters at the start too: a sub-action may end up to the tolerance early, which
    // leaves the next one with a slightly negative local time. An action without length counts as
    // complete, which also avoids dividing by zero.
    return durationSeconds > 0 ? static_cast<float>(std::clamp(localSeconds / durationSeconds, 0.0, 1.0))
                               : 1.0f;
}

// Takes a reference to each action and fails at the first null, logging its position counted from
// 1. On failure the list may be partly filled, and the factories drop it. An empty list passes.
bool collect(const std::vector<FiniteTimeAction*>& actions, const char* actionName,
             std::vector<RefPtr<FiniteTimeAction>>& out) {
    for (size_t i = 0; i < actions.size(); ++i) {
        if (!actions[i]) {
            logError("%s::create: action %zu of %zu is null (its factory failed?)", actionName, i + 1,
                     actions.size());
            return false;
        }
        out.emplace_back(actions[i]);
    }
    return true;
}

// Copies each sub-action rather than sharing it, because a sub-action holds the target and
// progress of one run.
std::vector<RefPtr<FiniteTimeAction>> clones(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> out;
    out.reserve(actions.size());
    for (const auto& action : actions) {
        out.emplace_back(action->clone());
    }
    return out;
}

} // namespace

// --- Sequence -------------------------------------------------------------------------------

Sequence::Sequence(std::vector<RefPtr<FiniteTimeAction>> actions) : m_actions(std::move(actions)) {
    // Start times are summed in double so that rounding does not build up over a long list.
    // Durations 1, 2 and 3 give starts 0, 1 and 3 and a total of 6.
    double total = 0;
    for (const auto& action : m_actions) {
        m_startSeconds.push_back(total);
        total += action->duration();
    }
    setDuration(static_cast<float>(total));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> held;
    return collect(actions, "Sequence", held) ? makeAutoreleased<Sequence>(std::move(held)) : nullptr;
}

Sequence* Sequence::clone() const {
    return makeAutoreleased<Sequence>(clones(m_actions));
}

// Reverses both the order and each sub-action. One that has no reverse makes the whole result
// null, since leaving it out would change the timing and the final state.
Sequence* Sequence::reverse() const {
    std::vector<RefPtr<FiniteTimeAction>> reversed;
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        FiniteTimeAction* action = (*it)->reverse();
        if (!action) {
            return nullptr;
        }
        reversed.emplace_back(action);
    }
    return makeAutoreleased<Sequence>(std::move(reversed));
}

void Sequence::startWithTarget(Node* target) {
    if (m_currentRunning) {
        // Restarted while running: the running sub-action still gets its one stop().
        m_currentRunning = false;
        m_actions[m_current]->stop();
    }
    ActionInterval::startWithTarget(target);
    // Nothing is started yet; the first update() starts the first sub-action, and later ones start
    // only when their turn comes.
    m_current = 0;
}

// One call may finish several sub-actions, so a long frame skips none of them. With durations 1
// and 2 and t = 0.5, time is 1.5: the first gets update(1) and stop(), then the second starts and
// gets 0.5 / 2 = 0.25.
void Sequence::update(float t) {
    const bool end = t >= 1.0f;
    const double time = static_cast<double>(t) * duration();
    while (m_current < m_actions.size()) {
        FiniteTimeAction* action = m_actions[m_current].get();
        if (!m_currentRunning) {
            m_currentRunning = true;
            action->startWithTarget(m_target);
        }
        const double local = time - m_startSeconds[m_current];
        const double length = action->duration();
        // At the end each remaining sub-action is completed whatever its local time says, so
        // rounding in the float total cannot leave the last one unfinished.
        if (!end && local < length - Tolerance) {
            action->update(progress(local, length));
            return;
        }
        action->update(1.0f);
        if (!m_target) {
            // Stopped from inside the sub-action; stop() has stopped it too.
            return;
        }
        m_currentRunning = false;
        action->stop();
        ++m_current;
    }
}

// Only the sub-action in progress is stopped; finished ones have had their stop() and later ones
// were not started. The flag is cleared first so that a nested call finds nothing left to stop.
void Sequence::stop() {
    if (m_currentRunning) {
        m_currentRunning = false;
        m_actions[m_current]->stop();
    }
    ActionInterval::stop();
}

// --- Spawn ----------------------------------------------------------------------------------

Spawn::Spawn(std::vector<RefPtr<FiniteTimeAction>> actions)
    : m_actions(std::move(actions)), m_states(m_actions.size(), State::Idle) {
    // The longest sub-action sets the length; shorter ones finish early and are then skipped.
    float longest = 0;
    for (const auto& action : m_actions) {
        longest = std::max(longest, action->duration());
    }
    setDuration(longest);
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> held;
    return collect(actions, "Spawn", held) ? makeAutoreleased<Spawn>(std::move(held)) : nullptr;
}

Spawn* Spawn::clone() const {
    return makeAutoreleased<Spawn>(clones(m_actions));
}

Spawn* Spawn::reverse() const {
    std::vector<RefPtr<FiniteTimeAction>> reversed;
    for (const auto& action : m_actions) {
        FiniteTimeAction* back = action->reverse();
        if (!back) {
            return nullptr;
        }
        // Shorter sub-actions must wait at the front when played backwards. With lengths 3 and 1
        // the short one ran from 0 to 1, so its reverse is delayed by 2 and runs from 2 to 3.
        const float wait = duration() - action->duration();
        if (wait > 0) {
            back = Sequence::create(DelayTime::create(wait), back);
        }
        reversed.emplace_back(back);
    }
    return makeAutoreleased<Spawn>(std::move(reversed));
}

void Spawn::startWithTarget(Node* target) {
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_states[i] == State::Running) {
            m_states[i] = State::Done;
            m_actions[i]->stop();
        }
    }
    ActionInterval::startWithTarget(target);
    std::fill(m_states.begin(), m_states.end(), State::Idle);
}

// All sub-actions share one clock, so time needs no start offset. With lengths 3 and 1 and t =
// 0.5, time is 1.5: the long one gets 0.5, while the short one gets update(1), is stopped and
// marked Done.
void Spawn::update(float t) {
    const bool end = t >= 1.0f;
    const double time = static_cast<double>(t) * duration();
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_states[i] == State::Done) {
            continue;
        }
        FiniteTimeAction* action = m_actions[i].get();
        if (m_states[i] == State::Idle) {
            m_states[i] = State::Running;
            action->startWithTarget(m_target);
        }
        const double length = action->duration();
        if (!end && time < length - Tolerance) {
            action->update(progress(time, length));
        } else {
            action->update(1.0f);
            // A null target means stop() ran during the update and has already stopped this
            // sub-action along with the others still running.
            if (m_target) {
                m_states[i] = State::Done;
                action->stop();
            }
        }
        if (!m_target) {
            return;
        }
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_states[i] == State::Running) {
            m_states[i] = State::Done;
            m_actions[i]->stop();
        }
    }
    ActionInterval::stop();
}

// --- Repeat ---------------------------------------------------------------------------------

Repeat::Repeat(FiniteTimeAction* action, unsigned times) : m_inner(action), m_times(times) {
    // Zero repetitions give a zero duration, and update() then never starts the inner action.
    setDuration(static_cast<float>(static_cast<double>(action->duration()) * times));
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        logError("Repeat::create: null action (its factory failed?)");
        return nullptr;
    }
    return makeAutoreleased<Repeat>(action, times);
}

Repeat* Repeat::clone() const {
    return makeAutoreleased<Repeat>(m_inner->clone(), m_times);
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* reversed = m_inner->reverse();
    return reversed ? makeAutoreleased<Repeat>(reversed, m_times) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    if (m_innerRunning) {
        m_innerRunning = false;
        m_inner->stop();
    }
    ActionInterval::startWithTarget(target);
    m_completed = 0;
}

// Each pass starts the same inner action afresh. With a 2 s action repeated 3 times and t = 0.75,
// time is 4.5: two passes are completed, and the third is at 0.5 / 2 = 0.25. An inner action
// without length runs all its passes in the first update.
void Repeat::update(float t) {
    const bool end = t >= 1.0f;
    const double time = static_cast<double>(t) * duration();
    const double length = m_inner->duration();
    while (m_completed < m_times) {
        if (!m_innerRunning) {
            m_innerRunning = true;
            m_inner->startWithTarget(m_target);
        }
        const double local = time - length * m_completed;
        if (!end && local < length - Tolerance) {
            m_inner->update(progress(local, length));
            return;
        }
        m_inner->update(1.0f);
        if (!m_target) {
            return;
        }
        m_innerRunning = false;
        m_inner->stop();
        ++m_completed;
    }
}

void Repeat::stop() {
    if (m_innerRunning) {
        m_innerRunning = false;
        m_inner->stop();
    }
    ActionInterval::stop();
}

// --- RepeatForever --------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        logError("RepeatForever::create: null action (its factory failed?)");
        return nullptr;
    }
    // Written as a negation so that a NaN duration is refused as well.
    if (!(action->duration() > 0)) {
        logError("RepeatForever::create: the action takes no time; it would repeat without end in one frame");
        return nullptr;
    }
    return makeAutoreleased<RepeatForever>(action);
}

RepeatForever* RepeatForever::clone() const {
    return makeAutoreleased<RepeatForever>(m_inner->clone());
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* reversed = m_inner->reverse();
    return reversed ? makeAutoreleased<RepeatForever>(reversed) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    if (m_innerRunning) {
        m_innerRunning = false;
        m_inner->stop();
    }
    Action::startWithTarget(target);
    m_cycleSeconds = 0;
}

// Overrides the stepping itself, since an endless action has no total to measure progress against;
// only the time within the current cycle is kept. With a 1 s action and 2.5 s on the clock, two
// cycles are completed and the next one starts at 0.5. The loop ends when a cycle is still under
// way or the target is gone.
void RepeatForever::step(float dt) {
    m_cycleSeconds += dt;
    const double length = m_inner->duration();
    while (m_target) {
        if (!m_innerRunning) {
            m_innerRunning = true;
            m_inner->startWithTarget(m_target);
        }
        if (m_cycleSeconds < length - Tolerance) {
            m_inner->update(progress(m_cycleSeconds, length));
            return;
        }
        m_inner->update(1.0f);
        if (!m_target) {
            return;
        }
        m_innerRunning = false;
        m_inner->stop();
        // Carry the real overshoot (a cycle that ends mid-frame); drop what is only the rounding
        // of float frames, which would otherwise pile up and shift a cycle by a frame.
        m_cycleSeconds -= length;
        if (m_cycleSeconds < Tolerance) {
            m_cycleSeconds = 0;
        }
    }
}

// The inner action is stopped while this action still has its target, which is cleared last.
void RepeatForever::stop() {
    if (m_innerRunning) {
        m_innerRunning = false;
        m_inner->stop();
    }
    Action::stop();
}

} // namespace engine
