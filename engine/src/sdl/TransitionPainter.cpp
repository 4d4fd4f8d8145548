#include "sdl/TransitionPainter.h"

namespace engine {

void installTransitionPainter() {}

} // namespace engine
