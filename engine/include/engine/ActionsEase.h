#pragma once

#include "engine/Action.h"

namespace engine {

// Runs an interval action with its progress reshaped by a curve. The curves map 0 to 0 and
// 1 to 1 exactly, so the wrapped action ends exactly where it would alone.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    ActionInterval* innerAction() const { return m_inner.get(); }

protected:
    explicit ActionEase(ActionInterval* action);
    // The wrapped action's progress at progress t of this one.
    virtual float ease(float t) const = 0;

private:
    RefPtr<ActionInterval> m_inner;
    bool m_innerRunning = false;
};

// Rates that are not positive and finite are logged and replaced by 1 (linear).
// The factories return null when the action is null.

// Slow start: t^rate. Its reverse is EaseOut of the reversed action (the mirrored feel).
class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    ActionEase* reverse() const override;
    float rate() const { return m_rate; }

protected:
    EaseIn(ActionInterval* action, float rate) : ActionEase(action), m_rate(rate) {}
    float ease(float t) const override;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    float m_rate;
};

// Slow end: t^(1/rate). Its reverse is EaseIn of the reversed action (the mirrored feel).
class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    ActionEase* reverse() const override;
    float rate() const { return m_rate; }

protected:
    EaseOut(ActionInterval* action, float rate) : ActionEase(action), m_rate(rate) {}
    float ease(float t) const override;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    float m_rate;
};

// Slow start and end: (2t)^rate / 2 in the first half, mirrored in the second. Symmetric, so
// its reverse (of the reversed action) is exact.
class EaseInOut : public ActionEase {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;
    float rate() const { return m_rate; }

protected:
    EaseInOut(ActionInterval* action, float rate) : ActionEase(action), m_rate(rate) {}
    float ease(float t) const override;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    float m_rate;
};

// 2^(10(t - 1)), exactly 0 at t = 0. The exact reverse of EaseExponentialOut.
class EaseExponentialIn : public ActionEase {
public:
    static EaseExponentialIn* create(ActionInterval* action);
    EaseExponentialIn* clone() const override;
    ActionEase* reverse() const override;

protected:
    explicit EaseExponentialIn(ActionInterval* action) : ActionEase(action) {}
    float ease(float t) const override;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// 1 - 2^(-10t), exactly 1 at t = 1. The exact reverse of EaseExponentialIn.
class EaseExponentialOut : public ActionEase {
public:
    static EaseExponentialOut* create(ActionInterval* action);
    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;

protected:
    explicit EaseExponentialOut(ActionInterval* action) : ActionEase(action) {}
    float ease(float t) const override;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

} // namespace engine
