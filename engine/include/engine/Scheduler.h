#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Node;

// Per-frame updates and timers of nodes. Callbacks of a node that is not active are held, not run.
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    static constexpr unsigned RepeatForever = ~0u;

    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    // Replaces a timer of the same key on the same target.
    void schedule(Node* target, const std::string& key, Callback callback, float intervalSeconds,
                  unsigned repeats, float delaySeconds);
    void unschedule(Node* target, const std::string& key);
    bool isScheduled(const Node* target, const std::string& key) const;
    void unscheduleAllForTarget(Node* target);

    // Per-frame updates first (in the order they were scheduled), then timers.
    void update(float dt);

private:
    struct Timer {
        Node* target;
        std::string key;
        Callback callback;
        double intervalSeconds;
        double delaySeconds;
        unsigned repeatsLeft;
        double elapsedSeconds = 0;
        bool delayDone = false;
        bool cancelled = false;
    };
    void fire(Timer& timer, float dt);

    std::vector<Node*> m_updates;
    std::vector<std::shared_ptr<Timer>> m_timers;
};

} // namespace engine
