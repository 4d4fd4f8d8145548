/*
 * Changes the pace of another action without changing its length: progress is bent by a curve
 * running from 0 to 1, and the result goes to the wrapped action's update(). The wrapped action is
 * started and stopped along with the wrapper, but its step() is not called, so the wrapper alone
 * keeps the time. The factories check their arguments before anything is built, because the base
 * constructor reads the wrapped action's duration. Reversing an action reverses the wrapped one
 * and picks the curve for the way back.
 */
#include "engine/ActionsEase.h"

#include "engine/Log.h"

#include <cmath>

namespace engine {
namespace {

// Zero would make the EaseIn power 1 at every point and divide by zero in EaseOut. Such rates,
// like negative, infinite or NaN ones, become 1, which leaves progress as it is.
float checkedRate(float rate, const char* actionName) {
    if (!std::isfinite(rate) || rate <= 0) {
        logError("%s: rate %g is not a positive number; easing linearly", actionName,
                 static_cast<double>(rate));
        return 1;
    }
    return rate;
}

bool checkedAction(const ActionInterval* action, const char* actionName) {
    if (!action) {
        logError("%s::create: null action", actionName);
    }
    return action != nullptr;
}

} // namespace

ActionEase::ActionEase(ActionInterval* action) : ActionInterval(action->duration()), m_inner(action) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_innerRunning = true;
    m_inner->startWithTarget(target);
}

void ActionEase::update(float t) {
    // Once stopped, the wrapped action gets no further updates, even if update() is called on the
    // wrapper.
    if (m_innerRunning) {
        m_inner->update(ease(t));
    }
}

// The flag makes sure that the wrapped action gets one stop() for a start, however often this is
// called.
void ActionEase::stop() {
    if (m_innerRunning) {
        m_innerRunning = false;
        m_inner->stop();
    }
    ActionInterval::stop();
}

// --- EaseIn / EaseOut / EaseInOut -----------------------------------------------------------

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return checkedAction(action, "EaseIn") ? makeAutoreleased<EaseIn>(action, checkedRate(rate, "EaseIn"))
                                           : nullptr;
}
EaseIn* EaseIn::clone() const {
    return makeAutoreleased<EaseIn>(innerAction()->clone(), m_rate);
}
// The way back uses the opposite curve at the same rate; null when the wrapped action has no
// reverse.
ActionEase* EaseIn::reverse() const {
    ActionInterval* reversed = innerAction()->reverse();
    return reversed ? EaseOut::create(reversed, m_rate) : nullptr;
}
// With rate 2, half the time gives 0.25 of the way: a slow start. A rate below 1 turns this round
// and starts fast.
float EaseIn::ease(float t) const {
    return std::pow(t, m_rate);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return checkedAction(action, "EaseOut") ? makeAutoreleased<EaseOut>(action, checkedRate(rate, "EaseOut"))
                                            : nullptr;
}
EaseOut* EaseOut::clone() const {
    return makeAutoreleased<EaseOut>(innerAction()->clone(), m_rate);
}
ActionEase* EaseOut::reverse() const {
    ActionInterval* reversed = innerAction()->reverse();
    return reversed ? EaseIn::create(reversed, m_rate) : nullptr;
}
// The inverse power of EaseIn: with rate 2, a quarter of the time already gives half of the way.
float EaseOut::ease(float t) const {
    return std::pow(t, 1 / m_rate);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return checkedAction(action, "EaseInOut")
               ? makeAutoreleased<EaseInOut>(action, checkedRate(rate, "EaseInOut"))
               : nullptr;
}
EaseInOut* EaseInOut::clone() const {
    return makeAutoreleased<EaseInOut>(innerAction()->clone(), m_rate);
}
// The curve is symmetric about its middle, so the way back needs no other type.
EaseInOut* EaseInOut::reverse() const {
    ActionInterval* reversed = innerAction()->reverse();
    return reversed ? create(reversed, m_rate) : nullptr;
}
// Two halves that meet at 0.5. With rate 2, t = 0.25 gives 0.5 * 0.5^2 = 0.125, and t = 0.75 gives
// 1 - 0.125 = 0.875.
float EaseInOut::ease(float t) const {
    const float doubled = t * 2;
    if (doubled < 1) {
        return 0.5f * std::pow(doubled, m_rate);
    }
    return 1 - 0.5f * std::pow(2 - doubled, m_rate);
}

// --- Exponential ----------------------------------------------------------------------------

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) {
    return checkedAction(action, "EaseExponentialIn") ? makeAutoreleased<EaseExponentialIn>(action) : nullptr;
}
EaseExponentialIn* EaseExponentialIn::clone() const {
    return makeAutoreleased<EaseExponentialIn>(innerAction()->clone());
}
// EaseExponentialOut is this curve mirrored in time and value, end points included, so the reverse
// retraces the same pace backwards.
ActionEase* EaseExponentialIn::reverse() const {
    ActionInterval* reversed = innerAction()->reverse();
    return reversed ? EaseExponentialOut::create(reversed) : nullptr;
}
// The curve itself gives 2^-10 at 0; the start must stay where the wrapped action starts.
float EaseExponentialIn::ease(float t) const {
    // Halfway gives 2^-5, about 0.03, so nearly all of the movement falls in the second half.
    return t <= 0 ? 0.0f : std::exp2(10 * (t - 1));
}

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) {
    return checkedAction(action, "EaseExponentialOut") ? makeAutoreleased<EaseExponentialOut>(action)
                                                       : nullptr;
}
EaseExponentialOut* EaseExponentialOut::clone() const {
    return makeAutoreleased<EaseExponentialOut>(innerAction()->clone());
}
ActionEase* EaseExponentialOut::reverse() const {
    ActionInterval* reversed = innerAction()->reverse();
    return reversed ? EaseExponentialIn::create(reversed) : nullptr;
}
// The curve itself gives 1 - 2^-10 at 1; the end must land where the wrapped action ends.
float EaseExponentialOut::ease(float t) const {
    // Halfway gives 1 - 2^-5, about 0.97: most of the way is covered early.
    return t >= 1 ? 1.0f : 1 - std::exp2(-10 * t);
}

} // namespace engine
