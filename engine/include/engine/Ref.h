#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// Intrusive reference count. Objects start with one reference owned by whoever created them;
// factories hand that reference to the frame's release pool (autorelease), so a caller that
// keeps an object retains it or gives it to a parent.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    void release();
    // Releases the reference at the end of the current frame instead of now.
    Ref* autorelease();
    int referenceCount() const { return m_referenceCount; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    int m_referenceCount = 1;
};

// Releases deferred references; the director drains it once per frame, after every callback has returned.
class ReleasePool {
public:
    static void add(Ref* object);
    static void drain();
    static size_t pendingCount();
};

// Owning pointer that retains on copy and releases on destruction.
template <typename T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : m_object(object) {
        if (m_object) {
            m_object->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_object) {}
    RefPtr(RefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    void reset() {
        if (T* object = std::exchange(m_object, nullptr)) {
            object->release();
        }
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const T* other) const { return m_object == other; }

private:
    T* m_object = nullptr;
};

// Makes a factory's result: a new object whose first reference goes to the release pool,
// or null (and the object freed) when init() fails.
template <typename T, typename... Args> T* makeAutoreleased(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->autorelease();
    return object;
}

} // namespace engine
