/*
 * Checks MenuLayer's book of thoughts on the real pictures: what a page shows, what taps, the
 * wheel and the keys do to it, and how the player gets out. Tests that need met thoughts save the
 * flags first, open the book through the Book helper, then tap and read the node tree, the played
 * effects and the posted notifications. Book looks its nodes up by tag at the moment of asking,
 * which matters because turning a page puts a new page container in place of the old one. Without
 * SORAHAMI_ASSET_DIR the tests are compiled out.
 */
#include "GameAssets.h"
#include "Harness.h"
#include "OverlayStage.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "overlay/MenuLayer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

constexpr int MeditationOverlayTag = 900;
// What a tap on a thought shows while its flag is off, in place of the thought's own comment.
constexpr const char* Unconfirmed = "これはまだ未確認の念じゃの。";

// Opens the book on a stage and finds its parts. The tests declare it after the Harness it is
// given, so it is destroyed first.
struct Book {
    // The tag handed to the stage is also the first step of the path in base(); the two have to
    // agree or no part of the page is found.
    explicit Book(harness::Harness& h, float sizeCorrection = 1.0f)
        : stage(h, sizeCorrection, MeditationOverlayTag) {}
    // Takes both calls: the close button hangs in a menu directly on the overlay, outside the page
    // container that showBook fills.
    MenuLayer* open(int page) {
        MenuLayer* overlay = stage.open();
        overlay->showBookClose();
        overlay->showBook(page);
        return overlay;
    }
    Node* base() const {
        return stage.h.find({MeditationOverlayTag, MenuLayer::BookPageTag, MenuLayer::BookBaseTag});
    }
    // Gives null instead of failing when the page has no base, so a test can assert on the result.
    Node* inBase(int tag) const { return base() ? base()->getChildByTag(tag) : nullptr; }
    MenuItemSprite* item(int tag) const {
        Node* menu = inBase(MenuLayer::BookMenuTag);
        return menu ? dynamic_cast<MenuItemSprite*>(menu->getChildByTag(tag)) : nullptr;
    }
    // The stand-by text makes a missing label fail a string comparison readably instead of through
    // a null pointer.
    std::string text() const {
        auto* label =
            dynamic_cast<Label*>(stage.h.findFrom(inBase(MenuLayer::BookSpaceTag), {MenuLayer::BookTextTag}));
        return label ? label->string() : "(no text label)";
    }
    // The menu holding the button is not looked up by a tag, so the overlay's menus are searched
    // in turn for one that has a child tagged BookCloseTag.
    MenuItemSprite* closeButton() const {
        for (Menu* menu : childrenOf<Menu>(stage.overlay())) {
            if (auto* close = dynamic_cast<MenuItemSprite*>(menu->getChildByTag(MenuLayer::BookCloseTag))) {
                return close;
            }
        }
        return nullptr;
    }
    OverlayStage stage;
};

// Flags are numbered across the whole book, four in a row to a page: flag 6 is the third thought
// of page 2, whose first flag is 4.
void setFlag(harness::Harness& h, int n, bool value) {
    h.store().setBool(DataManager::numberedKey("SatiOpenFlag", n), value);
    h.store().flush();
}

// One page with its four flags and the place of its words on the shared word sheet. Thought i uses
// flag firstFlag + i and the cell at column, firstRow + i.
struct PageCase {
    int page;
    int firstFlag;
    int column;
    int firstRow;
    const char* description;
};

