#pragma once

#include "Audio.h"

#include <string>

namespace assetgen {

enum class Mood { Title, Story, Meditation, Mara, Battle, Ending };

// A short cue by its file stem (for example "se_decision"); each one is distinct.
Sound synthCue(const std::string& stem);
// A calm loop of about 12 to 16 seconds; `variation` picks key, tempo and melody.
Sound synthMusic(Mood mood, int variation);

} // namespace assetgen
