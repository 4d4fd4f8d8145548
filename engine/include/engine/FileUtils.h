#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// Finds resources by name through the search paths, and owns the writable directory.
class FileUtils {
public:
    static FileUtils& instance();

    // Tried in order; a path may or may not end in '/'. With no search paths, names are relative to the
    // working directory.
    void setSearchPaths(std::vector<std::string> paths);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }
    // The folder that relative search paths start from ("" = the working directory). The host sets
    // it to the asset tree; the game then names only "resources-large" and the like.
    void setResourceRoot(const std::string& directory);
    const std::string& resourceRoot() const { return m_resourceRoot; }

    // Names that are read from the given files instead of through the search paths, until replaced
    // (an empty map ends it): a writer's checked copies of a few files, and nothing else of the tree.
    void setOverrides(std::unordered_map<std::string, std::string> nameToPath);

    // The first search path holding a regular file of that name, joined with it; an absolute name as is.
    // "" when not found: the name is then logged (once per name, as a warning) and kept in missingNames().
    std::string fullPathForFilename(const std::string& name) const;
    // Like fullPathForFilename but silent: asking whether an optional file exists is not a missing asset.
    bool isFileExist(const std::string& name) const;
    // The bytes of the file found by name (or at an absolute path); nullopt and a log line when missing
    // or unreadable.
    std::optional<std::string> readFile(const std::string& name) const;

    // The writable directory with a trailing '/', created on first use. By default the XDG data
    // directory ($XDG_DATA_HOME, else ~/.local/share) + "/sorahami/".
    std::string writablePath() const;
    // "" restores the default.
    void setWritablePath(const std::string& directory);

    // Every name that was looked up and not found, in the order first missed (for end-to-end tests).
    std::vector<std::string> missingNames() const;
    void clearMissingNames();

private:
    FileUtils() = default;
    std::string findQuietly(const std::string& name) const;

    std::vector<std::string> m_searchPaths;
    std::string m_resourceRoot;
    std::string m_writablePath;
    // Lookups may come from a loader thread (audio); the bookkeeping below is guarded.
    mutable std::mutex m_mutex;
    mutable bool m_writableCreated = false;
    mutable std::vector<std::string> m_missingNames;
    mutable std::unordered_set<std::string> m_missingSet;
    std::unordered_map<std::string, std::string> m_overrides;
};

} // namespace engine
