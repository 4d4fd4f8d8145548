#pragma once

#include "engine/Ref.h"
#include "engine/Scene.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Label;
class Menu;
class MenuItemSprite;
enum class ScrollStep;
} // namespace engine

// The modal overlay: one instance shows one kind (the story menu, the message log, a tutorial
// page; the meditation's boxes and book build on the same frame). While it is in the scene it
// claims and swallows every touch, so nothing below reacts. It never observes notifications: it
// posts what the player chose and the creator's scene acts on it.
//
// The creator places it at (0, 0) and adds it with tag and z-order 400 (story scene), 900
// (meditation scene) or 1000 (chapter select), then calls one show function.
class MenuLayer : public engine::Layer {
public:
    friend struct engine::Construct;

    static constexpr int LogEntryCount = 5;
    static constexpr int LogLineCount = 3;

    // Children the overlay adds, by tag (z-order equals the tag where a z-order is given).
    static constexpr int StoryMenuTag = 400;
    static constexpr int RestartButtonTag = 401;
    static constexpr int ReturnButtonTag = 402;
    // The options entry: of the story menu (in its menu), and under the meditation's leave box.
    static constexpr int OptionsButtonTag = 413;
    static constexpr int TutorialBackdropTag = 600;
    static constexpr int TutorialPictureTag = 601;
    static constexpr int TutorialCloseTag = 301;
    static constexpr int TutorialKindCount = 3;

    // Confirmation and level-up boxes. The confirmation buttons are tagged
    // ConfiButtonTag + 10 * kind + (0 for YES, 1 for NO); the level-up box's are 300 and 301.
    static constexpr int BoxTag = 100;
    static constexpr int BoxMenuTag = 110;
    static constexpr int CostTextTag = 200;
    static constexpr int ConfiButtonTag = 300;
    static constexpr int SelectYesTag = 300;
    static constexpr int SelectNoTag = 301;
    static constexpr int ConfiKindCount = 5;
    static constexpr int QuitConfiKind = 4;
    static constexpr int IconCount = 3;

    // The book of thoughts.
    static constexpr int BookPageTag = 403;
    static constexpr int BookCloseTag = 404;
    static constexpr int BookCloseMarkTag = 405;
    static constexpr int BookBaseTag = 406;
    static constexpr int BookPlateTag = 407;
    static constexpr int BookSpaceTag = 408;
    static constexpr int BookTextTag = 409;
    static constexpr int BookHeadingTag = 410;
    static constexpr int BookFrameTag = 411;
    static constexpr int BookMenuTag = 412;
    static constexpr int BookSatiTag = 500;
    static constexpr int BookWordTag = 510;
    static constexpr int BookArrowTag = 520;
    static constexpr int BookPageNumberTag = 522;
    static constexpr int BookPageCount = 5;
    static constexpr int BookSatiPerPage = 4;

    // Null when initialisation fails.
    static MenuLayer* create();

    // The mask that darkens the scene below: opacity 170 when dark, else 80. Every kind adds it first.
    void createBlackMask(bool dark);

    // Mask, opening sound and the close button over the story scene's menu button at height y
    // (left edge) or its log button (right edge, mirrored).
    void showMenuClose(float y);
    void showLogClose(float y);

    // The two story menu buttons; replay chooses the caption of the return button (story
    // selection instead of title).
    void showMenu(bool replay);

    // Entry 0 is the oldest page, 4 the current; lines 0-2 within it. Out-of-range places are
    // logged and dropped.
    void setLogText(std::string text, int entry, int line);
    const std::string& logText(int entry, int line) const;
    // Draws the stored lines, oldest at the top, one blank row after each page once text has begun.
    void showLog();

    // A page of the history: its speaker's name ("" for none) and its lines ("" for none).
    struct LogPage {
        std::string speaker;
        std::array<std::string, LogLineCount> lines{};
    };
    static constexpr int HistoryContentTag = 430;
    static constexpr int HistoryBarTag = 431;
    // The whole chapter read so far, oldest first. With it, showLog draws a list that scrolls (wheel,
    // drag, keys), each page under its speaker's name, opened where the last five pages begin.
    void setHistory(std::vector<LogPage> pages);
    const std::vector<LogPage>& history() const { return m_History; }
    // Rows scrolled past at the top, the most the list scrolls, and the rows it shows at once.
    float historyOffset() const { return m_HistoryOffset; }
    float historyMaxOffset() const { return m_HistoryMaxOffset; }
    int historyRowsShown() const { return m_HistoryRowsShown; }
    // The texts of the rows shown, top to bottom (a name, a line or "" for the gap between pages).
    std::vector<std::string> shownHistoryRows() const;
    // Moves the history or turns the book's page; true (the overlay is modal) whatever it shows, but
    // for the arrows' rows where it has no history: they move the focus among its buttons.
    bool scrollBy(engine::ScrollStep step, float amount);

