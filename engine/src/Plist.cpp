#include "engine/Plist.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <pugixml.hpp>
#include <unordered_set>
#include <vector>

namespace engine {
namespace {

// Deeper nesting than any tool writes; the limit keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 200;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isBlank(std::string_view text) {
    return trimmed(text).empty();
}

#if !defined(__cpp_lib_to_chars)
// For a standard library without floating-point from_chars (emscripten's libc++): the same grammar as
// from_chars' general format (an optional '-', digits with an optional '.' and exponent, "inf",
// "infinity", "nan", "nan(chars)"; nothing else, no hex), checked here, then converted by strtod, which
// rounds correctly as from_chars does. The C library of that build has one locale, so '.' is the point.
// Out of range as from_chars has it: a value too large, or one that rounds to zero from nonzero digits.
std::optional<double> parseRealWithoutFromChars(std::string_view text) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto equalsFolded = [&](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
                   return lower(x) == lower(y);
               });
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') {
        body.remove_prefix(1);
    }
    bool valid = false;
    if (equalsFolded(body, "inf") || equalsFolded(body, "infinity") || equalsFolded(body, "nan")) {
        valid = true;
    } else if (body.size() > 4 && equalsFolded(body.substr(0, 4), "nan(") && body.back() == ')') {
        valid = std::all_of(body.begin() + 4, body.end() - 1, [&](char c) {
            return isDigit(c) || c == '_' || std::isalpha(static_cast<unsigned char>(c));
        });
    } else {
        size_t i = 0, digits = 0;
        for (; i < body.size() && isDigit(body[i]); ++i, ++digits) {
        }
        if (i < body.size() && body[i] == '.') {
            for (++i; i < body.size() && isDigit(body[i]); ++i, ++digits) {
            }
        }
        valid = digits > 0;
        if (valid && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
            size_t j = i + 1;
            if (j < body.size() && (body[j] == '+' || body[j] == '-')) {
                ++j;
            }
            const size_t exponentStart = j;
            for (; j < body.size() && isDigit(body[j]); ++j) {
            }
            valid = j > exponentStart;
            i = j;
        }
        valid = valid && i == body.size();
    }
    if (!valid) {
        return std::nullopt;
    }
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    if (errno == ERANGE && (std::isinf(number) || number == 0.0)) {
        return std::nullopt;
    }
    return number;
}
#endif

std::optional<double> parseReal(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
#if defined(__cpp_lib_to_chars)
    double number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
#else
    return parseRealWithoutFromChars(text);
#endif
}

class Reader {
public:
    Reader(std::string_view xml, const std::string& sourceName) : m_xml(xml), m_source(sourceName) {}

    PlistLoad read() {
        pugi::xml_document document;
        // Whitespace-only text is kept when it is an element's only child, so <string> </string> keeps its
        // spaces; between elements it is dropped. Comments, the declaration and the DOCTYPE are skipped.
        unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
        pugi::xml_parse_result parsed =
            document.load_buffer(m_xml.data(), m_xml.size(), options, pugi::encoding_auto);
        if (!parsed) {
            if (parsed.status == pugi::status_end_element_mismatch) {
                if (pugi::xml_node open = innermostOpenElement(document, parsed.offset)) {
                    // The damage is where the element left without its end tag begins, not where the
                    // parser noticed (often the end of the file).
                    return failAt(open, std::string("malformed XML: ") + parsed.description() + ": <" +
                                            open.name() +
                                            "> has no matching end tag (the parser stopped at line " +
                                            std::to_string(lineOf(parsed.offset)) + ")");
                }
            }
            return failAt(parsed.offset, std::string("malformed XML: ") + parsed.description());
        }
        pugi::xml_node plist = document.document_element();
        if (std::strcmp(plist.name(), "plist") != 0) {
            return failAt(plist,
                          std::string("expected a <plist> root element, found <") + plist.name() + ">");
        }
        pugi::xml_node value;
        for (pugi::xml_node child : plist.children()) {
            if (!checkIgnorable(child)) {
                if (child.type() != pugi::node_element) {
                    return failAt(child, "text outside a value in <plist>");
                }
                if (value) {
                    return failAt(child, std::string("<plist> holds more than one value (second: <") +
                                             child.name() + ">)");
                }
                value = child;
            }
        }
        if (!value) {
            return failAt(plist, "empty <plist>: no value inside");
        }
        std::optional<PlistValue> root = readValue(value, 1);
        if (!root) {
            return failure();
        }
        return PlistLoad{std::move(root), {}};
    }

private:
    // After a failed parse the document holds what was read up to `stop`. The elements still open there
    // lie on the chain of last children; the innermost of them is the one left unclosed: between its
    // start and `stop` it is opened more often than closed.
    pugi::xml_node innermostOpenElement(const pugi::xml_document& document, ptrdiff_t stop) const {
        pugi::xml_node open;
        int depth = 0;
        for (pugi::xml_node node = document.last_child(); node; node = node.last_child()) {
            if (++depth > kMaxDepth) {
                return {}; // each level scans the text: deeper than any value may be, the parser's place
            }
            while (node && node.type() != pugi::node_element) {
                node = node.previous_sibling();
            }
            if (!node || node.offset_debug() < 0 || node.offset_debug() >= stop) {
                break;
            }
            if (opensMoreThanCloses(node.name(), node.offset_debug(), stop)) {
                open = node;
            }
        }
        return open;
    }

