// The history: every page of the chapter read so far, each under its speaker's name, in a list
// that scrolls by wheel, drag and keys; and the book's pages turned by the same steps.
#include "app/DataManager.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "overlay/MenuLayer.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr float HistoryFontSize = 22;
constexpr Color4B LineColor{255, 255, 255, 255};
constexpr Color4B NameColor{255, 191, 17, 255};
constexpr uint8_t BarOpacity = 150;

} // namespace

void MenuLayer::setHistory(std::vector<LogPage> pages) {
    m_History = std::move(pages);
}

void MenuLayer::showHistory() {
    // Never wider, for the visible width, than on a 9:16 screen: tall screens are narrower.
    const float scale = fittedScale();
    Label* probe = Label::createWithSystemFont("あ", "", HistoryFontSize);
    if (!probe) {
        logError("MenuLayer: no system font; the history is not drawn");
        return;
    }
    // The pitch of the five-page log: a row is 1.2 label heights.
    m_HistoryPitch = probe->contentSize().height * scale * 1.2f;
    m_HistoryTop = m_VisibleOrigin.y + 0.8f * m_VisibleSize.height;
    // The lowest row stays wholly above the close button and the bar it lies on.
    const float lowest = m_CloseTop + m_HistoryPitch;
    m_HistoryRowsShown =
        std::max(1, static_cast<int>(std::floor((m_HistoryTop - lowest) / m_HistoryPitch)) + 1);

    // Rows: the name, the lines, then one blank row before the next page.
    m_HistoryRows.clear();
    int openingRow = 0;
    const size_t openingPage = m_History.size() > LogEntryCount ? m_History.size() - LogEntryCount : 0;
    for (size_t page = 0; page < m_History.size(); ++page) {
        if (page == openingPage) {
            openingRow = static_cast<int>(m_HistoryRows.size());
        }
        const LogPage& entry = m_History[page];
        const bool hasText = std::any_of(entry.lines.begin(), entry.lines.end(),
                                         [](const std::string& line) { return !line.empty(); });
        if (!hasText) {
            continue;
        }
        if (!entry.speaker.empty()) {
            m_HistoryRows.push_back({entry.speaker, true});
        }
        for (const std::string& line : entry.lines) {
            if (!line.empty()) {
                m_HistoryRows.push_back({line, false});
            }
        }
        m_HistoryRows.push_back({"", false});
    }
    if (!m_HistoryRows.empty()) {
        m_HistoryRows.pop_back(); // no gap after the newest page
    }
    m_HistoryLabels.assign(m_HistoryRows.size(), nullptr);
    // Opened where the last five pages begin, as the log has always shown them; but never with the
    // newest row below the list, and that opening is also its end.
    const int rows = static_cast<int>(m_HistoryRows.size());
    m_HistoryMaxOffset = static_cast<float>(std::max({0, openingRow, rows - m_HistoryRowsShown}));

    Node* content = Node::create();
    addChild(content, HistoryContentTag, HistoryContentTag);
    if (m_HistoryMaxOffset > 0) {
        if (Sprite* bar = Sprite::create("white_chip.png")) {
            bar->setOpacity(BarOpacity);
            bar->setAnchorPoint({0.5f, 1.0f});
            addChild(bar, HistoryBarTag, HistoryBarTag);
        }
    }
    moveHistoryTo(m_HistoryMaxOffset);
}

