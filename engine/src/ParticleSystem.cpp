/*
 * Reads a particle emitter from a plist and runs it. load() turns the dictionary into bounded
 * settings, update() emits, moves and retires particles, and draw() gathers the living ones into a
 * single batch of quads. At birth a particle gets its start values and its rates of change per
 * second, so update() only adds rate times dt. Positions are kept relative to the emitter,
 * together with the emitter's world position at birth, which lets draw() leave free particles
 * behind when the emitter moves. The factories return null when load() refuses the data.
 */
#include "engine/ParticleSystem.h"

#include "engine/Action.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Plist.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace engine {
namespace {

constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// Particle editors cap emitters far below this; a larger count is a damaged file.
constexpr int MaxParticlesLimit = 10000;
// The largest particle drawn, in design units (a quarter of the design height). Editors' own sliders
// stop well below; a file asking for more is clamped so that one frame cannot fill the screen many times.
constexpr float MaxParticleSize = 256.0f;
// What one emitter may cover at once when every particle is as large as it can get: four design screens
// of pixels. A larger emitter keeps fewer particles.
constexpr double MaxCoveredArea = 4.0 * 577.0 * 1024.0;

// A missing key, a value that is no number and a NaN or infinity all give the fallback, so with
// finite fallbacks the caller gets a finite float. A value such as 1e300 becomes the largest
// float.
float number(const PlistValue& dict, const char* key, float fallback = 0) {
    const PlistValue* value = dict.find(key);
    if (!value) {
        return fallback;
    }
    std::optional<double> n = value->number();
    if (!n || !std::isfinite(*n)) {
        return fallback;
    }
    // Beyond the float range the conversion itself would be undefined.
    constexpr double Largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(*n, -Largest, Largest));
}

// The largest magnitude of a speed, an acceleration, a lifespan, a spin or a spread, in design units,
// seconds and degrees. Editors stay far below; with more, a particle's products (a spin of 1e100
// degrees over a lifespan) leave the float range and reach the drawing as infinities and NaN.
constexpr float MaxMotion = 1e6f;

// A motion value of the file, within +-MaxMotion (logged when the file asks for more).
float motion(const PlistValue& dict, const char* key, const std::string& sourceName, float fallback = 0) {
    const float value = number(dict, key, fallback);
    const float bounded = std::clamp(value, -MaxMotion, MaxMotion);
    // number() returns finite values here, so a difference can only come from the clamp; a NaN
    // would always compare as different.
    if (bounded != value) {
        logWarning("ParticleSystem: %s: %s %g clamped to %g", sourceName.c_str(), key,
                   static_cast<double>(value), static_cast<double>(bounded));
    }
    return bounded;
}

// A soft white dot for emitters whose picture cannot be had.
Texture* fallbackTexture() {
    // Built on first use and kept for the rest of the run, shared by the emitters that need it.
    static RefPtr<Texture> dot = [] {
        constexpr int Size = 32;
        PixelBytes rgba(Size * Size * 4);
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                // Maps pixel centres to -1..1, so the dot is symmetric: column 0 gives -0.96875
                // and column 31 gives 0.96875.
                const float dx = (static_cast<float>(x) + 0.5f) / Size * 2 - 1;
                const float dy = (static_cast<float>(y) + 0.5f) / Size * 2 - 1;
                const float alpha = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                uint8_t* p = &rgba[static_cast<size_t>((y * Size + x) * 4)];
                p[0] = p[1] = p[2] = 255;
                // Squaring makes the edge fade softly: halfway out, alpha 0.5 becomes 0.25 and is
                // stored as 64.
                p[3] = static_cast<uint8_t>(std::lround(255 * alpha * alpha));
            }
        }
        return RefPtr<Texture>(Texture::createWithPixels(Size, Size, std::move(rgba)));
    }();
    return dot.get();
}

} // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistName) {
    const std::string path = FileUtils::instance().fullPathForFilename(plistName);
    if (path.empty()) {
        logError("ParticleSystem::create: no file %s", plistName.c_str());
        return nullptr;
    }
    PlistLoad loaded = loadPlistFile(path);
    if (!loaded) {
        logError("ParticleSystem::create: %s", loaded.error.c_str());
        return nullptr;
    }
    // The directory keeps its slash so that load() can append a file name directly:
    // "fx/fire.plist" gives "fx/".
    const size_t slash = path.find_last_of('/');
    return createWithDictionary(*loaded.root, path,
                                slash == std::string::npos ? std::string{} : path.substr(0, slash + 1));
}

