#pragma once

#include "engine/Node.h"
#include "engine/Renderer.h"

#include <random>
#include <string>
#include <vector>

namespace engine {

class PlistValue;
class Texture;

// A gravity-mode particle emitter read from a property list with the keys particle editors export
// (see the README). It removes itself from its parent when it has finished (its duration is over and its
// last particle has died) unless setAutoRemoveOnFinish(false); an emitter of duration -1 runs until stopped.
class ParticleSystem : public Node {
public:
    friend struct Construct;

    // Where particles live once emitted: Free leaves them in the world where they were born when the
    // emitter moves; Relative carries them along with it.
    enum class PositionType { Free, Relative };

    // Null (logged) when the file is missing or is not a usable emitter.
    static ParticleSystem* create(const std::string& plistName);
    // directory: where textureFileName is looked up first ("" for the search paths only).
    static ParticleSystem* createWithDictionary(const PlistValue& dictionary, const std::string& sourceName,
                                                const std::string& directory);

    void setAutoRemoveOnFinish(bool remove) { m_autoRemoveOnFinish = remove; }
    bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }
    void setPositionType(PositionType type) { m_positionType = type; }
    PositionType positionType() const { return m_positionType; }
    // Stops emitting; the living particles play out.
    void stopSystem();
    // Starts again from nothing.
    void resetSystem();
    bool isEmitting() const { return m_emitting; }
    size_t particleCount() const { return m_particles.size(); }
    int totalParticles() const { return m_totalParticles; }
    // Seconds; -1 forever.
    float duration() const { return m_durationSeconds; }
    float emissionRate() const { return m_emissionRate; }
    BlendMode blendMode() const { return m_blend; }
    void setBlendMode(BlendMode blend) { m_blend = blend; }
    Texture* texture() const { return m_texture.get(); }

    void update(float dt) override;
    void draw(Renderer& renderer, const DrawState& state) override;
    std::string typeName() const override { return "ParticleSystem"; }

protected:
    ParticleSystem();
    bool init() override;

private:
    struct Colorf {
        float r = 1, g = 1, b = 1, a = 1;
    };
    struct Particle {
        Vec2 position;  // relative to the emitter's origin
        Vec2 bornAt;    // the emitter's world position at birth (Free)
        Vec2 direction; // design units per second
        Colorf color;
        Colorf deltaColor;
        float size = 0;
        float deltaSize = 0;
        float rotation = 0;
        float deltaRotation = 0;
        float radialAccel = 0;
        float tangentialAccel = 0;
        float life = 0;
    };
    bool load(const PlistValue& dictionary, const std::string& sourceName, const std::string& directory);
    // Keeps sizes and the particle count within what a frame can draw (logged when it changes them).
    void clampSizes(const std::string& sourceName);
    void emitOne();
    float random11() { return m_uniform(m_random) * 2.0f - 1.0f; }

    // Settings read from the file.
    int m_totalParticles = 0;
    float m_durationSeconds = -1;
    float m_emissionRate = 0;
    float m_angle = 0, m_angleVar = 0;
    float m_speed = 0, m_speedVar = 0;
    Vec2 m_gravity;
    float m_radialAccel = 0, m_radialAccelVar = 0;
    float m_tangentialAccel = 0, m_tangentialAccelVar = 0;
    float m_life = 1, m_lifeVar = 0;
    float m_startSize = 0, m_startSizeVar = 0, m_endSize = -1, m_endSizeVar = 0;
    float m_startSpin = 0, m_startSpinVar = 0, m_endSpin = 0, m_endSpinVar = 0;
    Vec2 m_positionVar;
    Colorf m_startColor, m_startColorVar, m_endColor, m_endColorVar;
    BlendMode m_blend = BlendMode::Normal;
    RefPtr<Texture> m_texture;

    // State.
    std::vector<Particle> m_particles;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
    float m_emitCounter = 0;
    float m_elapsedSeconds = 0;
    bool m_emitting = true;
    bool m_autoRemoveOnFinish = true;
    PositionType m_positionType = PositionType::Free;
    std::mt19937 m_random;
    std::uniform_real_distribution<float> m_uniform{0.0f, 1.0f};
};

} // namespace engine