void MenuLayer::moveHistoryTo(float offset) {
    m_HistoryOffset = std::clamp(offset, 0.0f, m_HistoryMaxOffset);
    Node* content = getChildByTag(HistoryContentTag);
    if (!content) {
        return;
    }
    const float scale = fittedScale();
    // A row is drawn only while it lies wholly inside the list; labels are made when first shown.
    for (size_t row = 0; row < m_HistoryRows.size(); ++row) {
        const float place = static_cast<float>(row) - m_HistoryOffset;
        const bool inside = place > -0.01f && place < static_cast<float>(m_HistoryRowsShown) - 0.99f;
        RefPtr<Label>& label = m_HistoryLabels[row];
        if (!inside) {
            if (label) {
                label->setVisible(false);
            }
            continue;
        }
        if (!label && !m_HistoryRows[row].text.empty()) {
            label = Label::createWithSystemFont(m_HistoryRows[row].text, "", HistoryFontSize);
            if (label) {
                label->setTextColor(m_HistoryRows[row].name ? NameColor : LineColor);
                label->setScale(scale);
                // A line longer than the list is wide is narrowed to it rather than cut by the edge.
                const float room = 0.8f * m_VisibleSize.width;
                const float width = label->contentSize().width * scale;
                if (width > room) {
                    label->setScale(scale * room / width);
                }
                label->setAnchorPoint({0.0f, 0.5f});
                content->addChild(label.get(), 0);
            }
        }
        if (label) {
            const float indent = m_HistoryRows[row].name ? 0.1f : 0.15f;
            label->setPosition(m_VisibleOrigin.x + indent * m_VisibleSize.width,
                               m_HistoryTop - m_HistoryPitch * place);
            label->setVisible(true);
        }
    }
    if (auto* bar = dynamic_cast<Sprite*>(getChildByTag(HistoryBarTag))) {
        const Size picture = bar->contentSize();
        const float track = m_HistoryPitch * static_cast<float>(m_HistoryRowsShown);
        const float shown = static_cast<float>(m_HistoryRowsShown);
        const float length = track * shown / (shown + m_HistoryMaxOffset);
        if (picture.width > 0 && picture.height > 0) {
            bar->setScale(0.008f * m_VisibleSize.width / picture.width, length / picture.height);
        }
        const float top = m_HistoryTop + 0.5f * m_HistoryPitch;
        bar->setPosition(m_VisibleOrigin.x + 0.93f * m_VisibleSize.width,
                         top - (track - length) * m_HistoryOffset / m_HistoryMaxOffset);
    }
}

std::vector<std::string> MenuLayer::shownHistoryRows() const {
    std::vector<std::string> shown;
    for (size_t row = 0; row < m_HistoryRows.size(); ++row) {
        const float place = static_cast<float>(row) - m_HistoryOffset;
        if (place > -0.01f && place < static_cast<float>(m_HistoryRowsShown) - 0.99f) {
            shown.push_back(m_HistoryRows[row].text);
        }
    }
    return shown;
}

bool MenuLayer::scrollBy(ScrollStep step, float amount) {
    // The arrows move the focus among buttons, and scroll only the history, which has none to move to.
    if (step == ScrollStep::Rows && !getChildByTag(HistoryContentTag)) {
        return false;
    }
    if (getChildByTag(HistoryContentTag)) {
        const float page = static_cast<float>(std::max(1, m_HistoryRowsShown - 1));
        switch (step) {
        case ScrollStep::Lines:
        case ScrollStep::Rows:
            moveHistoryTo(m_HistoryOffset + amount);
            break;
        case ScrollStep::Pages:
            moveHistoryTo(m_HistoryOffset + amount * page);
            break;
        case ScrollStep::ToStart:
            moveHistoryTo(0);
            break;
        case ScrollStep::ToEnd:
            moveHistoryTo(m_HistoryMaxOffset);
            break;
        }
    } else if (getChildByTag(BookPageTag)) {
        int page = m_BookPageNum;
        if (step == ScrollStep::Rows) {
            return false;
        }
        if (step == ScrollStep::ToStart) {
            page = 0;
        } else if (step == ScrollStep::ToEnd) {
            page = BookPageCount - 1;
        } else if (amount != 0) {
            page += amount > 0 ? 1 : -1;
        }
        page = std::clamp(page, 0, BookPageCount - 1);
        if (page != m_BookPageNum) {
            // Removal is deferred to the end of the frame, as the arrows do.
            getChildByTag(BookPageTag)->removeFromParent(Cleanup::Yes);
            showBook(page);
            playSound("se_page_book.mp3");
        }
    }
    return true;
}
