#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

// A property-list value as the content files use them: dictionaries, arrays, strings, integers,
// reals and booleans. Kept apart from the engine's reader so that the content check runs on its own.
class PlistValue {
public:
    enum class Kind { Missing, Dict, Array, String, Integer, Real, Boolean };

    Kind kind() const { return m_Kind; }
    bool isDict() const { return m_Kind == Kind::Dict; }
    bool isArray() const { return m_Kind == Kind::Array; }
    bool isString() const { return m_Kind == Kind::String; }
    bool isInteger() const { return m_Kind == Kind::Integer; }

    const std::string& string() const { return m_String; }
    std::int64_t integer() const { return m_Integer; }
    const std::vector<PlistValue>& items() const { return m_Items; }
    const std::map<std::string, PlistValue>& entries() const { return m_Entries; }

    // The value under key, or a Missing value when this is not a dictionary or has no such key.
    const PlistValue& operator[](const std::string& key) const;

    // Reads a whole file; on failure returns a Missing value and says why in error.
    static PlistValue load(const std::filesystem::path& path, std::string& error);

private:
    static bool parseNode(const pugi::xml_node& node, PlistValue& out, std::string& error);

    Kind m_Kind = Kind::Missing;
    std::string m_String;
    std::int64_t m_Integer = 0;
    std::vector<PlistValue> m_Items;
    std::map<std::string, PlistValue> m_Entries;
};