    // `from` is where pugixml places an element: at its name, just after the '<'.
    bool opensMoreThanCloses(std::string_view name, ptrdiff_t from, ptrdiff_t to) const {
        from = from > 0 && m_xml[static_cast<size_t>(from - 1)] == '<' ? from - 1 : from;
        const std::string_view text = m_xml.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        int depth = 0;
        for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
            const bool closing = at + 1 < text.size() && text[at + 1] == '/';
            const size_t start = at + (closing ? 2 : 1);
            if (text.compare(start, name.size(), name) != 0) {
                continue;
            }
            const size_t after = start + name.size();
            const char next = after < text.size() ? text[after] : '>';
            if (next != '>' && next != '/' && !isSpace(next)) {
                continue; // another name that begins with this one
            }
            const size_t end = text.find('>', after);
            const bool selfClosing = end != std::string_view::npos && end > 0 && text[end - 1] == '/';
            depth += closing ? -1 : selfClosing ? 0 : 1;
        }
        return depth > 0;
    }

    // Whitespace between elements carries nothing.
    static bool checkIgnorable(pugi::xml_node node) {
        // Plain character data alone qualifies: a CDATA section between elements is reported as
        // stray text even when it is blank.
        return node.type() == pugi::node_pcdata && isBlank(node.value());
    }

    std::optional<PlistValue> readValue(pugi::xml_node node, int depth) {
        std::optional<PlistValue> value = readValueOf(node, depth);
        if (value) {
            value->setLine(lineOf(node.offset_debug()));
        }
        return value;
    }

    std::optional<PlistValue> readValueOf(pugi::xml_node node, int depth) {
        if (depth > kMaxDepth) {
            return fail(node, "values nested deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        std::string_view name = node.name();
        if (name == "dict") {
            return readDict(node, depth);
        }
        if (name == "array") {
            PlistValue array = PlistValue::makeArray();
            for (pugi::xml_node child : node.children()) {
                if (checkIgnorable(child)) {
                    continue;
                }
                if (child.type() != pugi::node_element) {
                    return fail(child, "text inside <array> outside any value");
                }
                std::optional<PlistValue> element = readValue(child, depth + 1);
                if (!element) {
                    return std::nullopt;
                }
                array.append(std::move(*element));
            }
            return array;
        }
        if (name == "true" || name == "false") {
            for (pugi::xml_node child : node.children()) {
                if (!checkIgnorable(child)) {
                    return fail(child, std::string("<").append(name).append("/> must be empty"));
                }
            }
            return PlistValue::makeBool(name == "true");
        }
        std::optional<std::string> text = readText(node);
        if (!text) {
            return std::nullopt;
        }
        if (name == "string" || name == "date") {
            return PlistValue::makeString(std::move(*text));
        }
        if (name == "integer") {
            std::string_view digits = trimmed(*text);
            if (!digits.empty() && digits.front() == '+') {
                digits.remove_prefix(1);
            }
            int64_t number = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (ec == std::errc::result_out_of_range) {
                return fail(node, "<integer> holds \"" + *text + "\", out of the 64-bit range");
            }
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
                return fail(node, "<integer> holds \"" + *text + "\", not an integer");
            }
            return PlistValue::makeInteger(number);
        }
        if (name == "real") {
            std::optional<double> number = parseReal(*text);
            if (!number) {
                return fail(node, "<real> holds \"" + *text + "\", not a number");
            }
            return PlistValue::makeReal(*number);
        }
        if (name == "data") {
            std::string base64;
            for (char c : *text) {
                if (isSpace(c)) {
                    continue;
                }
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) {
                    return fail(node, std::string("<data> holds '") + c + "', not base64 text");
                }
                base64 += c;
            }
            return PlistValue::makeString(std::move(base64));
        }
        if (name == "key") {
            return fail(node, "<key> outside a <dict>");
        }
        return fail(node, "unexpected element <" + std::string(name) + ">");
    }

    std::optional<PlistValue> readDict(pugi::xml_node node, int depth) {
        PlistValue dict = PlistValue::makeDict();
        std::optional<std::string> pendingKey;
        pugi::xml_node keyNode;
        // The keys read so far, for the duplicate check in constant time per key: a dict of millions of
        // keys is read in linear time. The views point into pugixml's document, which outlives the dict.
        std::unordered_set<std::string_view> seenKeys;
        for (pugi::xml_node child : node.children()) {
            if (checkIgnorable(child)) {
                continue;
            }
            if (child.type() != pugi::node_element) {
                return fail(child, "text inside <dict> outside any key or value");
            }
            bool isKey = std::strcmp(child.name(), "key") == 0;
            if (!pendingKey) {
                if (!isKey) {
                    return fail(child, std::string("<dict> expects a <key>, found <") + child.name() + ">");
                }
                pendingKey = readText(child);
                if (!pendingKey) {
                    return std::nullopt;
                }
                if (!seenKeys.insert(keyText(child, *pendingKey)).second) {
                    return fail(child, "duplicate key \"" + *pendingKey + "\" in <dict>");
                }
                keyNode = child;
                continue;
            }
            if (isKey) {
                return fail(keyNode, "key \"" + *pendingKey + "\" has no value");
            }
            std::optional<PlistValue> value = readValue(child, depth + 1);
            if (!value) {
                return std::nullopt;
            }
            dict.insert(std::move(*pendingKey), std::move(*value));
            pendingKey.reset();
        }
        if (pendingKey) {
            return fail(keyNode, "key \"" + *pendingKey + "\" has no value");
        }
        return dict;
    }

    // A key's text as a view that stays valid while the document lives: the node's own character data
    // when the key is one plain run of text (as every tool writes it), else a copy kept by the reader.
    std::string_view keyText(pugi::xml_node key, const std::string& text) {
        pugi::xml_node first = key.first_child();
        if (first && !first.next_sibling() && first.type() == pugi::node_pcdata && text == first.value()) {
            return first.value();
        }
        return m_keptKeys.emplace_back(text);
    }

    // Text of a leaf element: its character data and CDATA, in order; an element inside is an error.
    std::optional<std::string> readText(pugi::xml_node node) {
        // An element without content gives an empty string, which is a valid result and differs
        // from the empty optional of a failure.
        std::string text;
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                text += child.value();
            } else if (child.type() == pugi::node_element) {
                fail(child,
                     std::string("unexpected element <") + child.name() + "> inside <" + node.name() + ">");
                return std::nullopt;
            }
        }
        return text;
    }

    // Every value asks for its line: the line starts are found once, then looked up in log time.
    int lineOf(ptrdiff_t offset) {
        if (offset < 0) {
            return 0;
        }
        if (!m_newlinesFound) {
            for (size_t at = m_xml.find('\n'); at != std::string_view::npos; at = m_xml.find('\n', at + 1)) {
                m_newlines.push_back(at);
            }
            m_newlinesFound = true;
        }
        const size_t end = std::min(static_cast<size_t>(offset), m_xml.size());
        return 1 + static_cast<int>(std::lower_bound(m_newlines.begin(), m_newlines.end(), end) -
                                    m_newlines.begin());
    }

    // The return type converts to any empty optional, so a caller can store the message and leave
    // in one statement.
    std::nullopt_t fail(pugi::xml_node node, const std::string& problem) {
        failAt(node, problem);
        return std::nullopt;
    }

    PlistLoad failAt(pugi::xml_node node, const std::string& problem) {
        return failAt(node.offset_debug(), problem);
    }

    PlistLoad failAt(ptrdiff_t offset, const std::string& problem) {
        int line = lineOf(offset);
        // Gives "menu.plist:12: problem", or "menu.plist: problem" when the line is unknown.
        m_error =
            line > 0 ? m_source + ":" + std::to_string(line) + ": " + problem : m_source + ": " + problem;
        return failure();
    }

    PlistLoad failure() const { return PlistLoad{std::nullopt, m_error}; }

    std::string_view m_xml;
    const std::string& m_source;
    std::vector<size_t> m_newlines;
    bool m_newlinesFound = false;
    // Keys pieced together from several runs (CDATA, entities between runs); a deque keeps them in place.
    std::deque<std::string> m_keptKeys;
    std::string m_error;
};

} // namespace

