/*
 * Reads an XML property list into a tree of Plist values and gives forgiving access to it. load
 * parses the file, finds the first element that holds a value and hands it to PlistParser, which
 * recurses through arrays and dictionaries. Only an unreadable document or one without a value is
 * reported as a failure; unknown tags become values of type None. The accessors then fall back to
 * a default instead of failing, so callers can chain lookups without testing each step.
 */
#include "Plist.h"

#include <cmath>
#include <cstdlib>
#include <pugixml.hpp>

namespace assetgen {

// A friend of Plist, so it can fill the private members directly while the public class stays
// read-only.
class PlistParser {
public:
    static Plist parse(const pugi::xml_node& node) {
        Plist v;
        std::string name = node.name();
        if (name == "integer") {
            v.m_Type = Plist::Type::Integer;
            // Base 10 is fixed, so a leading zero does not mean octal. Text without leading digits
            // gives 0, and a number out of range is clamped to the limit of long long.
            v.m_Integer = std::strtoll(node.text().get(), nullptr, 10);
        } else if (name == "real") {
            v.m_Type = Plist::Type::Real;
            v.m_Real = std::strtod(node.text().get(), nullptr);
        } else if (name == "string") {
            v.m_Type = Plist::Type::String;
            v.m_String = node.text().get();
        } else if (name == "true" || name == "false") {
            v.m_Type = Plist::Type::Bool;
            // Booleans share m_Integer, which is why integer() can answer for them as 1 or 0.
            v.m_Integer = name == "true" ? 1 : 0;
        } else if (name == "array") {
            v.m_Type = Plist::Type::Array;
            for (pugi::xml_node child : node.children()) {
                if (child.type() == pugi::node_element) {
                    v.m_Items.push_back(parse(child));
                }
            }
        } else if (name == "dict") {
            v.m_Type = Plist::Type::Dict;
            std::string key;
            // Pairs each key with the next element. A value with no key before it is dropped, and
            // of two keys in a row the later one wins: key a, integer 1, integer 2 yields just a =
            // 1.
            bool haveKey = false;
            for (pugi::xml_node child : node.children()) {
                if (child.type() != pugi::node_element) {
                    continue;
                }
                if (std::string(child.name()) == "key") {
                    key = child.text().get();
                    haveKey = true;
                } else if (haveKey) {
                    // A repeated key overwrites the earlier value.
                    v.m_Entries[key] = parse(child);
                    haveKey = false;
                }
            }
        }
        return v;
    }
};

std::optional<Plist> Plist::load(const std::string& path, std::string* error) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_file(path.c_str());
    if (!result) {
        if (error) {
            *error = result.description();
        }
        return std::nullopt;
    }
    pugi::xml_node root = doc.child("plist");
    // A document without a plist root is accepted too, and its first element is then taken as the
    // value itself.
    pugi::xml_node first = root ? root.first_child() : doc.first_child();
    while (first && first.type() != pugi::node_element) {
        first = first.next_sibling();
    }
    if (!first) {
        if (error) {
            *error = "no plist value";
        }
        return std::nullopt;
    }
    return PlistParser::parse(first);
}

long long Plist::integer(long long fallback) const {
    switch (m_Type) {
    case Type::Integer:
    case Type::Bool:
        return m_Integer;
    case Type::Real:
        // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<long long>(std::llround(m_Real));
    case Type::String:
        // The fallback covers only empty text; a string such as "abc" converts to 0.
        return m_String.empty() ? fallback : std::strtoll(m_String.c_str(), nullptr, 10);
    default:
        return fallback;
    }
}

// Does not convert: a number or boolean gives the fallback, even though integer() does accept
// numeric strings.
std::string Plist::string(const std::string& fallback) const {
    return m_Type == Type::String ? m_String : fallback;
}

// Uses find so that a lookup never inserts. Values that are not dictionaries have no entries and
// miss in the same way. The shared static makes the returned reference valid after a miss, so
// book["a"]["b"] works even when "a" is absent.
const Plist& Plist::operator[](const std::string& key) const {
    static const Plist none;
    auto it = m_Entries.find(key);
    return it == m_Entries.end() ? none : it->second;
}

} // namespace assetgen
