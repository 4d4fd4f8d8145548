/*
 * Builds a paged book over a darkened screen and answers its buttons. showBook draws one page
 * inside a single tagged container: the base picture carries the text space, the heading, the page
 * number, a selection frame, and one menu for thoughts and arrows. The callbacks find these nodes
 * again by tag. m_BookPageNum is the state they share: showBook sets it, callbackArrow steps it
 * and redraws, callbackBookSati picks texts by it, and callbackBook hands it to DataManager on
 * closing. The close button is added outside the container, so it survives page turns.
 */
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "overlay/MenuLayer.h"
#include "text/UiText.h"

#include <algorithm>
#include <string>

using namespace engine;

namespace {

constexpr Color3B PressedTint{150, 150, 150};
constexpr Color4B PageNumberColour{255, 47, 146, 255};

// The thought type a page shows: Mara's (4) on page 0, type page - 1 on the others.
int pageType(int page) {
    return page == 0 ? 4 : page - 1;
}

// Whether thought i of the page has been met in the meditation (the field sets the flag).
bool discovered(int page, int i) {
    // Flags are numbered by type, not by page: thought 1 of page 2 is type 1, so its number is
    // BookSatiPerPage + 1. The texts in UiText are numbered by page instead, so the two indices
    // must not be swapped.
    return Store::shared().getBool(
        DataManager::numberedKey("SatiOpenFlag", MenuLayer::BookSatiPerPage * pageType(page) + i));
}

// The word's cell in the 4 x 8 grid, row 0 at the top: column = type for 0-3, Mara's words in
// rows 4-7 of column 0.
Sprite* wordCell(int page, int i) {
    // The whole sheet is loaded only to measure it, so the cells follow the picture's size. A null
    // result leaves the button without a word.
    Sprite* grid = Sprite::create("meiso_nen_word.png");
    if (!grid) {
        return nullptr;
    }
    const Size size = grid->contentSize();
    const float cellWidth = size.width / 4.0f;
    const float cellHeight = size.height / 8.0f;
    const int column = page == 0 ? 0 : page - 1;
    const int row = page == 0 ? i + 4 : i;
    // Page 3, thought 1 gives column 2, row 1; page 0, thought 2 gives column 0, row 6.
    return Sprite::create("meiso_nen_word.png",
                          Rect(cellWidth * static_cast<float>(column), cellHeight * static_cast<float>(row),
                               cellWidth, cellHeight));
}

// The text of the book's space: it wraps inside the space's width and starts 0.7 of its height up, or
// higher where its lines would run below the space (a comment of four lines), never above it.
constexpr float BookTextLeftShare = 0.05f;
constexpr float BookTextTopShare = 0.7f;
constexpr float BookTextMargin = 6.0f;

// Expects a label anchored at its top left corner, since the computed height is that of the text's
// upper edge. Call it again after each change of text.
void placeBookText(Label& text, const Node& space) {
    const Size room = space.contentSize();
    // The width comes first: wrapping to it decides the label's height, which the next step reads.
    // A height of 0 lets the text grow downwards.
    text.setDimensions((1.0f - 2.0f * BookTextLeftShare) * room.width, 0);
    // In a space 200 high, a text of 100 starts at 140. One of 160 starts at 166, leaving the
    // margin of 6 below it. One of 190 would need 196 and is held at 194, so a very long text
    // gives up the lower margin first.
    const float top =
        std::min(std::max(BookTextTopShare * room.height, BookTextMargin + text.contentSize().height),
                 room.height - BookTextMargin);
    text.setPosition(BookTextLeftShare * room.width, top);
}

// Turns shares of the base's size into a point in its own coordinates. Shares above 1 lie beyond
// its edge, as the plate's height of 1.1 does.
Vec2 basePoint(const Node* base, float a, float b) {
    return {a * base->contentSize().width, b * base->contentSize().height};
}

} // namespace

void MenuLayer::showBookClose() {
    createBlackMask(true);
    playSound("se_open_book.mp3");

    MenuItemSprite* close = MenuItemSprite::createWithImage(
        "meiso_menu_book.png", [this](Node* sender) { callbackBook(sender); }, PressedTint);
    if (!close) {
        logError("MenuLayer: meiso_menu_book.png is missing; a tap anywhere closes the book");
        // Without the button there would be no tab to press. callbackBook ignores its sender, so
        // null is fine here.
        closeOnAnyTap([this] { callbackBook(nullptr); });
        return;
    }
    close->setTag(BookCloseTag);
    close->setName(UiText::current().closeTab);
    close->setScale(fittedScale());
    // Anchored at the bottom left, so the tab stays flush with the visible left edge at any scale.
    close->setAnchorPoint({0.0f, 0.0f});
    close->setPosition(m_VisibleOrigin.x, m_VisibleOrigin.y + 0.23f * m_VisibleSize.height);
    if (Sprite* mark = Sprite::create("meiso_book_close.png")) {
        mark->setScale(0.9f);
        const Size size = close->contentSize();
        mark->setPosition(0.45f * size.width, 0.3f * size.height);
        close->addChild(mark, BookCloseMarkTag, BookCloseMarkTag);
    }
    Menu* menu = Menu::create({close});
    menu->setPosition(0, 0);
    addChild(menu, 0);
}