PlistValue PlistValue::makeString(std::string text) {
    PlistValue value(Type::String);
    value.m_string = std::move(text);
    return value;
}

PlistValue PlistValue::makeInteger(int64_t number) {
    PlistValue value(Type::Integer);
    value.m_integer = number;
    return value;
}

PlistValue PlistValue::makeReal(double number) {
    PlistValue value(Type::Real);
    value.m_real = number;
    return value;
}

PlistValue PlistValue::makeBool(bool flag) {
    PlistValue value(Type::Bool);
    value.m_bool = flag;
    return value;
}

// A linear search that returns the first match. The pointer leads into this value and can dangle
// once another entry is inserted. Other types hold no entries, so they give null.
const PlistValue* PlistValue::find(std::string_view key) const {
    for (const auto& [name, value] : m_dict) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

// Null past the end and for values that are not arrays, so callers can walk by index until null.
const PlistValue* PlistValue::at(size_t index) const {
    return index < m_array.size() ? &m_array[index] : nullptr;
}

// Numbers written as strings count too. Integers beyond 2^53 may be rounded: 9007199254740993
// becomes 9007199254740992. Booleans, containers and unreadable strings give nothing.
std::optional<double> PlistValue::number() const {
    switch (m_type) {
    case Type::Integer:
        return static_cast<double>(m_integer);
    case Type::Real:
        return m_real;
    case Type::String:
        return parseReal(m_string);
    default:
        return std::nullopt;
    }
}

size_t PlistValue::size() const {
    return m_type == Type::Dict ? m_dict.size() : m_type == Type::Array ? m_array.size() : 0;
}

// Does nothing on a value that is not a dictionary, and does not look for an existing key.
void PlistValue::insert(std::string key, PlistValue value) {
    if (m_type == Type::Dict) {
        m_dict.emplace_back(std::move(key), std::move(value));
    }
}

void PlistValue::append(PlistValue value) {
    if (m_type == Type::Array) {
        m_array.push_back(std::move(value));
    }
}

// The Reader does not log, so each parse failure is logged once, here.
PlistLoad parsePlist(std::string_view xml, const std::string& sourceName) {
    PlistLoad load = Reader(xml, sourceName).read();
    if (!load) {
        logError("plist: %s", load.error.c_str());
    }
    return load;
}

PlistLoad loadPlistFile(const std::string& path) {
    FileUtils& files = FileUtils::instance();
    std::optional<std::string> contents = files.readFile(path);
    if (!contents) {
        PlistLoad load{std::nullopt,
                       path + (files.isFileExist(path) ? ": cannot read the file" : ": file not found")};
        logError("plist: %s", load.error.c_str());
        return load;
    }
    // The path serves as the source name, so parse errors point to the file.
    return parsePlist(*contents, path);
}

} // namespace engine
