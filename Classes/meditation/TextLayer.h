#pragma once

#include "engine/Label.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Types.h"
#include "text/TextRows.h"

#include <array>
#include <string>

namespace engine {
class Node;
class Sprite;
struct Touch;
} // namespace engine

// The meditation dialogue: a window over the thought field that shows one page of the chapter's
// dialogue file at a time (up to three typed lines, a character picture, a name plate), turns pages
// on a tap and posts "CheckScenario" after every turn so that the meditation scene can react.
// For the final battle it also runs a swipe mode: each page is opened by an upward swipe that
// strikes Mara's picture, and releaseMara() spins her away.
//
// The meditation scene creates one for each opening, adds it at (0, 0) with tag and z-order
// SceneTag, calls setPageNum at once and removes it when the dialogue closes. The layer keeps no
// state across openings.
class TextLayer : public engine::Layer {
public:
    friend struct engine::Construct;

    static constexpr int SceneTag = 700;
    static constexpr int MaxPages = 30;
    static constexpr int MaxLines = 3;
    static constexpr int MaxMessageBytes = 60;
    static constexpr int MaraChara = 5;

    // Children by tag; every node is added with its z-order equal to its tag.
    static constexpr int TagDimVeil = 2;
    static constexpr int TagFlash = 3;
    static constexpr int TagCharacter = 4;
    static constexpr int TagStrikeMask = 5; // child of Mara's picture
    static constexpr int TagSwipeArrow = 6;
    static constexpr int TagSwipeHint = 7;
    static constexpr int TagWindowLayer = 100;
    static constexpr int TagSpeakerPlate = 110; // in the window layer
    static constexpr int TagSpeakerName = 111;  // + speaker - 2, 7 cells, in the plate
    static constexpr int TagTalkWindow = 120;   // in the window layer
    static constexpr int TagContrastWindow =
        121;                                // the high-contrast window's opaque panel, in the window layer
    static constexpr int TagTextLine = 130; // + line, in the window layer
    static constexpr int SpeakerNameCount = 7;

    // The pending typing step runs on the layer under this action tag.
    static constexpr int TypingActionTag = 7101;

    static constexpr const char* AssertSource = "Classes/TextLayer";
    static constexpr const char* LoadFunction = "void TextLayer::loadTextData()";

    // Loads "chapter/meiso_%d.plist" of DataManager's current chapter. Null when the file gives no
    // page at all (the failure is reported as a content error).
    static TextLayer* create();

    // --- What the meditation scene calls ----------------------------------------------------
    // Shows `page` (clamped to the file's pages) from its first line.
    void setPageNum(int page);
    // Reads the dialogue file again (through the search paths) and shows the current page anew from it.
    void reloadDialogue();
    int getPageNum() const { return m_PageNum; }
    // Staging: 0 white flash, 1 window shake, 2 both.
    void setProduction(int kind);
    // From now on every page is opened by an upward swipe that strikes Mara.
    void swipeMara();
    // Mara's picture spins away; "KilledMara" is posted when it is over. Touches are refused meanwhile.
    void releaseMara();

    // --- Steps -------------------------------------------------------------------------------
    void initVariable();
    // Reads "chapter/meiso_<m_Chapter>.plist"; content errors are reported and the load goes on
    // within the page tables. False when the file gives no page.
    bool loadTextData();
    // The same from any file the engine can find (fixtures); false when it gives no page.
    bool loadTextData(const std::string& file);
    // The English pages of `file`, flowed into the window's lines (TranslationRules::flowPage).
    void flowEnglishPages(const std::string& file);
    void createBlackMask();
    void createWindow();
    void scriptController();
    void createCharacter();
    void deleteCharacter();
    void showSpeaker();
    void showText();
    void pushNextButton();
    void goNextPage();
    void checkSwipePhase();
    void showProduction(int kind);
    void update(float dt) override;

