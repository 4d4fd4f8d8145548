/*
 * Delivers named notifications to registered handlers within the posting call and, when a recorder
 * is present, keeps the names of recent posts. A post copies the list of matching observers, then
 * calls them in registration order, so handlers may add or remove observers meanwhile. Removal
 * flags an entry first; flagged entries are erased once the post depth, shared by posting and
 * removal, is back at zero.
 */
#include "engine/NotificationCenter.h"

#include <algorithm>

namespace engine {

void NotificationRecorder::record(const std::string& name) {
    // Dropping the oldest half at once keeps a post's cost constant on average.
    if (m_capacity > 0 && m_names.size() >= 2 * m_capacity) {
        // With a capacity of 3 and 6 names stored, the first 4 go, and the push below makes it the
        // newest 3.
        m_names.erase(m_names.begin(), m_names.end() - static_cast<std::ptrdiff_t>(m_capacity) + 1);
    }
    if (m_capacity > 0) {
        m_names.push_back(name);
    }
}

const std::vector<std::string>& NotificationCenter::postedNames() const {
    // Callers get a reference, so the empty answer needs storage that outlives this call.
    static const std::vector<std::string> none;
    return m_recorder ? m_recorder->names() : none;
}

void NotificationCenter::clearPostedNames() {
    if (m_recorder) {
        m_recorder->clear();
    }
}

NotificationCenter& NotificationCenter::instance() {
    // Allocated once and not deleted, so destructors of static objects can still reach it at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* target, Handler handler, const std::string& name) {
    const bool exists = std::any_of(m_observers.begin(), m_observers.end(), [&](const auto& o) {
        // A flagged entry does not count, so a handler can remove its observer and register it
        // again during one post. For a live duplicate the first handler stays and the new one is
        // dropped.
        return !o->removed && o->target == target && o->name == name;
    });
    if (exists) {
        return;
    }
    m_observers.push_back(std::make_shared<Observer>(Observer{target, name, std::move(handler)}));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    for (auto& observer : m_observers) {
        if (observer->target == target && observer->name == name) {
            observer->removed = true;
        }
    }
    if (m_postDepth == 0) {
        std::erase_if(m_observers, [](const auto& o) { return o->removed; });
    }
}

void NotificationCenter::removeAllObservers(const void* target) {
    for (auto& observer : m_observers) {
        if (observer->target == target) {
            observer->removed = true;
        }
    }
    if (m_postDepth == 0) {
        std::erase_if(m_observers, [](const auto& o) { return o->removed; });
    }
}

void NotificationCenter::postNotification(const std::string& name) {
    if (m_recorder) {
        m_recorder->record(name);
    }
    // Observers added by a handler wait for the next post. The shared pointers keep each receiver
    // alive until the loop ends.
    std::vector<std::shared_ptr<Observer>> receivers;
    for (const auto& observer : m_observers) {
        if (!observer->removed && observer->name == name) {
            receivers.push_back(observer);
        }
    }
    ++m_postDepth;
    for (const auto& observer : receivers) {
        // An earlier handler of this same post may have removed this observer.
        if (!observer->removed) {
            // Copy: the handler may remove its own observer, which clears nothing it is using.
            Handler handler = observer->handler;
            handler();
        }
    }
    // Handlers may post in turn; the outermost post does the erasing.
    if (--m_postDepth == 0) {
        std::erase_if(m_observers, [](const auto& o) { return o->removed; });
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(m_observers.begin(), m_observers.end(),
                                             [&](const auto& o) { return !o->removed && o->name == name; }));
}

size_t NotificationCenter::observerCount() const {
    return static_cast<size_t>(
        std::count_if(m_observers.begin(), m_observers.end(), [](const auto& o) { return !o->removed; }));
}

} // namespace engine
