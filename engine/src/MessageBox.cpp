/*
 * Keeps one shared message box, created on first use unless setShared() has supplied one. The
 * default kind only logs and records its messages.
 */
#include "engine/MessageBox.h"

#include "engine/Log.h"

namespace engine {
namespace {

std::unique_ptr<MessageBox>& sharedSlot() {
    static std::unique_ptr<MessageBox> box;
    return box;
}

} // namespace

MessageBox& MessageBox::shared() {
    std::unique_ptr<MessageBox>& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<RecordingMessageBox>();
    }
    return *slot;
}

void MessageBox::setShared(std::unique_ptr<MessageBox> box) {
    // Null installs a fresh recording box. The old box is destroyed, ending any reference obtained
    // from shared().
    sharedSlot() = box ? std::move(box) : std::make_unique<RecordingMessageBox>();
}

void RecordingMessageBox::show(const std::string& text, const std::string& title) {
    logInfo("message box [%s]: %s", title.c_str(), text.c_str());
    m_shown.push_back({title, text});
}

} // namespace engine
