#pragma once

namespace engine {

// Installs the painter that draws every transition style with render targets (idempotent).
void installTransitionPainter();

} // namespace engine