// The flags do not follow the page order: page 0 has 16 to 19, while pages 1 to 4 have 0 to 15.
// Pages 0 and 1 also share column 0 of the word sheet, in rows 4 to 7 and 0 to 3.
TEST(BookTest, EachPageShowsItsFamilyAndTheWordsOfTheThoughtsMet) {
    const PageCase cases[] = {
        {0, 16, 0, 4, "執着が生み出す心の乱れ。\nそれが煩悩じゃ。"},
        {1, 0, 0, 0, "瞑想に抵抗しようとする\n心が生み出すもの。\nそれが雑念じゃ。"},
        {2, 4, 1, 0, "身体の感覚と呼吸に関する気づき。\nそれが身随念じゃ。"},
        {3, 8, 2, 0, "心の状態に関する気づき。\nそれが心随念じゃ。"},
        {4, 12, 3, 0, "この世界の成り立ちに関する気づき。\nそれが法随念じゃ。"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        harness::Harness h(largeAssetOptions());
        // The first and third thoughts of the page have been met; so has a thought of every other page.
        for (int n = 0; n < DataManager::SatiBookCount; ++n) {
            // Place of flag n within this page. On page 3, where firstFlag is 8, flag 9 gives 1
            // and stays off, flag 10 gives 2 and is on, and flag 3 gives -5, another page's, and
            // is on.
            const int i = n - c.firstFlag;
            // With the other pages' flags all on, a page that read the wrong four would show words
            // where question marks are due.
            setFlag(h, n, (i >= 0 && i < 4) ? (i == 0 || i == 2) : true);
        }
        Book book(h, 0.9f);
        MenuLayer* overlay = book.open(c.page);
        EXPECT_EQ(overlay->bookPageNum(), c.page);
        // One effect for the two calls in open().
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_open_book.mp3"});
        // The mask is the first sprite among the overlay's children.
        EXPECT_EQ(childrenOf<Sprite>(overlay).front()->opacity(), 170);

        Node* base = book.base();
        ASSERT_NE(base, nullptr);
        EXPECT_FLOAT_EQ(base->scale(), 0.9f);
        EXPECT_NEAR(base->positionY(), h.screenPoint(0.5f, 0.6f).y, 1e-3);
        EXPECT_EQ(book.text(), c.description);

        // The family heading is band `page` of five, band 0 at the top.
        auto* heading = dynamic_cast<Sprite*>(book.inBase(MenuLayer::BookHeadingTag));
        ASSERT_NE(heading, nullptr);
        const Rect band = heading->textureRect();
        EXPECT_NEAR(band.origin.y / band.size.height, c.page, 1e-3);

        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("thought " + std::to_string(i));
            MenuItemSprite* thought = book.item(MenuLayer::BookSatiTag + i);
            ASSERT_NE(thought, nullptr);
            EXPECT_NE(thought->normalImage()->texture()->path().find("meiso_nen_" + std::to_string(c.page) +
                                                                     ".png"),
                      std::string::npos);
            EXPECT_FLOAT_EQ(thought->scale(), 0.8f);
            // The centres stand at 0.18, 0.39, 0.60 and 0.81 of the base's unscaled width, since a
            // child is placed in its parent's own coordinates.
            EXPECT_NEAR(thought->positionX(), (0.18f + 0.21f * float(i)) * base->contentSize().width, 1e-3);
            auto* word = dynamic_cast<Sprite*>(thought->getChildByTag(MenuLayer::BookWordTag + i));
            ASSERT_NE(word, nullptr);
            const bool met = i == 0 || i == 2;
            if (!met) {
                EXPECT_NE(word->texture()->path().find("meiso_nen_hatena.png"), std::string::npos);
                // The cell checks below hold only for the word sheet, not for the question mark's
                // picture.
                continue;
            }
            EXPECT_NE(word->texture()->path().find("meiso_nen_word.png"), std::string::npos);
            const Rect cell = word->textureRect();
            EXPECT_NEAR(cell.origin.x / cell.size.width, c.column, 1e-3);
            // For page 0, thought 2, this is row 4 + 2 = 6; for page 4 it is row 2.
            EXPECT_NEAR(cell.origin.y / cell.size.height, c.firstRow + i, 1e-3);
            // Four cells fill the sheet's width, which gives the columns 0 to 3 used above.
            EXPECT_NEAR(cell.size.width * 4, word->texture()->contentSize().width, 1e-3);
        }

        MenuItemSprite* back = book.item(MenuLayer::BookArrowTag);
        MenuItemSprite* forward = book.item(MenuLayer::BookArrowTag + 1);
        ASSERT_TRUE(back && forward);
        // Both arrows exist on every page and are only hidden at the ends, so the lookup above
        // succeeds there too.
        EXPECT_EQ(back->isVisible(), c.page > 0);
        EXPECT_EQ(forward->isVisible(), c.page < 4);
        EXPECT_FALSE(back->normalImage()->isFlippedX());
        EXPECT_TRUE(forward->normalImage()->isFlippedX());
        EXPECT_FLOAT_EQ(forward->scale(), 0.9f * 0.9f);
        auto* number = dynamic_cast<Label*>(book.inBase(MenuLayer::BookPageNumberTag));
        ASSERT_NE(number, nullptr);
        // Pages count from 0 in the code and from 1 for the player: page 4 reads "5 / 5".
        EXPECT_EQ(number->string(), std::to_string(c.page + 1) + " / 5");
        EXPECT_EQ(number->textColor(), (Color4B{255, 47, 146, 255}));
        EXPECT_FALSE(book.inBase(MenuLayer::BookFrameTag)->isVisible());
    }
}