ParticleSystem* ParticleSystem::createWithDictionary(const PlistValue& dictionary,
                                                     const std::string& sourceName,
                                                     const std::string& directory) {
    ParticleSystem* system = createAndInit<ParticleSystem>();
    if (system && !system->load(dictionary, sourceName, directory)) {
        // The factory's reference sits in the release pool; the system dies with it at the end of the frame.
        return nullptr;
    }
    return system;
}

ParticleSystem::ParticleSystem() : m_random(randomSeed()) {}

bool ParticleSystem::init() {
    setAnchorPoint({0.5f, 0.5f});
    scheduleUpdate();
    return true;
}

// Fails only when the root is not a dictionary or the particle count is unusable. Other missing
// values take defaults, and a missing picture becomes the dot.
bool ParticleSystem::load(const PlistValue& d, const std::string& sourceName, const std::string& directory) {
    if (!d.isDict()) {
        logError("ParticleSystem: %s: the root is not a dictionary", sourceName.c_str());
        return false;
    }
    if (number(d, "emitterType", 0) != 0) {
        logWarning("ParticleSystem: %s: only gravity mode is supported; the radius-mode keys are ignored",
                   sourceName.c_str());
    }
    const float maxParticles = number(d, "maxParticles", -1);
    // A missing count reads as -1 and is refused here, before the conversion to int and the
    // reserve below rely on it.
    if (!(maxParticles >= 1 && maxParticles <= MaxParticlesLimit)) {
        logError("ParticleSystem: %s: maxParticles %g is missing or outside 1..%d", sourceName.c_str(),
                 static_cast<double>(maxParticles), MaxParticlesLimit);
        return false;
    }
    m_totalParticles = static_cast<int>(maxParticles);
    // A missing or negative duration becomes -1, which update() takes as emitting until stopped.
    m_durationSeconds = number(d, "duration", -1);
    if (m_durationSeconds < 0) {
        m_durationSeconds = -1;
    }
    auto motionOf = [&](const char* key, float fallback = 0) { return motion(d, key, sourceName, fallback); };
    m_angle = motionOf("angle");
    m_angleVar = motionOf("angleVariance");
    m_speed = motionOf("speed");
    m_speedVar = motionOf("speedVariance");
    m_gravity = {motionOf("gravityx"), motionOf("gravityy")};
    m_radialAccel = motionOf("radialAcceleration");
    m_radialAccelVar = motionOf("radialAccelVariance");
    m_tangentialAccel = motionOf("tangentialAcceleration");
    m_tangentialAccelVar = motionOf("tangentialAccelVariance");
    m_life = std::max(0.0f, motionOf("particleLifespan", 1));
    m_lifeVar = motionOf("particleLifespanVariance");
    m_startSize = std::max(0.0f, number(d, "startParticleSize"));
    m_startSizeVar = number(d, "startParticleSizeVariance");
    // A negative finish size is a flag for keeping the start size, so it is not raised to zero as
    // the start size is.
    m_endSize = number(d, "finishParticleSize", -1);
    m_endSizeVar = number(d, "finishParticleSizeVariance");
    // May lower m_totalParticles, so it has to follow the count and the sizes and precede the
    // emission rate and the reserve, which use the count.
    clampSizes(sourceName);
    m_startSpin = motionOf("rotationStart");
    m_startSpinVar = motionOf("rotationStartVariance");
    m_endSpin = motionOf("rotationEnd");
    m_endSpinVar = motionOf("rotationEndVariance");
    m_positionVar = {motionOf("sourcePositionVariancex"), motionOf("sourcePositionVariancey")};
    // Appends the channel name to the prefix, so "startColor" reads "startColorRed" and so on.
    // Values are not bounded here; emitOne() clamps them after adding the variance.
    auto color = [&](const char* prefix, float fallback) {
        const std::string p = prefix;
        return Colorf{number(d, (p + "Red").c_str(), fallback), number(d, (p + "Green").c_str(), fallback),
                      number(d, (p + "Blue").c_str(), fallback), number(d, (p + "Alpha").c_str(), fallback)};
    };
    m_startColor = color("startColor", 1);
    m_startColorVar = color("startColorVariance", 0);
    m_endColor = color("finishColor", 1);
    m_endColorVar = color("finishColorVariance", 0);
    if (const float rate = number(d, "emissionRate", 0); rate > 0) {
        m_emissionRate = rate;
    } else {
        // Without a rate of its own, the emitter spreads its full count over one lifespan: 200
        // particles living 4 s give 50 per second. A zero lifespan gives rate 0, and update() then
        // emits nothing.
        m_emissionRate = m_life > 0 ? static_cast<float>(m_totalParticles) / m_life : 0;
    }
    // Compared as numbers: a damaged file may hold values no int can take.
    const float source = number(d, "blendFuncSource", 770);
    // With both blend keys missing, the defaults 770 and 771 give normal blending.
    const float destination = number(d, "blendFuncDestination", 771);
    // GL_ONE or GL_SRC_ALPHA over GL_ONE adds light; everything else is drawn as normal alpha blending.
    m_blend = destination == 1 && (source == 1 || source == 770) ? BlendMode::Additive : BlendMode::Normal;
    if (number(d, "positionType", 0) == 1) {
        m_positionType = PositionType::Relative;
    }

    const PlistValue* textureName = d.find("textureFileName");
    const std::string name = textureName ? textureName->string() : std::string{};
    Texture* texture = nullptr;
    if (!name.empty()) {
        FileUtils& files = FileUtils::instance();
        // A picture beside the plist comes first. An absolute name, or one not found there, goes
        // to the texture cache as it stands.
        if (name.front() != '/' && !directory.empty() && files.isFileExist(directory + name)) {
            texture = TextureCache::instance().addImage(directory + name);
        } else {
            texture = TextureCache::instance().addImage(name);
        }
    }
    if (!texture) {
        if (d.find("textureImageData")) {
            logWarning("ParticleSystem: %s: embedded textureImageData is not read; drawing dots",
                       sourceName.c_str());
        } else {
            logError("ParticleSystem: %s: texture \"%s\" not found; drawing dots", sourceName.c_str(),
                     name.c_str());
        }
        texture = fallbackTexture();
    }
    m_texture = texture;
    // The count is final by now and update() never exceeds it, so emitting does not reallocate the
    // vector.
    m_particles.reserve(static_cast<size_t>(m_totalParticles));
    return true;
}