void MenuLayer::showBook(int page) {
    if (page < 0 || page >= BookPageCount) {
        logError("MenuLayer::showBook: no page %d (0-%d); page 0 is shown", page, BookPageCount - 1);
        page = 0;
    }
    // Stored only after the range check, because the callbacks index the text tables with it.
    m_BookPageNum = page;
    Layer* container = Layer::create();
    container->setPosition(0, 0);
    // Added before the base is loaded, so that a page turn finds a container to remove even when
    // the page stayed blank.
    addChild(container, BookPageTag, BookPageTag);

    Sprite* base = Sprite::create("meiso_book_dodai.png");
    if (!base) {
        logError("MenuLayer: meiso_book_dodai.png is missing; the book shows no page");
        return;
    }
    base->setScale(fittedScale());
    base->setPosition(screenPoint(0.5f, 0.6f));
    container->addChild(base, BookBaseTag, BookBaseTag);

    if (Sprite* plate = Sprite::create("meiso_book_plate.png")) {
        plate->setScale(1.5f);
        plate->setPosition(basePoint(base, 0.5f, 1.1f));
        base->addChild(plate, BookPlateTag, BookPlateTag);
    }
    if (Sprite* space = Sprite::create("meiso_book_space.png")) {
        space->setPosition(basePoint(base, 0.5f, 0.27f));
        base->addChild(space, BookSpaceTag, BookSpaceTag);
        if (Label* text = Label::createWithSystemFont(UiText::current().bookPageDescription[page], "", 20)) {
            text->setTextColor({0, 0, 0, 255});
            text->setAnchorPoint({0.0f, 1.0f});
            placeBookText(*text, *space);
            space->addChild(text, BookTextTag, BookTextTag);
        }
    }
    if (Sprite* whole = Sprite::create("meiso_book_nen.png")) {
        const Size size = whole->contentSize();
        // The headings are stacked in one picture, one equal band per page from the top: page 2
        // uses the third band.
        const float band = size.height / static_cast<float>(BookPageCount);
        Sprite* heading =
            Sprite::create("meiso_book_nen.png", Rect(0, band * static_cast<float>(page), size.width, band));
        heading->setScale(1.1f);
        heading->setPosition(basePoint(base, 0.5f, 0.815f));
        base->addChild(heading, BookHeadingTag, BookHeadingTag);
    }

    // Thoughts and arrows share this menu. Keeping it at the base's origin lets basePoint place
    // its items directly.
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    base->addChild(menu, BookMenuTag, BookMenuTag);
    for (int i = 0; i < BookSatiPerPage; ++i) {
        addBookSati(base, menu, page, i);
    }
    // Hidden until a thought is pressed. Each page turn builds a new one, so no selection carries
    // over.
    if (Sprite* frame = Sprite::create("meiso_nen_waku.png")) {
        frame->setScale(0.87f);
        frame->setVisible(false);
        base->addChild(frame, BookFrameTag, BookFrameTag);
    }
    addBookArrows(base, menu, page);
    // Pages count from 0 inside and from 1 on screen: page 0 reads "1 / 5". The total is written
    // out here, so it has to change together with BookPageCount.
    if (Label* number = Label::createWithSystemFont(std::to_string(page + 1) + " / 5", "", 32)) {
        number->setTextColor(PageNumberColour);
        number->setPosition(basePoint(base, 0.5f, 0.06f));
        base->addChild(number, BookPageNumberTag, BookPageNumberTag);
    }
}

