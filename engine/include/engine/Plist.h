#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One value of an XML property list. <date> is kept as a String of its ISO 8601 text; <data> as a
// String of its base64 text with the whitespace removed (not decoded). Accessors of another type
// than the value's return an empty or zero value, never fail.
class PlistValue {
public:
    enum class Type { Dict, Array, String, Integer, Real, Bool };
    using DictItems = std::vector<std::pair<std::string, PlistValue>>;

    static PlistValue makeDict() { return PlistValue(Type::Dict); }
    static PlistValue makeArray() { return PlistValue(Type::Array); }
    static PlistValue makeString(std::string text);
    static PlistValue makeInteger(int64_t number);
    static PlistValue makeReal(double number);
    static PlistValue makeBool(bool flag);

    Type type() const { return m_type; }
    bool isDict() const { return m_type == Type::Dict; }
    bool isArray() const { return m_type == Type::Array; }
    bool isString() const { return m_type == Type::String; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isReal() const { return m_type == Type::Real; }
    bool isBool() const { return m_type == Type::Bool; }

    // Dict lookup; null when absent or when this is not a dict.
    const PlistValue* find(std::string_view key) const;
    // Array element; null when out of range or when this is not an array.
    const PlistValue* at(size_t index) const;
    // Entries in file order.
    const DictItems& dict() const { return m_dict; }
    const std::vector<PlistValue>& array() const { return m_array; }
    const std::string& string() const { return m_string; }
    int64_t integer() const { return m_type == Type::Integer ? m_integer : 0; }
    double real() const { return m_type == Type::Real ? m_real : 0.0; }
    bool boolean() const { return m_type == Type::Bool && m_bool; }
    // An integer or a real, or a string that is nothing but a decimal number (particle editors write
    // some numbers as strings); nullopt otherwise.
    std::optional<double> number() const;
    // Entries of a dict or elements of an array; 0 otherwise.
    size_t size() const;
    // The line of the text where the value's element begins (1 for the first); 0 for a value that was
    // not read from text.
    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }

    // Building (used by the reader; handy in tests).
    void insert(std::string key, PlistValue value);
    void append(PlistValue value);

private:
    explicit PlistValue(Type type) : m_type(type) {}

    Type m_type;
    int m_line = 0;
    bool m_bool = false;
    int64_t m_integer = 0;
    double m_real = 0.0;
    std::string m_string;
    std::vector<PlistValue> m_array;
    DictItems m_dict;
};

struct PlistLoad {
    std::optional<PlistValue> root;
    // "<source>:<line>: <what is wrong>" when root is empty.
    std::string error;
    explicit operator bool() const { return root.has_value(); }
};

// Reads a file by name through the search paths (or an absolute path). Errors are also logged.
PlistLoad loadPlistFile(const std::string& path);
// sourceName only labels the error messages. Errors are also logged.
PlistLoad parsePlist(std::string_view xml, const std::string& sourceName);

} // namespace engine
