#pragma once

#include "Content.h"
#include "Manifest.h"

#include <string>
#include <vector>

namespace assetgen {

struct ResourceSet {
    std::string directory; // "resources-large" or "resources-xlarge"
    float scale;           // content scale factor of the set
};

struct BuildOptions {
    std::string resourcesDir; // authored content: chapter/, picture_texts.plist, art/
    std::string outputDir;    // receives one directory per set and manifest.txt
    std::vector<ResourceSet> sets;
    unsigned jobs = 1;
};

// Writes the asset trees: generated files, then chapter/ copied unchanged, then the files of
// art/<set>/ over them. Files are rewritten only when their bytes change, and files that no
// longer belong to a tree are removed.
class TreeBuilder {
public:
    explicit TreeBuilder(BuildOptions options);
    // Returns false when a file could not be written.
    bool run();

private:
    bool writeFile(const std::string& path, const Bytes& bytes);

    BuildOptions m_Options;
    std::vector<std::string> m_Written;
};

} // namespace assetgen