void ParticleSystem::clampSizes(const std::string& sourceName) {
    const float start = m_startSize, startVar = m_startSizeVar, end = m_endSize, endVar = m_endSizeVar;
    // A particle's size is a base plus or minus its variance: both stay within what can be drawn.
    m_startSize = std::min(m_startSize, MaxParticleSize);
    m_startSizeVar = std::clamp(m_startSizeVar, -MaxParticleSize, MaxParticleSize);
    // A negative finish size is left alone, as it is a flag and not a size.
    if (m_endSize >= 0) {
        m_endSize = std::min(m_endSize, MaxParticleSize);
    }
    m_endSizeVar = std::clamp(m_endSizeVar, -MaxParticleSize, MaxParticleSize);
    if (start != m_startSize || startVar != m_startSizeVar || end != m_endSize || endVar != m_endSizeVar) {
        logWarning(
            "ParticleSystem: %s: particle sizes (start %g +- %g, finish %g +- %g) clamped to at most %g",
            sourceName.c_str(), static_cast<double>(start), static_cast<double>(startVar),
            static_cast<double>(end), static_cast<double>(endVar), static_cast<double>(MaxParticleSize));
    }
    // The largest size a particle can reach at either end of its life. A negative finish size adds
    // nothing, since the start size then applies throughout.
    const float largest =
        std::min(MaxParticleSize, std::max(m_startSize + std::fabs(m_startSizeVar),
                                           m_endSize < 0 ? 0.0f : m_endSize + std::fabs(m_endSizeVar)));
    const double area = static_cast<double>(largest) * largest;
    if (area > 0 && m_totalParticles * area > MaxCoveredArea) {
        // At 256 units a particle covers 65536 square units, so 2363392 / 65536 leaves 36 of them;
        // at 32 units up to 2308 fit. At least one is always kept.
        const int count = std::max(1, static_cast<int>(MaxCoveredArea / area));
        logWarning(
            "ParticleSystem: %s: %d particles of up to %g units are more than can be drawn; keeping %d",
            sourceName.c_str(), m_totalParticles, static_cast<double>(largest), count);
        m_totalParticles = count;
    }
}

