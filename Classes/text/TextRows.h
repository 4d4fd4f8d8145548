#pragma once

#include <string>
#include <utility>
#include <vector>

// A line of text broken into the rows that fit a width at a font size, as the engine's labels break
// lines (at spaces in English, never inside a word; by the Japanese rules in Japanese), and the part
// of it a typing reveal shows, with each row on its own: a word never jumps to the next row as it types.
class TextRows {
public:
    TextRows() = default;
    // fontSize and width in design units, before any scale of the label that shows the rows.
    TextRows(const std::string& text, float fontSize, float width);

    // 0 for an empty line.
    int count() const { return static_cast<int>(m_spans.size()); }
    // The first `bytes` bytes of the text, a newline where each later row begins.
    std::string shown(int bytes) const;
    std::string whole() const { return shown(static_cast<int>(m_text.size())); }

private:
    void wrapAt(float fontSize, float width);

    std::string m_text;
    std::vector<std::pair<size_t, size_t>> m_spans; // [begin, end) of each row in m_text
};
