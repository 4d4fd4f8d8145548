#include "engine/Capture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"

#include <vector>

namespace engine {
namespace {

// Owns the deliveries: a node of the engine's own that is never in a scene, so scene changes and
// Director::end() do not cancel a pending report.
Node& deliveryNode() {
    static Node* node = [] {
        Node* made = Node::create();
        made->retain();
        made->onEnter();
        return made;
    }();
    return *node;
}

void deliver(CaptureCallback callback, bool succeeded, std::string path) {
    if (!callback) {
        return;
    }
    static unsigned serial = 0;
    const std::string key = "capture." + std::to_string(++serial);
    deliveryNode().scheduleOnce([callback = std::move(callback), succeeded,
                                 path = std::move(path)](float) { callback(succeeded, path); },
                                key, 0);
}

} // namespace

void saveFrame(Renderer& renderer, const std::string& filename, CaptureCallback callback) {
    const std::string path = !filename.empty() && filename.front() == '/'
                                 ? filename
                                 : FileUtils::instance().writablePath() + filename;
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    if (filename.empty() || !renderer.readPixels(rgba, width, height)) {
        logError("Capture: no frame to write to %s", path.c_str());
        deliver(std::move(callback), false, path);
        return;
    }
    std::string error;
    const bool written = saveImageFile(path, Image{width, height, std::move(rgba)}, error);
    if (!written) {
        logError("Capture: cannot write %s: %s", path.c_str(), error.c_str());
    }
    deliver(std::move(callback), written, path);
}

void captureScreen(const std::string& filename, CaptureCallback callback) {
    Renderer* renderer = Director::instance().renderer();
    if (!renderer) {
        const std::string path = FileUtils::instance().writablePath() + filename;
        logError("Capture: no renderer; %s not written", path.c_str());
        deliver(std::move(callback), false, path);
        return;
    }
    // A director that draws on request has no last frame of the world as it stands: draw it now.
    if (Director::instance().drawing() == Director::Drawing::OnRequest) {
        Director::instance().drawNow();
    }
    saveFrame(*renderer, filename, std::move(callback));
}

} // namespace engine
