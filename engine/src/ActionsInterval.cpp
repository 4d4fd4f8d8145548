/*
 * Actions that change a node's property over a duration. create checks the duration and colour or
 * opacity values, startWithTarget captures the node's state, and update(t) computes the new value
 * from that state, so update relies on startWithTarget having run. Actions towards a fixed goal
 * return null from reverse, since their starting value is unknown until they run; relative ones
 * negate their amount. clone passes on the configuration and not the captured state, so a copy can
 * run on another node.
 */
#include "engine/ActionsInterval.h"

#include "engine/Log.h"
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Takes an int so that a value out of range is noticed before it is narrowed: 300 cast straight to
// uint8_t would wrap to 44, while here it is logged and becomes 255.
uint8_t checkedChannel(int value, const char* actionName) {
    if (value < 0 || value > 255) {
        logError("%s: value %d is outside 0..255; clamped", actionName, value);
    }
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Exact at both ends: from at t = 0, to at t = 1.
float lerp(float from, float to, float t) {
    return from * (1 - t) + to * t;
}

// Rounds to the nearest step instead of cutting off: 0 to 255 at t = 0.5 is 127.5, which becomes
// 128. The clamp matters when t leaves 0..1, where the sum can fall outside what a uint8_t holds.
uint8_t lerpChannel(uint8_t from, uint8_t to, float t) {
    return static_cast<uint8_t>(std::clamp(std::lround(lerp(from, to, t)), 0L, 255L));
}

} // namespace

float checkedDuration(float seconds, const char* actionName) {
    // The isfinite test is needed beside the comparison: NaN < 0 is false, so a NaN would
    // otherwise pass as a valid duration.
    if (!std::isfinite(seconds) || seconds < 0) {
        logError("%s: duration %g s is not a finite non-negative number; using 0", actionName,
                 static_cast<double>(seconds));
        return 0;
    }
    return seconds;
}

// --- DelayTime ------------------------------------------------------------------------------

DelayTime* DelayTime::create(float durationSeconds) {
    return makeAutoreleased<DelayTime>(checkedDuration(durationSeconds, "DelayTime"));
}
DelayTime* DelayTime::clone() const {
    return makeAutoreleased<DelayTime>(duration());
}
DelayTime* DelayTime::reverse() const {
    return clone();
}
// Nothing changes on the node; the time that passes is the whole effect.
void DelayTime::update(float) {}

// --- Fades ----------------------------------------------------------------------------------

FadeTo* FadeTo::create(float durationSeconds, int opacity) {
    return makeAutoreleased<FadeTo>(checkedDuration(durationSeconds, "FadeTo"),
                                    checkedChannel(opacity, "FadeTo"));
}
FadeTo* FadeTo::clone() const {
    return makeAutoreleased<FadeTo>(duration(), m_toOpacity);
}
FadeTo* FadeTo::reverse() const {
    return nullptr;
}

// Reads the opacity at the start rather than at creation, so the fade begins from whatever earlier
// actions left behind. The target must not be null here, although update tolerates a missing one.
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_fromOpacity = target->opacity();
}

void FadeTo::update(float t) {
    if (m_target) {
        m_target->setOpacity(lerpChannel(m_fromOpacity, m_toOpacity, t));
    }
}

FadeIn* FadeIn::create(float durationSeconds) {
    return makeAutoreleased<FadeIn>(checkedDuration(durationSeconds, "FadeIn"));
}
FadeIn* FadeIn::clone() const {
    return makeAutoreleased<FadeIn>(duration());
}
// The result is typed as FadeTo because the opposite fade is a sibling class, not a FadeIn.
FadeTo* FadeIn::reverse() const {
    return FadeOut::create(duration());
}

FadeOut* FadeOut::create(float durationSeconds) {
    return makeAutoreleased<FadeOut>(checkedDuration(durationSeconds, "FadeOut"));
}
FadeOut* FadeOut::clone() const {
    return makeAutoreleased<FadeOut>(duration());
}
FadeTo* FadeOut::reverse() const {
    return FadeIn::create(duration());
}

// --- TintTo ---------------------------------------------------------------------------------

TintTo* TintTo::create(float durationSeconds, int red, int green, int blue) {
    // Each channel is limited on its own before it is stored: (300, -5, 128) becomes (255, 0, 128)
    // and logs two messages.
    return create(durationSeconds, Color3B{checkedChannel(red, "TintTo"), checkedChannel(green, "TintTo"),
                                           checkedChannel(blue, "TintTo")});
}
TintTo* TintTo::create(float durationSeconds, Color3B color) {
    return makeAutoreleased<TintTo>(checkedDuration(durationSeconds, "TintTo"), color);
}
TintTo* TintTo::clone() const {
    return makeAutoreleased<TintTo>(duration(), m_to);
}
TintTo* TintTo::reverse() const {
    return nullptr;
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->color();
}

void TintTo::update(float t) {
    if (m_target) {
        // The three channels are interpolated and rounded separately, so equal start and goal
        // values in one channel stay put while the others move.
        m_target->setColor({lerpChannel(m_from.r, m_to.r, t), lerpChannel(m_from.g, m_to.g, t),
                            lerpChannel(m_from.b, m_to.b, t)});
    }
}

// --- Moves ----------------------------------------------------------------------------------

MoveTo* MoveTo::create(float durationSeconds, Vec2 position) {
    return makeAutoreleased<MoveTo>(checkedDuration(durationSeconds, "MoveTo"), position);
}
MoveTo* MoveTo::clone() const {
    return makeAutoreleased<MoveTo>(duration(), m_to);
}
MoveTo* MoveTo::reverse() const {
    return nullptr;
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->position();
}

