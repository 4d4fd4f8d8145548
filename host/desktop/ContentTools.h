#pragma once

#include <cstdio>
#include <string>
#include <vector>

// What writers ask of the desktop program: the content check of a resource directory, and reloading
// the running chapter (or meditation dialogue) from one. Both apply the rules of Classes/content,
// the same that the content tests apply to the shipped files.
namespace contenttools {

// The source tree's Resources/ when the program runs from its build tree and the tree is there; else "".
std::string defaultResources();

// Checks every story and dialogue file and the picture texts under `resources` by the rules, then loads
// them through the game's own loaders; prints each fault as "file: entry: [rule] rule text: detail"
// (a loader's as "file: [loader] ..."), then one line of totals. 0 when clean, 1 otherwise.
int check(const std::string& resources, std::FILE* out);

struct ReloadResult {
    bool reloaded = false;
    // What the player is told: the files read, or the faults that refused them.
    std::vector<std::string> messages;
};

// Checks the running chapter's story files (or the open meditation dialogue) under `resources`; when
// clean, has the scene read exactly those files from `resources` again and stage its page anew; every
// other file, and every later load, comes from the game's own tree. A file with faults is refused (each
// fault logged) and the old content stays.
ReloadResult reloadRunning(const std::string& resources);

} // namespace contenttools
