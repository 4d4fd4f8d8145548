#pragma once

#include "engine/Renderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace engine {

// The renderer. Headless, and for a window by default, it draws with our own software rasteriser
// (SoftwareRasterizer: bilinear, premultiplied render targets, exact shared edges) into a frame buffer;
// SDL only shows finished frames. A frame is compared with the one drawn before, draw by draw, and drawn
// again only in the few rectangles where they differ (the pixels are those of a whole redraw); a window
// is then shown only those rectangles. With $SORAHAMI_RENDERER set to "accelerated" a window draws through
// SDL_RenderGeometry on the GPU instead, and falls back to the software path when there is none.
//
// Why software by default: the game must hold 50 fps in a ~520 x 920 window on machines without a GPU,
// where SDL's "accelerated" renderer is Mesa's llvmpipe (or nothing) and SDL's own software geometry
// costs more than a whole frame; our rasteriser draws the fullest meditation frame (577 x 1024) in a
// few milliseconds. And a headless frame then is exactly the frame a player sees, so a test can look at
// one. The GPU path is for machines that have one and does not promise identical pixels.
// Design coordinates are mapped to frame pixels through the director's GLView. Creating one installs
// the transition painter.
class SdlRenderer : public Renderer {
public:
    // Null (logged) when SDL cannot make the surface or the renderer.
    static std::unique_ptr<SdlRenderer> createHeadless(Size framePixels);
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window);
    // Headless, drawing straight into memory the caller owns: each pixel one 32-bit ARGB word
    // (0xAARRGGBB in native byte order), rows top to bottom, `stridePixels` words apart. A host that
    // shows frames itself hands its buffer here, so no frame is copied. Null (logged) for a null
    // buffer or a size of zero; the memory must stay valid until the next setFrameBuffer or the
    // renderer's end.
    static std::unique_ptr<SdlRenderer> createForBuffer(uint32_t* pixels, int width, int height,
                                                        int stridePixels);
    // Later frames go into this memory. The memory of the frame before, of the same size and stride,
    // is taken to hold that frame still (the host wrote nothing into it): only what changes is drawn
    // into it. Other memory (another buffer, a new surface size) gets the next frame in full, even if
    // unchanged. Only for a renderer made by createForBuffer; false (and nothing changed) for a null
    // buffer or a bad size.
    bool setFrameBuffer(uint32_t* pixels, int width, int height, int stridePixels);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount, BlendMode blend) override;
    void beginFrame() override;
    void endFrame() override;
    bool pushRenderTarget(Texture* target) override;
    void popRenderTarget() override;
    Size framePixels() const override;
    Rect frameRectInDesign() const override;
    bool readPixels(std::vector<uint8_t>& rgba, int& widthPixels, int& heightPixels) override;

    // Writes the last frame to a file in the writable directory; see captureScreen() in Capture.h.
    void saveLastFrame(const std::string& filename, std::function<void(bool, const std::string&)> callback);

    // Runs every queued draw now (SDL may batch them until a read or a present). The software path
    // records a frame as it is visited and draws it at its end (endFrame, a flush, a present or a
    // read), only where it differs from the last one drawn.
    void flush();

    // Shows the frame in the window (nothing headless) when it differs from the one shown: only the
    // rectangles that changed, through the window's surface. A window's frame keeps the size the window
    // had when the renderer was made; a window of another size is shown all of it, scaled to fit with
    // black bars beside it. Call once after each director step.
    void present();

    // A rectangle of frame pixels, origin at the top left, y down.
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const PixelRect&) const = default;
    };
    // The pixels of the frame buffer that changed since the last call (or since the renderer was made):
    // a few rectangles that do not overlap, none when nothing changed, the whole frame after a frame
    // drawn in full. A host that shows the buffer itself (createForBuffer) takes them after each frame
    // and copies out only those; present() takes them for a window.
    std::vector<PixelRect> takeDamage();
    // The window lost its picture (uncovered, resized): the next frame is drawn in full and shown, even
    // if it is the frame already shown.
    void presentAgain();
    // Where a frame of `frame` pixels goes in an `area`: the largest rectangle of the frame's shape,
    // centred, with origin at the area's top left. Empty when either size is.
    static Rect letterbox(Size frame, Size area);
    bool isHeadless() const;
    // Software frames are drawn in horizontal bands on this many threads (the caller's included); by
    // default a pool sized to the machine. The pixels are the same for any number.
    void setDrawThreads(int threads);
    int drawThreads() const;

    struct Stats {
        // Frames begun (director frames that drew).
        uint64_t frames = 0;
        // Software frames rasterised, and those skipped because they were the frame already drawn.
        uint64_t framesDrawn = 0;
        uint64_t framesUnchanged = 0;
        // Of the frames drawn, those drawn only where they changed.
        uint64_t framesDrawnInPart = 0;
        // Frame pixels rasterised (all of a frame drawn in full, the damaged rectangles of one drawn in
        // part).
        uint64_t pixelsDrawn = 0;
        // Backdrops made: the unchanging first draws of a frame kept as pixels (see the source).
        uint64_t backdropsMade = 0;
        // Frames handed to the window.
        uint64_t framesPresented = 0;
        uint64_t drawCalls = 0;
        uint64_t triangles = 0;
        uint64_t textureUploads = 0;
    };
    const Stats& stats() const;
    void resetStats();

private:
    struct Impl;
    explicit SdlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