// Ends emission only; living particles play out their lives. Elapsed time is kept, so starting a
// timed emitter afresh takes resetSystem().
void ParticleSystem::stopSystem() {
    m_emitting = false;
    m_emitCounter = 0;
}

// Starts over at once: particles still alive vanish instead of fading out.
void ParticleSystem::resetSystem() {
    m_emitting = true;
    m_elapsedSeconds = 0;
    m_emitCounter = 0;
    m_particles.clear();
}

// Each property is its base plus its variance times a fresh random number, so the properties vary
// independently of one another.
void ParticleSystem::emitOne() {
    Particle p;
    p.position = {m_positionVar.x * random11(), m_positionVar.y * random11()};
    // The emitter's origin in the world at birth, which draw() needs for free particles.
    p.bornAt = convertToWorldSpace({0, 0});
    p.life = std::max(0.0f, m_life + m_lifeVar * random11());
    auto pick = [&](const Colorf& base, const Colorf& var) {
        return Colorf{std::clamp(base.r + var.r * random11(), 0.0f, 1.0f),
                      std::clamp(base.g + var.g * random11(), 0.0f, 1.0f),
                      std::clamp(base.b + var.b * random11(), 0.0f, 1.0f),
                      std::clamp(base.a + var.a * random11(), 0.0f, 1.0f)};
    };
    // Both end colours are clamped before the rates are taken, so the fade runs between colours
    // that can be drawn.
    p.color = pick(m_startColor, m_startColorVar);
    const Colorf end = pick(m_endColor, m_endColorVar);
    // Keeps the divisions below from dividing by zero. A particle born with no life is removed in
    // the same update() when dt is zero or more.
    const float life = std::max(p.life, 1e-6f);
    // Change per second: an alpha going from 1 to 0 over 2 s gives -0.5.
    p.deltaColor = {(end.r - p.color.r) / life, (end.g - p.color.g) / life, (end.b - p.color.b) / life,
                    (end.a - p.color.a) / life};
    p.size = std::max(0.0f, m_startSize + m_startSizeVar * random11());
    // A finish size of -1 keeps the start size.
    const float endSize = m_endSize < 0 ? p.size : std::max(0.0f, m_endSize + m_endSizeVar * random11());
    p.deltaSize = (endSize - p.size) / life;
    p.rotation = m_startSpin + m_startSpinVar * random11();
    p.deltaRotation = (m_endSpin + m_endSpinVar * random11() - p.rotation) / life;
    // Angle 0 points along +x and 90 along +y. A negative speed sends the particle the opposite
    // way.
    const float angle = (m_angle + m_angleVar * random11()) * DegreesToRadians;
    const float speed = m_speed + m_speedVar * random11();
    p.direction = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = m_radialAccel + m_radialAccelVar * random11();
    p.tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * random11();
    m_particles.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (m_emitting && m_emissionRate > 0) {
        const float interval = 1.0f / m_emissionRate;
        // No emission time builds up while the emitter is full, or freed places would be refilled
        // in one burst.
        if (m_particles.size() < static_cast<size_t>(m_totalParticles)) {
            m_emitCounter += dt;
        }
        // Each birth costs one interval. At 50 per second and dt 0.05, births happen at counter
        // 0.05, 0.03 and 0.01, leaving -0.01 to be made up in the next frame. The particle limit
        // also ends the loop when the rate is very high.
        while (m_particles.size() < static_cast<size_t>(m_totalParticles) && m_emitCounter > 0) {
            emitOne();
            m_emitCounter -= interval;
        }
        m_elapsedSeconds += dt;
        // The same end tolerance as actions: a 0.1 s emitter stops on the fifth 0.02 s frame.
        if (m_durationSeconds >= 0 &&
            m_elapsedSeconds >= m_durationSeconds - ActionInterval::EndToleranceSeconds) {
            stopSystem();
        }
    }
    // Particles born in this call are advanced by the full dt as well.
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.life -= dt;
        if (p.life <= 0) {
            // Fills the gap with the last particle, which avoids shifting the rest but does not
            // keep their order. The index stays put because this slot now holds a particle not yet
            // updated.
            m_particles[i] = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        Vec2 radial;
        const float length = p.position.length();
        // A particle exactly on the emitter has no outward direction, and dividing by its length
        // would give NaN.
        if (length > 0) {
            radial = p.position * (1.0f / length);
        }
        // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
        const Vec2 tangential = Vec2{-radial.y, radial.x} * p.tangentialAccel;
        const Vec2 acceleration = radial * p.radialAccel + tangential + m_gravity;
        // direction is a velocity in units per second, not a unit vector. It is updated before the
        // position, so this frame's acceleration already counts in this frame's move.
        p.direction = p.direction + acceleration * dt;
        p.position = p.position + p.direction * dt;
        p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                   p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt};
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    // Waits for the last particle to die. This stays the final step, because leaving the parent
    // may release the last reference to the system.
    if (!m_emitting && m_particles.empty() && m_autoRemoveOnFinish && parent()) {
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const DrawState& state) {
    if (m_particles.empty() || state.opacity == 0 || !m_texture) {
        return;
    }
    m_vertices.clear();
    m_indices.clear();
    // Where the emitter is now. If it moved from x 100 to 130 after a birth, the shift below is
    // -30 and the free particle stays put. Only the move is undone; the emitter's current rotation
    // and scale still apply.
    const Vec2 origin = state.world.apply({0, 0});
    // The rates can carry a channel slightly past 0..1, so it is clamped before the tint: 0.5 with
    // tint 200 gives 100.
    auto channel = [](float value, unsigned tint) {
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * static_cast<float>(tint)));
    };
    for (const Particle& p : m_particles) {
        if (p.size <= 0) {
            continue;
        }
        const Color4B color{channel(p.color.r, state.color.r), channel(p.color.g, state.color.g),
                            channel(p.color.b, state.color.b), channel(p.color.a, state.opacity)};
        if (color.a == 0) {
            continue;
        }
        // Free particles stay where they were born in the world; the emitter's own moves do not carry them.
        const Vec2 shift = m_positionType == PositionType::Free ? p.bornAt - origin : Vec2{};
        const float half = p.size / 2;
        // The minus sign makes positive rotations turn clockwise, as y grows upwards.
        const float radians = -p.rotation * DegreesToRadians;
        const float c = std::cos(radians) * half;
        const float s = std::sin(radians) * half;
        // The half-size square turned by that angle, starting at the lower left and going
        // counter-clockwise. Without rotation s is 0 and the corners are plainly +-half.
        const Vec2 corners[4] = {{-c + s, -s - c}, {c + s, s - c}, {c - s, s + c}, {-c - s, -s + c}};
        // Picture rows run downwards, so the lower corners take v = 1.
        const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Vec2 at[4];
        bool finite = true;
        for (int k = 0; k < 4; ++k) {
            at[k] = state.world.apply(p.position + corners[k]) + shift;
            finite = finite && std::isfinite(at[k].x) && std::isfinite(at[k].y);
        }
        // A particle whose numbers left the float range is not drawn.
        if (!finite) {
            continue;
        }
        // Taken after the checks above, so a skipped particle leaves no vertices and the indices
        // stay in step.
        const int base = static_cast<int>(m_vertices.size());
        for (int k = 0; k < 4; ++k) {
            m_vertices.push_back({at[k], color, uv[k]});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) {
            m_indices.push_back(base + k);
        }
    }
    if (!m_indices.empty()) {
        renderer.drawTriangles(m_texture.get(), m_vertices.data(), static_cast<int>(m_vertices.size()),
                               m_indices.data(), static_cast<int>(m_indices.size()), m_blend);
    }
}

} // namespace engine
