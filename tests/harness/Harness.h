#pragma once

#include "engine/Assert.h"
#include "engine/Director.h"
#include "engine/MessageBox.h"
#include "engine/Node.h"
#include "engine/RecordingAudio.h"
#include "engine/Scene.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace harness {

// Boots a headless director in a fresh temporary writable directory, with the recording audio
// and message box, a fixed clock and a fixed random seed, and a recorder of the notifications posted
// (NotificationCenter::postedNames). Destroying it ends the director and
// removes the directory. One harness at a time.
class Harness {
public:
    struct Options {
        engine::Size framePixels{640, 1136};
        engine::Platform platform = engine::Platform::Android;
        engine::Size designSize{577, 1024};
        float contentScaleFactor = 1.0f;
        int64_t clockEpochSeconds = 1767225600; // 2026-01-01 00:00:00 UTC
        uint32_t seed = 12345;
        std::vector<std::string> searchPaths;
        // Where relative search paths start (the game names "resources-large"); "" = the working directory.
        std::string resourceRoot;
        // Make a headless software renderer, so that frames can be looked at. Frames are drawn only when
        // saveFrame asks for one (drawing is most of a frame's cost), unless drawEveryFrame is set.
        bool render = false;
        bool drawEveryFrame = false;
    };

    Harness();
    explicit Harness(Options options);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // --- Time ---------------------------------------------------------------------------------
    void stepFrames(int frames);
    // Whole frames covering the seconds (at the director's interval), rounded to the nearest frame.
    void advanceSeconds(double seconds);

    // --- Input (points as fractions of the visible area, from its bottom left) ----------------
    engine::Vec2 screenPoint(float a, float b) const;
    // Press and release at one point, with one frame between them.
    void tap(float a, float b);
    void touchDown(float a, float b);
    void touchMove(float a, float b);
    void touchUp(float a, float b);
    // Press at the first point, move to the second over the seconds frame by frame, release.
    void drag(float a1, float b1, float a2, float b2, double seconds);
    void pressBack();

    // --- Looking ------------------------------------------------------------------------------
    engine::Scene* scene() const;
    // The node reached by following child tags from the scene (or from `from`); null if any is missing.
    engine::Node* find(std::initializer_list<int> tagPath) const;
    engine::Node* findFrom(engine::Node* from, std::initializer_list<int> tagPath) const;

    engine::RecordingAudio& audio() const;
    engine::RecordingMessageBox& messageBox() const;
    engine::Store& store() const;
    // Closes and reopens the store from its file, as a restart would.
    void reopenStore();
    const std::string& dataDirectory() const { return m_dataDirectory; }
    const std::vector<std::string>& logLines() const { return m_logLines; }
    bool logged(const std::string& fragment) const;
    // Draws the current frame and writes it (PNG, or JPEG for ".jpg"); needs Options.render. Runs two
    // frames (draw, then the capture's answer). False when it failed.
    bool saveFrame(const std::string& path);
    const std::vector<engine::AssertReport>& asserts() const { return engine::assertReports(); }

private:
    void boot();
    Options m_options;
    std::unique_ptr<engine::SdlRenderer> m_renderer;
    std::string m_dataDirectory;
    std::vector<std::string> m_logLines;
    int m_touchId = 1;
};

// The running scene's first child of type T (a game layer), or null.
template <typename T> T* layerOf(const Harness& h) {
    engine::Scene* scene = h.scene();
    if (!scene) {
        return nullptr;
    }
    for (engine::Node* child : scene->children()) {
        if (T* layer = dynamic_cast<T*>(child)) {
            return layer;
        }
    }
    return nullptr;
}

} // namespace harness
