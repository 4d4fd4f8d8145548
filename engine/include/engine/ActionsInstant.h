#pragma once

#include "engine/Action.h"

#include <functional>

namespace engine {

// Makes the node visible. Its reverse is Hide.
class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Show() = default;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Makes the node invisible. Its reverse is Show.
class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Hide() = default;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Removes the node from its parent with clean-up, which also stops the action running this one
// (the rest of a sequence does not run). The node stays valid until the end of the frame.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    RemoveSelf* clone() const override;
    // Null: a removal cannot be undone.
    RemoveSelf* reverse() const override;
    void update(float t) override;

protected:
    RemoveSelf() = default;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Calls a function. The function may replace the scene, remove the target or run actions on
// it. Null when the function is empty.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    CallFunc* clone() const override;
    // The same call: a call has no direction, and a reversed sequence still makes it.
    CallFunc* reverse() const override;
    void update(float t) override;

protected:
    explicit CallFunc(std::function<void()> function) : m_function(std::move(function)) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    std::function<void()> m_function;
};

// Calls a function with the action's target. Same rules as CallFunc.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> function);
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override;
    void update(float t) override;

protected:
    explicit CallFuncN(std::function<void(Node*)> function) : m_function(std::move(function)) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    std::function<void(Node*)> m_function;
};

} // namespace engine
