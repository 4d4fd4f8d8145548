#pragma once

#include "engine/GridAction.h"
#include "engine/Types.h"

namespace engine {

// Waves run through the picture: each inner grid point sways by up to amplitude design units,
// `waves` times over the duration. The frame's edges stay put, so nothing outside shows through.
class Liquid : public GridAction {
public:
    // gridSize: columns and rows (whole numbers, at least 1).
    static Liquid* create(float durationSeconds, Size gridSize, unsigned waves, float amplitude);
    Liquid* clone() const override;
    Liquid* reverse() const override { return nullptr; }
    void buildGeometry(const RenderTarget& target, std::vector<Vertex>& vertices,
                       std::vector<int>& indices) const override;
    unsigned waves() const { return m_waves; }
    float amplitude() const { return m_amplitude; }

protected:
    Liquid(float durationSeconds, int columns, int rows, unsigned waves, float amplitude);
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    unsigned m_waves;
    float m_amplitude;
};

} // namespace engine
