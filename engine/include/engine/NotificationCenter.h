#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Named notifications without payload, delivered synchronously on the main thread.
// A post reaches every observer of the name in registration order. A post made during a post
// is delivered in full before the outer one goes on; an observer removed during a post is not
// called afterwards; one added during a post first hears the next post.
class NotificationCenter {
public:
    using Handler = std::function<void()>;

    static NotificationCenter& instance();

    // A target registers each name once; a second registration of the same pair is ignored.
    void addObserver(const void* target, Handler handler, const std::string& name);
    template <typename T> void addObserver(T* target, void (T::*method)(), const std::string& name) {
        addObserver(
            static_cast<const void*>(target), [target, method] { (target->*method)(); }, name);
    }
    void removeObserver(const void* target, const std::string& name);
    void removeAllObservers(const void* target);
    void postNotification(const std::string& name);

    size_t observerCount(const std::string& name) const;
    size_t observerCount() const;
    // Every name posted since the last clear, in order (tests).
    const std::vector<std::string>& postedNames() const { return m_posted; }
    void clearPostedNames() { m_posted.clear(); }

private:
    struct Observer {
        const void* target;
        std::string name;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> m_observers;
    std::vector<std::string> m_posted;
    int m_postDepth = 0;
};

} // namespace engine