void MenuLayer::addBookSati(Node* base, Menu* menu, int page, int i) {
    const std::string picture = "meiso_nen_" + std::to_string(page) + ".png";
    MenuItemSprite* button = MenuItemSprite::createWithImage(
        picture, [this](Node* sender) { callbackBookSati(sender); }, PressedTint);
    if (!button) {
        logError("MenuLayer: %s is missing; thought %d of book page %d is not shown", picture.c_str(), i,
                 page);
        return;
    }
    // The tag carries the thought's index, which callbackBookSati gets back by subtracting
    // BookSatiTag.
    button->setTag(BookSatiTag + i);
    // The name keeps the same secret as the picture: an unmet thought gets the common caption, not
    // its word.
    button->setName(discovered(page, i) ? UiText::current().bookWord[BookSatiPerPage * page + i]
                                        : UiText::current().unmetCaption);
    button->setScale(0.8f);
    // Thoughts stand in a row, 0.21 of the base's width apart: 0.18, 0.39, 0.6 and so on.
    button->setPosition(basePoint(base, 0.18f + 0.21f * static_cast<float>(i), 0.59f));
    Sprite* word = discovered(page, i) ? wordCell(page, i) : Sprite::create("meiso_nen_hatena.png");
    if (word) {
        word->setPosition(0.5f * button->contentSize().width, 0.55f * button->contentSize().height);
        button->addChild(word, BookWordTag + i, BookWordTag + i);
    }
    menu->addItem(button);
}

void MenuLayer::addBookArrows(Node* base, Menu* menu, int page) {
    const float scale = base->scaleX() * 0.9f;
    for (int j = 0; j < 2; ++j) {
        MenuItemSprite* arrow = MenuItemSprite::createWithImage(
            "meiso_book_arrow.png", [this](Node* sender) { callbackArrow(sender); }, PressedTint);
        // Both arrows use the same picture, so the first failure ends the loop.
        if (!arrow) {
            logError("MenuLayer: meiso_book_arrow.png is missing; the book's pages do not turn");
            return;
        }
        // The picture points back; the forward arrow is its mirror image.
        arrow->normalImage()->setFlippedX(j == 1);
        // The pressed picture is mirrored too, or the forward arrow would point back while held.
        arrow->selectedImage()->setFlippedX(j == 1);
        arrow->setTag(BookArrowTag + j);
        arrow->setName(UiText::current().bookArrow[j]);
        arrow->setScale(scale);
        arrow->setPosition(basePoint(base, 0.1f + 0.8f * static_cast<float>(j), 0.06f));
        // The back arrow is hidden on the first page and the forward arrow on the last.
        arrow->setVisible(j == 0 ? page > 0 : page < BookPageCount - 1);
        menu->addItem(arrow);
    }
}

void MenuLayer::callbackBookSati(Node* sender) {
    if (!sender) {
        return;
    }
    const int i = sender->tag() - BookSatiTag;
    // A tag outside the row would read past this page's texts, so it is ignored.
    if (i < 0 || i >= BookSatiPerPage) {
        return;
    }
    const int index = BookSatiPerPage * m_BookPageNum + i;
    // An unmet thought shows the shared notice in place of its comment.
    const char* text = discovered(m_BookPageNum, i) ? UiText::current().bookComment[index]
                                                    : UiText::current().bookUnconfirmed;
    Node* base =
        getChildByTag(BookPageTag) ? getChildByTag(BookPageTag)->getChildByTag(BookBaseTag) : nullptr;
    if (base) {
        Node* space = base->getChildByTag(BookSpaceTag);
        if (auto* label = space ? dynamic_cast<Label*>(space->getChildByTag(BookTextTag)) : nullptr) {
            label->setString(text);
            // The new text may have another number of lines, so its start is worked out afresh.
            placeBookText(*label, *space);
        }
        // The page menu lies at the base's origin: the sender's position is in the base's space.
        if (Node* frame = base->getChildByTag(BookFrameTag)) {
            frame->setVisible(true);
            frame->setPosition(sender->position());
        }
    }
    playSound("se_select.mp3");
}

void MenuLayer::callbackArrow(Node* sender) {
    // Only the back arrow's tag steps back; any other sender, even null, steps forward. Both
    // directions stop at the book's ends.
    if (sender && sender->tag() == BookArrowTag) {
        if (m_BookPageNum > 0) {
            --m_BookPageNum;
        }
    } else if (m_BookPageNum <= BookPageCount - 2) {
        ++m_BookPageNum;
    }
    // Removal is deferred to the end of the frame, so the arrow that called this stays valid.
    if (Node* container = getChildByTag(BookPageTag)) {
        container->removeFromParent(Cleanup::Yes);
    }
    showBook(m_BookPageNum);
    playSound("se_page_book.mp3");
}

void MenuLayer::callbackBook(Node*) {
    // Stored before closeWith, so the page is already in DataManager when CloseBox is handled.
    DataManager::sharedDataManager()->m_BookPage = m_BookPageNum;
    closeWith(Notification::CloseBox);
    playSound("se_close_book.mp3");
}
