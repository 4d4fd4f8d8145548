/*
 * Turns resource names into paths, reads files and provides the writable directory. Lookups go
 * through findQuietly(), which tries the overrides, then absolute names, then the search paths in
 * order; fullPathForFilename() adds a record and a warning for names not found. The mutex guards
 * the overrides, the missing names and the writable path. The search paths and resource root are
 * read without it, so they must not change while another thread looks up files.
 */
#include "engine/FileUtils.h"

#include "engine/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace engine {
namespace {

// The error_code overload makes a missing or inaccessible path give false instead of an exception;
// directories give false too.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// An empty path stays empty, so it does not turn into the root directory "/".
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string defaultWritablePath() {
    // XDG: a relative $XDG_DATA_HOME is invalid and must be ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // "/data" gives "/data/sorahami/".
    if (dataHome != nullptr && dataHome[0] == '/') {
        return withTrailingSlash(dataHome) + "sorahami/";
    }
    // An empty HOME counts as unset, and the user database is asked next.
    const char* home = std::getenv("HOME");
    std::string homeDir = home != nullptr && home[0] != '\0' ? home : "";
    if (homeDir.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
            homeDir = entry->pw_dir;
        }
    }
    if (homeDir.empty()) {
        logWarning(
            "files: neither XDG_DATA_HOME nor HOME is set; the writable directory is relative to the working "
            "directory");
        return ".local/share/sorahami/";
    }
    return withTrailingSlash(homeDir) + ".local/share/sorahami/";
}

} // namespace

FileUtils& FileUtils::instance() {
    static FileUtils files;
    return files;
}

// The trailing slash lets findQuietly() simply append the name. Relative entries are joined to the
// resource root at lookup, so the two setters may be called in either order.
void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    for (std::string& path : paths) {
        path = withTrailingSlash(std::move(path));
    }
    m_searchPaths = std::move(paths);
}

void FileUtils::setResourceRoot(const std::string& directory) {
    m_resourceRoot = directory.empty() ? "" : withTrailingSlash(directory);
}

void FileUtils::setOverrides(std::unordered_map<std::string, std::string> nameToPath) {
    std::lock_guard lock(m_mutex);
    m_overrides = std::move(nameToPath);
}

std::string FileUtils::findQuietly(const std::string& name) const {
    if (name.empty()) {
        return "";
    }
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_overrides.find(name); it != m_overrides.end()) {
            // An override is final: if its target is not a regular file, the name counts as
            // missing and the search paths are not tried.
            return isRegularFile(it->second) ? it->second : "";
        }
    }
    if (name.front() == '/') {
        return isRegularFile(name) ? name : "";
    }
    if (m_searchPaths.empty()) {
        const std::string candidate = m_resourceRoot + name;
        return isRegularFile(candidate) ? candidate : "";
    }
    // The first match wins. With root "/game/" and paths "img/" and "/mods/", "a.png" is tried as
    // "/game/img/a.png", then "/mods/a.png".
    for (const std::string& path : m_searchPaths) {
        std::string candidate = (path.front() == '/' ? path : m_resourceRoot + path) + name;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    std::string found = findQuietly(name);
    if (found.empty()) {
        std::lock_guard lock(m_mutex);
        // The set makes each name warn once until clearMissingNames(); the vector beside it keeps
        // the order of first misses.
        if (m_missingSet.insert(name).second) {
            m_missingNames.push_back(name);
            std::string paths;
            for (const std::string& path : m_searchPaths) {
                paths += (paths.empty() ? "" : ", ") + path;
            }
            logWarning("files: \"%s\" not found (search paths: %s)", name.c_str(),
                       paths.empty() ? "the working directory" : paths.c_str());
        }
    }
    return found;
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !findQuietly(name).empty();
}

// An empty file gives an empty string; nullopt means not found or not readable.
std::optional<std::string> FileUtils::readFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string contents;
    if (file.is_open()) {
        contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (!file.is_open() || file.bad()) {
        logError("files: cannot read %s", path.c_str());
        return std::nullopt;
    }
    return contents;
}

// Returns the path even when the directory could not be created; creation is then tried again on
// the next call.
std::string FileUtils::writablePath() const {
    std::lock_guard lock(m_mutex);
    std::string path = m_writablePath.empty() ? defaultWritablePath() : m_writablePath;
    if (!m_writableCreated) {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        // Checks the directory itself, because create_directories() also returns false when it
        // already exists.
        if (!std::filesystem::is_directory(path, ec)) {
            logError("files: cannot create the writable directory %s: %s", path.c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        } else {
            m_writableCreated = true;
        }
    }
    return path;
}

// An empty directory brings back the default path. Clearing the flag makes the next writablePath()
// create the new directory.
void FileUtils::setWritablePath(const std::string& directory) {
    std::lock_guard lock(m_mutex);
    m_writablePath = withTrailingSlash(directory);
    m_writableCreated = false;
}

std::vector<std::string> FileUtils::missingNames() const {
    std::lock_guard lock(m_mutex);
    return m_missingNames;
}

void FileUtils::clearMissingNames() {
    std::lock_guard lock(m_mutex);
    m_missingNames.clear();
    m_missingSet.clear();
}

} // namespace engine
