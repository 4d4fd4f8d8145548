#pragma once

#include "engine/PixelMemory.h"
#include "engine/Ref.h"
#include "engine/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A picture in pixels. Pixel pictures hold their RGBA bytes (straight alpha, rows top to bottom) until a
// renderer has made its own copy, in the form it draws from, and calls releasePixels(); render targets
// live only on the renderer's side.
class Texture : public Ref {
public:
    // The renderer's copy of a texture. The renderer that made it decides whether it is still valid.
    class BackendHandle {
    public:
        virtual ~BackendHandle() = default;
    };

    enum class Kind { Pixels, RenderTarget };

    // rgba holds widthPixels * heightPixels * 4 bytes; null when the sizes do not match.
    static Texture* createWithPixels(int widthPixels, int heightPixels, PixelBytes rgba,
                                     float contentScale = 1, std::string path = {});
    // A texture that nodes can be drawn into (see Renderer::pushRenderTarget).
    static Texture* createRenderTarget(int widthPixels, int heightPixels);

    int pixelsWide() const { return m_widthPixels; }
    int pixelsHigh() const { return m_heightPixels; }
    // Design units: pixels divided by the content scale the texture was made with.
    Size contentSize() const;
    float contentScale() const { return m_contentScale; }
    // The file it was loaded from ("" for made textures).
    const std::string& path() const { return m_path; }
    Kind kind() const { return m_kind; }

    // Empty once released.
    const PixelBytes& pixels() const { return m_pixels; }
    // Frees the RGBA bytes: the renderer that calls it keeps the only copy, in its own form (a picture
    // held twice would double the game's memory). Sizes, version and the backend copy stay.
    void releasePixels() const;
    bool hasPixels() const { return !m_pixels.empty(); }
    // Replaces the picture (same rules as createWithPixels); false and unchanged when the sizes do not match.
    bool setPixels(int widthPixels, int heightPixels, PixelBytes rgba);
    // Bumped by every change of the pixels, so a renderer knows when to upload again.
    uint32_t version() const { return m_version; }
    // Unique for the life of the program, unlike an address that a later texture may take over.
    uint64_t serial() const { return m_serial; }

    BackendHandle* backendHandle() const { return m_backend.get(); }
    void setBackendHandle(std::unique_ptr<BackendHandle> handle) const { m_backend = std::move(handle); }

private:
    Texture(Kind kind, int widthPixels, int heightPixels, float contentScale, std::string path);
    ~Texture() override;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

    Kind m_kind;
    int m_widthPixels;
    int m_heightPixels;
    float m_contentScale;
    std::string m_path;
    mutable PixelBytes m_pixels;
    uint32_t m_version = 1;
    uint64_t m_serial;
    mutable std::unique_ptr<BackendHandle> m_backend;
};

} // namespace engine
