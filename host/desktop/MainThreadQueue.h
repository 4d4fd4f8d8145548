#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Work the desktop host hands back to the game loop, run between frames on the main thread,
// like the answers a phone's host activity posts to the game's thread.
class MainThreadQueue {
public:
    void post(std::function<void()> task, int afterFrames = 0) {
        m_tasks.push_back({m_frame + afterFrames, std::move(task)});
    }
    // Runs every task that is due; tasks posted meanwhile wait for a later frame.
    void runDue() {
        std::vector<Task> due;
        std::erase_if(m_tasks, [&](Task& t) {
            if (t.frame <= m_frame) {
                due.push_back(std::move(t));
                return true;
            }
            return false;
        });
        for (Task& task : due) {
            task.run();
        }
        ++m_frame;
    }
    bool empty() const { return m_tasks.empty(); }

private:
    struct Task {
        int64_t frame;
        std::function<void()> run;
    };
    std::vector<Task> m_tasks;
    int64_t m_frame = 0;
};
