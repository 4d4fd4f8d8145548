/*
 * Turns a property-list file into a tree of PlistValue. load parses the XML, finds the first
 * element inside plist and hands it to parseNode, which calls itself for the contents of dicts and
 * arrays. The first problem ends the whole parse: its message travels up through the shared error
 * string and load returns a Missing value, so a half-read tree never reaches the caller.
 */
#include "PlistValue.h"

#include <cstdlib>
#include <pugixml.hpp>

bool PlistValue::parseNode(const pugi::xml_node& node, PlistValue& out, std::string& error) {
    const std::string name = node.name();
    if (name == "dict") {
        out.m_Kind = PlistValue::Kind::Dict;
        // Each round consumes a key and its value. For key a, integer 1, key b, the first round
        // ends with child on the integer, and the loop's own step then moves to key b.
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            if (std::string(child.name()) != "key") {
                error = "a dict holds <" + std::string(child.name()) + "> where a <key> belongs";
                return false;
            }
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element)
                value = value.next_sibling();
            if (!value) {
                error = std::string("key \"") + child.text().get() + "\" has no value";
                return false;
            }
            PlistValue parsed;
            if (!parseNode(value, parsed, error))
                return false;
            // When a key is repeated, the later value replaces the earlier one.
            out.m_Entries[child.text().get()] = std::move(parsed);
            child = value;
        }
        return true;
    }
    if (name == "array") {
        out.m_Kind = PlistValue::Kind::Array;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            PlistValue parsed;
            if (!parseNode(child, parsed, error))
                return false;
            out.m_Items.push_back(std::move(parsed));
        }
        return true;
    }
    if (name == "string") {
        out.m_Kind = PlistValue::Kind::String;
        out.m_String = node.text().get();
        return true;
    }
    if (name == "integer") {
        out.m_Kind = PlistValue::Kind::Integer;
        const char* text = node.text().get();
        char* end = nullptr;
        out.m_Integer = std::strtoll(text, &end, 10);
        // Rejects empty text, where nothing was converted, and trailing characters, as in "12px".
        if (end == text || *end != '\0') {
            error = std::string("<integer> holds \"") + text + "\"";
            return false;
        }
        return true;
    }
    if (name == "real") {
        out.m_Kind = PlistValue::Kind::Real;
        // A real keeps its text unconverted and unchecked; integer() stays 0 for it.
        out.m_String = node.text().get();
        return true;
    }
    if (name == "true" || name == "false") {
        out.m_Kind = PlistValue::Kind::Boolean;
        // Booleans share the integer field, so integer() reads 1 or 0.
        out.m_Integer = name == "true" ? 1 : 0;
        return true;
    }
    error = "unknown element <" + name + ">";
    return false;
}

const PlistValue& PlistValue::operator[](const std::string& key) const {
    // One shared Missing value outlives every caller's reference, and lookups can be chained
    // through absent keys without a test at each step.
    static const PlistValue missing;
    auto it = m_Entries.find(key);
    return it == m_Entries.end() ? missing : it->second;
}

PlistValue PlistValue::load(const std::filesystem::path& path, std::string& error) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(path.c_str());
    if (!result) {
        error = std::string("not readable XML: ") + result.description();
        return {};
    }
    // Without a plist element this is a null node, whose first child is null too, so both cases
    // end in the same error below.
    const pugi::xml_node plist = document.child("plist");
    pugi::xml_node root = plist.first_child();
    while (root && root.type() != pugi::node_element)
        root = root.next_sibling();
    if (!root) {
        error = "no <plist> root value";
        return {};
    }
    PlistValue value;
    if (!parseNode(root, value, error))
        return {};
    return value;
}