void MoveTo::update(float t) {
    if (m_target) {
        m_target->setPosition(lerp(m_from.x, m_to.x, t), lerp(m_from.y, m_to.y, t));
    }
}

MoveBy* MoveBy::create(float durationSeconds, Vec2 delta) {
    return makeAutoreleased<MoveBy>(checkedDuration(durationSeconds, "MoveBy"), delta);
}
MoveBy* MoveBy::clone() const {
    return makeAutoreleased<MoveBy>(duration(), m_delta);
}
// The opposite offset brings the node back when run after the original: (10, -5) becomes (-10, 5).
MoveBy* MoveBy::reverse() const {
    return makeAutoreleased<MoveBy>(duration(), Vec2{-m_delta.x, -m_delta.y});
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start out equal to the current position, so the first update sees no outside movement.
    m_start = m_previous = target->position();
}

void MoveBy::update(float t) {
    if (!m_target) {
        return;
    }
    // Whatever moved the node since the last frame moves the path too.
    m_start = m_start + (m_target->position() - m_previous);
    // Example with a start at x = 0 and a delta of 100: t = 0.5 puts the node at 50. If something
    // else then moves it to 60, the next update shifts the start to 10, and t = 0.6 gives 70.
    // Remembering the position just written is what separates outside movement from this action's
    // own, and lets two such moves on one node add up.
    m_previous = m_start + m_delta * t;
    m_target->setPosition(m_previous);
}

// --- ScaleTo --------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float durationSeconds, float scale) {
    return create(durationSeconds, scale, scale);
}
ScaleTo* ScaleTo::create(float durationSeconds, float scaleX, float scaleY) {
    return makeAutoreleased<ScaleTo>(checkedDuration(durationSeconds, "ScaleTo"), scaleX, scaleY);
}
ScaleTo* ScaleTo::clone() const {
    return makeAutoreleased<ScaleTo>(duration(), m_toX, m_toY);
}
ScaleTo* ScaleTo::reverse() const {
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The axes are captured separately, so a node that starts unevenly scaled reaches the goal on
    // both at the same time.
    m_fromX = target->scaleX();
    m_fromY = target->scaleY();
}

void ScaleTo::update(float t) {
    if (m_target) {
        m_target->setScale(lerp(m_fromX, m_toX, t), lerp(m_fromY, m_toY, t));
    }
}

// --- Rotations ------------------------------------------------------------------------------

RotateTo* RotateTo::create(float durationSeconds, float degrees) {
    return makeAutoreleased<RotateTo>(checkedDuration(durationSeconds, "RotateTo"), degrees);
}
RotateTo* RotateTo::clone() const {
    return makeAutoreleased<RotateTo>(duration(), m_toDegrees);
}
RotateTo* RotateTo::reverse() const {
    return nullptr;
}

// From 350 to 10 degrees the difference is -340, and the remainder by 360 makes it 20: the node
// turns 20 degrees forward, not 340 back.
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // In [-180, 180]: the shorter way round.
    m_turnDegrees = std::remainder(m_toDegrees - target->rotation(), 360.0f);
}

void RotateTo::update(float t) {
    // Counted back from the goal so that the last frame lands on it exactly; the first frame
    // is at an angle equivalent to the start.
    if (m_target) {
        // For that turn of 20 towards 10, t = 0 sets -10 (the same angle as 350), t = 0.5 sets 0
        // and t = 1 sets 10.
        m_target->setRotation(m_toDegrees - m_turnDegrees * (1 - t));
    }
}

RotateBy* RotateBy::create(float durationSeconds, float degrees) {
    return makeAutoreleased<RotateBy>(checkedDuration(durationSeconds, "RotateBy"), degrees);
}
RotateBy* RotateBy::clone() const {
    return makeAutoreleased<RotateBy>(duration(), m_degrees);
}
RotateBy* RotateBy::reverse() const {
    return makeAutoreleased<RotateBy>(duration(), -m_degrees);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startDegrees = target->rotation();
}

void RotateBy::update(float t) {
    if (m_target) {
        // The amount is not reduced by whole turns, so 720 spins the node twice. Each frame counts
        // from the captured start, so a rotation set from outside during the run is overwritten,
        // unlike the displacement that MoveBy carries along.
        m_target->setRotation(m_startDegrees + m_degrees * t);
    }
}

// --- Blink ----------------------------------------------------------------------------------

Blink* Blink::create(float durationSeconds, unsigned blinks) {
    return makeAutoreleased<Blink>(checkedDuration(durationSeconds, "Blink"), blinks);
}
Blink* Blink::clone() const {
    return makeAutoreleased<Blink>(duration(), m_blinks);
}
Blink* Blink::reverse() const {
    return clone();
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_originalVisible = target->isVisible();
}

void Blink::update(float t) {
    // With zero blinks the slice would be infinite, and the comparison below would keep the node
    // hidden for the whole run.
    if (!m_target || m_blinks == 0) {
        return;
    }
    // Each slice is hidden in its first half and visible in its second. Two blinks give slices of
    // 0.5: hidden up to t = 0.25, visible until 0.5, hidden up to 0.75, then visible. At t = 1 the
    // remainder is 0 again, which means hidden, so the final state depends on stop().
    const float slice = 1.0f / static_cast<float>(m_blinks);
    m_target->setVisible(std::fmod(t, slice) > slice / 2);
}

// Puts back the visibility captured at the start, whether the action finished or was cut short. It
// needs m_target, so it comes before the base class's stop.
void Blink::stop() {
    if (m_target) {
        m_target->setVisible(m_originalVisible);
    }
    ActionInterval::stop();
}

} // namespace engine
