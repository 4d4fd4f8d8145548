#pragma once

#include <string>
#include <vector>

// The program's own word to the player: lines at the top of the screen for `seconds`, over whatever
// scene runs (a scene change takes them away): the first one larger and kept on one line, the others
// wrapped. A new notice replaces the last.
void showNotice(const std::vector<std::string>& lines, float seconds);

// Above every scene's own nodes and overlays.
constexpr int NoticeTag = 9000;
