#pragma once

#include <functional>
#include <string>

namespace engine {

class Renderer;

// succeeded, and the full path of the file (written or meant).
using CaptureCallback = std::function<void(bool succeeded, const std::string& outputPath)>;

// Writes the last frame drawn to filename in the writable directory (an absolute path is used as is):
// JPEG for ".jpg"/".jpeg", PNG otherwise. The callback is called on the main thread during the next
// director step (also when it failed: no renderer, nothing drawn, an unwritable place); failures are logged.
void captureScreen(const std::string& filename, CaptureCallback callback);
// The same with a given renderer instead of the director's.
void saveFrame(Renderer& renderer, const std::string& filename, CaptureCallback callback);

} // namespace engine
