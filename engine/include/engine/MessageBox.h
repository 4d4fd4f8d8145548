#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// The platform's modal message box: a title, a text and an OK button. show() returns once the
// player has dismissed it (or at once where nothing can be shown). Main thread only.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(const std::string& text, const std::string& title) = 0;

    // The installed one; a recording one until a host installs another.
    static MessageBox& shared();
    // Passing null reinstalls a fresh recording one.
    static void setShared(std::unique_ptr<MessageBox> box);
};

// Shows nothing: logs every box and keeps it, for tests and headless runs.
class RecordingMessageBox : public MessageBox {
public:
    struct Shown {
        std::string title;
        std::string text;
        bool operator==(const Shown&) const = default;
    };

    void show(const std::string& text, const std::string& title) override;

    const std::vector<Shown>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    std::vector<Shown> m_shown;
};

// A real SDL dialog parented to sdlWindow (an SDL_Window*, or null for none). Where no dialog can
// be shown (no display) it logs the text and returns.
std::unique_ptr<MessageBox> createDialogMessageBox(void* sdlWindow);

} // namespace engine