    // A tutorial page 0 (choices), 1 (meditation) or 2 (Mara); raised while the chapter select is open.
    void showTutorial(int kind);

    // Confirmation box kind 0 (back to the title), 1 (video), 2 (share), 3 (review) or 4 (end the
    // game): YES posts the kind's notification, NO posts "CloseBox".
    void showConfiBox(int kind);
    // Level-up box of icon 0 (経), 1 (論) or 2 (律): costs the icon's level in feather pens; YES
    // posts "LvupIcon" only when the pens cover it.
    void showSelectBox(int icon);
    // Sets the cost text and enables or dims YES from the saved pens and level.
    void checkNeedFeather(int icon);
    bool canLevelUp() const { return m_CanLevelUp; }

    // The book: showBookClose() first (mask, sound, close button), then showBook(page 0-4).
    void showBookClose();
    void showBook(int page);
    int bookPageNum() const { return m_BookPageNum; }

    void callbackClose(engine::Node* sender);
    void callbackMenuBox(engine::Node* sender);
    void callbackTutorial(engine::Node* sender);
    void callbackConfiBox(engine::Node* sender);
    void callbackSelectBox(engine::Node* sender);
    void callbackBook(engine::Node* sender);
    void callbackArrow(engine::Node* sender);
    void callbackBookSati(engine::Node* sender);

    std::string typeName() const override { return "MenuLayer"; }

protected:
    MenuLayer();
    bool init() override;

    // The screen point (a, b) of the visible area, in the overlay's coordinates.
    engine::Vec2 screenPoint(float a, float b) const;
    // m_SizeCorrection, but never wider, in proportion to the visible width, than on a 9:16 screen:
    // the factor grows on taller screens while their visible width shrinks. The meditation scene
    // scales its controls the same way, so the book's close button covers its book button.
    float fittedScale() const;
    // Plays an effect once at normal pitch and full gain.
    static void playSound(const char* name);
    // Posts the notification, then removes the overlay from its parent (release waits for the
    // end of the frame, so this is safe from the overlay's own callbacks).
    void closeWith(const char* notification);

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    std::array<std::array<std::string, LogLineCount>, LogEntryCount> m_LogText;
    // Used by the level-up box and the book of thoughts.
    bool m_CanLevelUp = false;
    int m_BookPageNum = 0;

    // Set when a kind could not build its close control (a missing picture): a tap anywhere then
    // closes the overlay as that control would, so the player is never locked in.
    void closeOnAnyTap(std::function<void()> close);

private:
    // The log at a text size above the standard one: each line broken into rows that fit the log's
    // width, and as many of the newest pages as fit above the close button.
    void showLargeLog();
    float m_LogFloor = -1;

    void addCloseButton(float y, bool mirrored);
    // A caption button in the look of the story menu's, its caption drawn in code; null without its picture.
    engine::MenuItemSprite* captionButton(const char* caption, float scale);
    void callbackOptions(engine::Node* sender);
    // Mask, opening sound and the box picture (tag 100); null when the picture is missing.
    engine::Node* addBox(const char* picture, bool dark);
    // YES (firstTag) left and NO (firstTag + 1) right below the box, in the menu tagged 110;
    // false when their picture is missing.
    bool addBoxButtons(engine::Node* box, float dropFraction, int firstTag,
                       void (MenuLayer::*handler)(engine::Node*));
    void addBookArrows(engine::Node* base, engine::Menu* menu, int page);
    void addBookSati(engine::Node* base, engine::Menu* menu, int page, int i);
    std::function<void()> m_FallbackClose;

    void showHistory();
    void moveHistoryTo(float offset);
    struct HistoryRow {
        std::string text;
        bool name = false;
    };
    std::vector<LogPage> m_History;
    std::vector<HistoryRow> m_HistoryRows;
    std::vector<engine::RefPtr<engine::Label>> m_HistoryLabels;
    float m_HistoryOffset = 0;
    float m_HistoryMaxOffset = 0;
    float m_HistoryPitch = 0;
    float m_HistoryTop = 0;
    int m_HistoryRowsShown = 0;
    // The top of the close button over the bar: the history ends above it.
    float m_CloseTop = 0;
};
