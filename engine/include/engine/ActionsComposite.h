#pragma once

#include "engine/Action.h"

#include <concepts>
#include <vector>

namespace engine {

// Every composite starts a sub-action when its time comes, steps it, and stops it exactly once:
// when it ends, or when the composite is stopped while it runs. A sub-action that ends in the
// same frame as its predecessor starts in that frame, so an instant placed after d seconds of
// other actions fires on the frame where those d seconds have passed. If a sub-action stops
// the composite (a callback removing the target with clean-up, replacing the actions), the
// rest of the composite does not run.
//
// A sub-action object belongs to one composite; give clones to several.

// Runs actions one after another. Duration: the sum. Null when an action is null.
class Sequence : public ActionInterval {
public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... More>
    requires(std::convertible_to<More, FiniteTimeAction*>&&...) static Sequence* create(
        FiniteTimeAction* first, More... more) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(more)...});
    }
    Sequence* clone() const override;
    // The reversed actions in reverse order; null when one of them has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit Sequence(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    std::vector<RefPtr<FiniteTimeAction>> m_actions;
    std::vector<double> m_startSeconds;
    size_t m_current = 0;
    bool m_currentRunning = false;
};

// Runs actions side by side, all starting together; each ends at its own time. Duration: the
// longest. Null when an action is null.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... More>
    requires(std::convertible_to<More, FiniteTimeAction*>&&...) static Spawn* create(FiniteTimeAction* first,
                                                                                     More... more) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(more)...});
    }
    Spawn* clone() const override;
    // The reversed actions, the shorter ones delayed so that all of them end together as they
    // started together; null when one of them has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit Spawn(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    enum class State : unsigned char { Idle, Running, Done };
    std::vector<RefPtr<FiniteTimeAction>> m_actions;
    std::vector<State> m_states;
};

// Runs an action `times` times in a row (0: does nothing, done in one frame). Null when the
// action is null.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    // The reversed action repeated; null when it has no reverse.
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    unsigned times() const { return m_times; }

protected:
    Repeat(FiniteTimeAction* action, unsigned times);
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    RefPtr<FiniteTimeAction> m_inner;
    unsigned m_times;
    unsigned m_completed = 0;
    bool m_innerRunning = false;
};

// Runs an action again and again until stopped; never done. Time left over when a cycle ends
// in the middle of a frame goes to the next cycle, so the cycles keep their rhythm. Not a
// FiniteTimeAction: it cannot be put inside a sequence. Null when the action is null or has
// no duration (it would repeat without end inside one frame).
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    // The reversed action repeated forever; null when it has no reverse.
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return false; }

protected:
    explicit RepeatForever(ActionInterval* action) : m_inner(action) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    RefPtr<ActionInterval> m_inner;
    double m_cycleSeconds = 0;
    bool m_innerRunning = false;
};

} // namespace engine
