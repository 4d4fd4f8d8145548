#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

// The subset of XML property lists that the content files use.
class Plist {
public:
    enum class Type { None, Integer, Real, String, Bool, Array, Dict };

    static std::optional<Plist> load(const std::string& path, std::string* error);

    Type type() const { return m_Type; }
    bool isArray() const { return m_Type == Type::Array; }
    bool isDict() const { return m_Type == Type::Dict; }
    long long integer(long long fallback = 0) const;
    std::string string(const std::string& fallback = "") const;
    const std::vector<Plist>& items() const { return m_Items; }
    // Null value when the key is missing or this is not a dictionary.
    const Plist& operator[](const std::string& key) const;
    const std::map<std::string, Plist>& entries() const { return m_Entries; }

private:
    friend class PlistParser;
    Type m_Type = Type::None;
    long long m_Integer = 0;
    double m_Real = 0;
    std::string m_String;
    std::vector<Plist> m_Items;
    std::map<std::string, Plist> m_Entries;
};

} // namespace assetgen
