#include "engine/Log.h"
#include "engine/MessageBox.h"

#include <SDL.h>

namespace engine {
namespace {

// Kept in this file: nothing outside reaches it except through createDialogMessageBox.
class SdlMessageBox : public MessageBox {
public:
    explicit SdlMessageBox(SDL_Window* window) : m_window(window) {}

    void show(const std::string& text, const std::string& title) override {
        // The log keeps the text even when the dialog appears: bug reports quote the log.
        logInfo("message box [%s]: %s", title.c_str(), text.c_str());
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), m_window) !=
            0) {
            logWarning("message box: cannot show a dialog (%s); the text is only in the log", SDL_GetError());
        }
    }

private:
    SDL_Window* m_window;
};

} // namespace

std::unique_ptr<MessageBox> createDialogMessageBox(void* sdlWindow) {
    return std::make_unique<SdlMessageBox>(static_cast<SDL_Window*>(sdlWindow));
}

} // namespace engine
