/*
 * Node actions that do their whole work in one update call and ignore its time argument: showing,
 * hiding, removal from the parent and calling a function. The factories hand out autoreleased
 * objects, so a caller that keeps one across frames must retain it. Without a target, update does
 * nothing.
 */
#include "engine/ActionsInstant.h"

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

Show* Show::create() {
    return makeAutoreleased<Show>();
}
Show* Show::clone() const {
    return create();
}
ActionInstant* Show::reverse() const {
    return Hide::create();
}
void Show::update(float) {
    if (m_target) {
        m_target->setVisible(true);
    }
}

Hide* Hide::create() {
    return makeAutoreleased<Hide>();
}
Hide* Hide::clone() const {
    return create();
}
ActionInstant* Hide::reverse() const {
    return Show::create();
}
void Hide::update(float) {
    if (m_target) {
        m_target->setVisible(false);
    }
}

RemoveSelf* RemoveSelf::create() {
    return makeAutoreleased<RemoveSelf>();
}
RemoveSelf* RemoveSelf::clone() const {
    return create();
}
// Removal has no inverse, so the result is null and callers must check for it before using it.
RemoveSelf* RemoveSelf::reverse() const {
    return nullptr;
}
void RemoveSelf::update(float) {
    // The clean-up stops this action (and whatever runs it) before removeFromParent returns.
    if (m_target) {
        m_target->removeFromParent(Node::Cleanup::Yes);
    }
}

CallFunc* CallFunc::create(std::function<void()> function) {
    // Calling an empty std::function throws std::bad_function_call, so it is turned away here
    // rather than when update runs.
    if (!function) {
        logError("CallFunc::create: empty function");
        return nullptr;
    }
    return makeAutoreleased<CallFunc>(std::move(function));
}
CallFunc* CallFunc::clone() const {
    return makeAutoreleased<CallFunc>(m_function);
}
// An arbitrary function has no known inverse; playing it backwards calls the same function again.
CallFunc* CallFunc::reverse() const {
    return clone();
}
void CallFunc::update(float) {
    // The action outlives the call: whoever steps it holds a reference.
    if (m_target) {
        m_function();
    }
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    if (!function) {
        logError("CallFuncN::create: empty function");
        return nullptr;
    }
    return makeAutoreleased<CallFuncN>(std::move(function));
}
CallFuncN* CallFuncN::clone() const {
    return makeAutoreleased<CallFuncN>(m_function);
}
CallFuncN* CallFuncN::reverse() const {
    return clone();
}
void CallFuncN::update(float) {
    if (Node* target = m_target) {
        m_function(target);
    }
}

} // namespace engine