TEST(BookTest, TappingAThoughtShowsItsCommentOrThatItIsUnconfirmed) {
    for (bool met : {true, false}) {
        SCOPED_TRACE(met ? "met" : "not met");
        harness::Harness h(largeAssetOptions());
        // Flag 6 is thought 2 of page 2, the one tapped below.
        setFlag(h, 6, met);
        Book book(h);
        book.open(2);
        MenuItemSprite* third = book.item(MenuLayer::BookSatiTag + 2);
        ASSERT_NE(third, nullptr);
        // Drops the opening sound, so that only the tap's own effect is compared.
        h.audio().clearCalls();
        book.stage.tapItem(third);
        EXPECT_EQ(book.text(),
                  met ? "何事も集中力があればうまくいく。\n集中力を維持させるのじゃ。" : Unconfirmed);
        Node* frame = book.inBase(MenuLayer::BookFrameTag);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->position(), third->position());
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_select.mp3"});
        // Looking at a thought is no answer to the scene: the book stays open and nothing is
        // posted.
        EXPECT_TRUE(postedNotifications().empty());
    }

    // Mara's page: comment 4 * 0 + 1 of flag 17.
    harness::Harness h(largeAssetOptions());
    setFlag(h, 17, true);
    Book book(h);
    book.open(0);
    book.stage.tapItem(book.item(MenuLayer::BookSatiTag + 1));
    EXPECT_EQ(book.text(), "心のこわばり、緊張・・・\nまだまだ自我に\nとらわれておるようじゃの。");
    // Flag 16 was not set here, so this tap must also replace the comment left by the tap before
    // it.
    book.stage.tapItem(book.item(MenuLayer::BookSatiTag + 0));
    EXPECT_EQ(book.text(), Unconfirmed);
}

