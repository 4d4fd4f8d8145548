#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Keeps the latest posted names for tests: at least the last `capacity`, never more than twice as
// many, oldest first. The game runs without one, so that an idle game's posts cost no memory.
class NotificationRecorder {
public:
    static constexpr size_t DefaultCapacity = 1024;
    explicit NotificationRecorder(size_t capacity = DefaultCapacity) : m_capacity(capacity) {}
    void record(const std::string& name);
    const std::vector<std::string>& names() const { return m_names; }
    void clear() { m_names.clear(); }
    size_t capacity() const { return m_capacity; }

private:
    size_t m_capacity;
    std::vector<std::string> m_names;
};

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
    // Test support: the recorder sees every post while it is installed (null removes it).
    void setRecorder(std::unique_ptr<NotificationRecorder> recorder) { m_recorder = std::move(recorder); }
    NotificationRecorder* recorder() const { return m_recorder.get(); }
    // The recorder's names (empty without one), oldest first.
    const std::vector<std::string>& postedNames() const;
    void clearPostedNames();

private:
    struct Observer {
        const void* target;
        std::string name;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> m_observers;
    std::unique_ptr<NotificationRecorder> m_recorder;
    int m_postDepth = 0;
};

} // namespace engine