    // --- Read access for the game and its tests ---------------------------------------------
    // Line `line` of page `page`; "" outside the tables.
    const std::string& message(int page, int line) const;
    // "chara" and "speaker" of a page; 0 outside the tables.
    int chara(int page) const;
    int speaker(int page) const;
    int lastPage() const { return m_LastPage; }
    int chapter() const { return m_Chapter; }
    bool isPageEnd() const { return m_PageEndFlag; }
    bool isSkipping() const { return m_SkipFlag; }
    bool isSwipeMode() const { return m_SwipeMode; }
    bool isSwipePhase() const { return m_SwipePhase; }
    bool isReleasing() const { return m_ReleaseFlag; }
    int maraOpacity() const { return m_MaraOpacity; }
    float swipeTimer() const { return f_SwipeTimer; }
    float textSpeed() const { return f_TextSpeed; }
    int lineNum() const { return m_LineNum; }
    int shownBytes() const { return m_ShownBytes; }
    // The distance between two text lines, in the layer's units.
    float linePitch() const { return m_LinePitch; }

    // Frames a swipe may take, and the share of the visible height it must cover upwards.
    static constexpr float SwipeFrames = 20;
    static constexpr double SwipeHeightShare = 0.2;
    static constexpr int StrikeOpacityStep = 40;

    std::string typeName() const override { return "TextLayer"; }

protected:
    TextLayer();
    bool init() override;

private:
    // Text size (above the standard one): the lines of the current page broken into rows that fit the
    // window, one under another; the window grows to hold every page of the dialogue.
    void layoutPageText();
    void fitWindowToRows(int rows);

    void reportContent(const std::string& message);
    void setListener();
    bool onTouchBegan(engine::Touch& touch);
    void onTouchEnded(engine::Touch& touch);
    // `scale`, made smaller where a picture `unscaledWidth` wide would take more than `widthShare`
    // of the visible width.
    float fittedScale(float scale, float unscaledWidth, float widthShare) const;
    engine::Node* windowLayer() const;
    engine::Node* character() const;
    // One typing step after the line shown: the next character, the next line or the page's end.
    void advanceTyping();
    void showLine();
    // Mara's picture, once faded in: its hidden strike mask, and a slow bob for as long as it stays.
    void showMara(engine::Node* picture);
    // A plain rectangle of the colour over the visible area. The veil and the flash were the white
    // chip picture stretched and tinted; a colour layer draws the same pixels as one-colour spans
    // instead of sampling the stretched picture for every pixel of the screen.
    engine::LayerColor* screenFill(engine::Color4B color) const;
    void whiteFlash(float seconds);
    void shakeWindow(float amplitude, float stepSeconds);
    void setSwipeSignsVisible(bool arrow, bool hint);

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;

    bool m_PageEndFlag = false;
    bool m_SkipFlag = false;
    bool m_SwipeMode = false;
    bool m_SwipePhase = false;
    bool m_AnimeToneFlag = false;
    bool m_ReleaseFlag = false;
    // The page's typing has begun (a character change or fade-in may delay it).
    bool m_TypingStarted = false;
    // The current touch began in the swipe phase: only such a touch can end as a swipe.
    bool m_TouchInSwipePhase = false;
    int m_Chapter = 0;
    int m_LineLength = 0;
    int m_ShownBytes = 0;
    int m_LineNum = 0;
    int m_PageNum = 0;
    int m_LastPage = -1;
    int m_MaraOpacity = 255;
    float f_TextSpeed = 0.06f;
    // The reader's text speed from the options (seconds a character, 0 for whole pages), read once.
    float m_ReaderTextSeconds = 0.06f;
    float f_SwipeTimer = 100;
    float m_LinePitch = 0;
    engine::Vec2 m_TouchStart;

    std::array<std::array<std::string, MaxLines>, MaxPages> m_Message;
    std::array<int, MaxPages> m_Chara{};
    std::array<int, MaxPages> m_Speaker{};
    std::array<engine::RefPtr<engine::Label>, MaxLines> m_TextLabel;
    float m_FontSize = 26;
    float m_RowsWidth = 0; // in the labels' units
    float m_RowsTop = 0;
    float m_RowPitch = 0;
    int m_WindowRows = MaxLines;
    std::array<TextRows, MaxLines> m_TextRows;
};