TEST(BookTest, ArrowsTurnThePagesAndCloseRemembersThePage) {
    harness::Harness h(largeAssetOptions());
    Book book(h);
    MenuLayer* overlay = book.open(0);
    // Leaves the frame showing and an unconfirmed text on page 0, so the loop can prove that
    // turning the page clears both.
    book.stage.tapItem(book.item(MenuLayer::BookSatiTag));
    ASSERT_TRUE(book.inBase(MenuLayer::BookFrameTag)->isVisible());

    for (int expected : {1, 2, 3, 4}) {
        h.audio().clearCalls();
        // The arrow is looked up again for each turn, so no pointer from the page just left is
        // used.
        book.stage.tapItem(book.item(MenuLayer::BookArrowTag + 1));
        EXPECT_EQ(overlay->bookPageNum(), expected);
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_page_book.mp3"});
        // The new page starts from scratch: one page container, hidden frame, the page's description.
        EXPECT_EQ(childrenOf<Layer>(overlay).size(), 1u);
        EXPECT_FALSE(book.inBase(MenuLayer::BookFrameTag)->isVisible());
        // The unconfirmed text begins with these characters and none of the page descriptions
        // contains them.
        EXPECT_EQ(book.text().find("これは"), std::string::npos);
    }
    // The forward arrow is hidden on the last page: a tap where it was changes nothing.
    const Rect hidden = book.item(MenuLayer::BookArrowTag + 1)->worldRect();
    // The rectangle is in world coordinates while tap() takes fractions of the visible area: a
    // centre 480 to the right of the origin on a width of 640 becomes 0.75.
    const Vec2 origin = Director::instance().visibleOrigin();
    const Size visible = Director::instance().visibleSize();
    h.tap((hidden.origin.x + hidden.size.width / 2 - origin.x) / visible.width,
          (hidden.origin.y + hidden.size.height / 2 - origin.y) / visible.height);
    EXPECT_EQ(overlay->bookPageNum(), 4);
    book.stage.tapItem(book.item(MenuLayer::BookArrowTag));
    EXPECT_EQ(overlay->bookPageNum(), 3);

    h.audio().clearCalls();
    MenuItemSprite* close = book.closeButton();
    ASSERT_NE(close, nullptr);
    // Anchored at its lower left corner, so the height checked next is that of its bottom edge.
    EXPECT_EQ(close->anchorPoint(), (Vec2{0.0f, 0.0f}));
    EXPECT_NEAR(close->positionY(), h.screenPoint(0, 0.23f).y, 1e-3);
    book.stage.tapItem(close);
    EXPECT_EQ(postedNotifications(), std::vector<std::string>{Notification::CloseBox});
    EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_close_book.mp3"});
    EXPECT_EQ(book.stage.overlay(), nullptr);
    // Page 3 is where the back arrow led, not the last page reached.
    EXPECT_EQ(DataManager::sharedDataManager()->m_BookPage, 3);

    // The scene reopens the remembered page.
    MenuLayer* again = book.open(DataManager::sharedDataManager()->m_BookPage);
    EXPECT_EQ(again->bookPageNum(), 3);
    // Covers the whole test, the tap on the hidden arrow included.
    EXPECT_EQ(book.stage.touchesBelow, 0);
}

// The wheel's and the keys' steps turn the pages as the arrows do, and stop at the first and last.
TEST(BookTest, WheelAndKeysTurnThePages) {
    harness::Harness h(largeAssetOptions());
    Book book(h);
    MenuLayer* overlay = book.open(1);
    EventDispatcher& events = Director::instance().eventDispatcher();
    // The steps run on from each other, starting at page 1. A step of 3 lines turns one page, not
    // three, and at either end the page stays and no effect plays.
    const struct {
        ScrollStep step;
        float amount;
        int page;
        bool sound;
    } steps[] = {{ScrollStep::Lines, 3, 2, true},   {ScrollStep::Pages, -1, 1, true},
                 {ScrollStep::ToEnd, 1, 4, true},   {ScrollStep::Lines, 1, 4, false},
                 {ScrollStep::ToStart, 1, 0, true}, {ScrollStep::Lines, -3, 0, false}};
    for (const auto& step : steps) {
        h.audio().clearCalls();
        // The overlay takes the step even where no page is left to turn.
        EXPECT_TRUE(events.scroll(step.step, step.amount));
        h.stepFrames(1);
        EXPECT_EQ(overlay->bookPageNum(), step.page);
        EXPECT_EQ(childrenOf<Layer>(overlay).size(), 1u) << "one page container";
        EXPECT_EQ(h.audio().playedEffects().size(), step.sound ? 1u : 0u);
    }
}

TEST(BookTest, OutOfRangePageOrMissingPicturesStillLetThePlayerOut) {
    {
        // The inner block ends this harness before the next one is made.
        harness::Harness h(largeAssetOptions());
        Book book(h);
        MenuLayer* overlay = book.open(7);
        EXPECT_TRUE(h.logged("showBook: no page 7"));
        // Page 7 is reported and page 0 opened in its place.
        EXPECT_EQ(overlay->bookPageNum(), 0);
    }
    harness::Harness h; // no asset tree
    Book book(h);
    book.open(2);
    EXPECT_TRUE(h.logged("meiso_menu_book.png is missing"));
    // With no pictures there is no button to aim at, so a tap in the middle has to close the
    // overlay.
    h.tap(0.5f, 0.5f);
    EXPECT_EQ(postedNotifications(), std::vector<std::string>{Notification::CloseBox});
    EXPECT_EQ(book.stage.overlay(), nullptr);
    // The requested page is remembered although it could not be drawn.
    EXPECT_EQ(DataManager::sharedDataManager()->m_BookPage, 2);
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
