#pragma once

namespace engine::sdl {

// From the first call on, SDL's (and SDL_image's and SDL_ttf's) blocks of at least LargePixelBlockBytes
// (decoded surfaces, mostly) come from allocatePixelMemory, so they too leave the resident set when
// freed, whichever thread made them. Done once as the engine is loaded; later calls do nothing.
void routeLargeSdlBlocksToPages();

} // namespace engine::sdl
