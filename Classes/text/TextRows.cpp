#include "text/TextRows.h"

#include "engine/Label.h"

#include <algorithm>

TextRows::TextRows(const std::string& text, float fontSize, float width) : m_text(text) {
    if (text.empty()) {
        return;
    }
    // Closing marks hang on the row they close, past the width: the rows are broken again within a
    // width narrowed by what hung over, until every row fits.
    float wrapWidth = width;
    for (int attempt = 0; attempt < 4; ++attempt) {
        wrapAt(fontSize, wrapWidth);
        float widest = 0;
        for (const auto& [begin, end] : m_spans) {
            widest = std::max(
                widest, engine::Label::systemFontTextWidth(m_text.substr(begin, end - begin), fontSize));
        }
        if (widest <= width || widest <= 0) {
            return;
        }
        wrapWidth -= widest - width;
        if (wrapWidth < 2 * fontSize) {
            return;
        }
    }
}

void TextRows::wrapAt(float fontSize, float width) {
    m_spans.clear();
    engine::Label* probe = engine::Label::createWithSystemFont(m_text, "", fontSize, {width, 0});
    if (!probe || probe->lines().empty()) {
        m_spans.push_back({0, m_text.size()});
        return;
    }
    // Each row is a piece of the text in order; the spaces a break swallows lie between them.
    size_t at = 0;
    for (const std::string& row : probe->lines()) {
        const size_t found = row.empty() ? std::string::npos : m_text.find(row, at);
        if (found == std::string::npos) {
            continue;
        }
        m_spans.push_back({found, found + row.size()});
        at = found + row.size();
    }
    if (m_spans.empty()) {
        m_spans.push_back({0, m_text.size()});
    } else {
        m_spans.back().second = std::max(m_spans.back().second, m_text.size());
    }
}

std::string TextRows::shown(int bytes) const {
    const size_t limit = static_cast<size_t>(std::clamp(bytes, 0, static_cast<int>(m_text.size())));
    std::string out;
    for (size_t i = 0; i < m_spans.size() && m_spans[i].first < limit; ++i) {
        if (i > 0) {
            out += '\n';
        }
        out.append(m_text, m_spans[i].first, std::min(limit, m_spans[i].second) - m_spans[i].first);
    }
    return out;
}
