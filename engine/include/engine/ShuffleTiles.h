#pragma once

#include "engine/GridAction.h"
#include "engine/Types.h"

#include <cstdint>
#include <vector>

namespace engine {

// The picture is cut into tiles that slide over the duration to places shuffled by the seed
// (the same seed, the same shuffle).
class ShuffleTiles : public GridAction {
public:
    static ShuffleTiles* create(float durationSeconds, Size gridSize, uint32_t seed);
    ShuffleTiles* clone() const override;
    ShuffleTiles* reverse() const override { return nullptr; }
    void buildGeometry(const RenderTarget& target, std::vector<Vertex>& vertices,
                       std::vector<int>& indices) const override;
    // The cell tile i ends in (cells numbered by row from the bottom, then column).
    const std::vector<int>& destinations() const { return m_destinations; }

protected:
    ShuffleTiles(float durationSeconds, int columns, int rows, uint32_t seed);
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    uint32_t m_seed;
    std::vector<int> m_destinations;
};

} // namespace engine
