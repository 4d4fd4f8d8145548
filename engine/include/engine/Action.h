#pragma once

#include "engine/Ref.h"

#include <vector>

namespace engine {

class Node;

// A timed change of a node. The action manager steps every running action once per frame,
// starting with the frame after runAction(); an action of d seconds is done on the frame
// where d seconds have passed (a 0.3 s action at 50 frames per second ends on frame 15).
class Action : public Ref {
public:
    static constexpr int InvalidTag = -1;

    // A fresh action with the same parameters, not started.
    virtual Action* clone() const = 0;
    // The action that undoes this one (the inverse motion); null when there is none.
    virtual Action* reverse() const = 0;

    virtual void startWithTarget(Node* target);
    // Called once when the action ends or is stopped; the target is forgotten afterwards.
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Sets progress t in [0, 1].
    virtual void update(float t);
    virtual bool isDone() const = 0;

    Node* target() const { return m_target; }
    Node* originalTarget() const { return m_originalTarget; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Action() = default;
    Node* m_target = nullptr;
    Node* m_originalTarget = nullptr;

private:
    int m_tag = InvalidTag;
    bool m_managed = false;
    friend class ActionManager;
};

class FiniteTimeAction : public Action {
public:
    float duration() const { return m_durationSeconds; }
    void setDuration(float seconds) { m_durationSeconds = seconds; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    float m_durationSeconds = 0;
};

// Base of actions that take time. Subclasses implement update(t).
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    double elapsed() const { return m_elapsedSeconds; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

    // Tolerance of the end test: float durations summed over fixed frames must end on the
    // frame where they are due, not one frame late.
    static constexpr double EndToleranceSeconds = 1e-5;

protected:
    explicit ActionInterval(float durationSeconds = 0);

private:
    double m_elapsedSeconds = 0;
};

// Base of actions that happen at once (show, hide, call a function...). Subclasses implement update(t).
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

private:
    bool m_done = false;
};

// Steps every running action. Nodes whose actions are not active (not running, or paused) keep them
// without advancing.
class ActionManager {
public:
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t numberOfRunningActionsInTarget(const Node* target) const;
    void update(float dt);
    size_t size() const;

private:
    struct Entry {
        Node* target;
        RefPtr<Action> action;
    };
    void detach(Entry& entry);
    std::vector<Entry> m_entries;
    bool m_updating = false;
};

} // namespace engine
