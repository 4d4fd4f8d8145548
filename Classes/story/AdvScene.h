#pragma once

#include "engine/Label.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Types.h"
#include "text/Language.h"
#include "text/TextRows.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
class Store;
struct Touch;
enum class KeyCode;
} // namespace engine

class MenuLayer;

// The story scene: plays one chapter page by page (background, character, three text lines,
// music, sound cue and staging effect), asks the chapter's yes/no question, and at the last page
// hands over to the next part of the game.
class AdvScene : public engine::LayerGradient {
public:
    friend struct engine::Construct;

    static constexpr int MaxPages = 150;
    static constexpr int MaxLines = 3;
    static constexpr int MaxMessageBytes = 60;

    // Fields of a page record, in the order they are stored.
    enum PageField : int {
        Flow,
        Speaker,
        PageLabel,
        Bg,
        Chara,
        Face,
        Production,
        BgFade,
        CharaFade,
        WaitTime,
        Bgm,
        Se,
        FieldCount
    };
    enum PageFlow : int { FlowOrdinary = 0, FlowYes = 1, FlowNo = 2, FlowJoin = 3 };

    // Node tags; every node of the scene is added with its z-order equal to its tag.
    enum Tag : int {
        TagPictureLayer = 100,
        TagBackground = 110,
        TagCharacter = 120, // + face
        TagBlackMask = 130,
        TagWhiteFlash = 140,
        TagVerse = 150, // + line, 8 lines
        TagTextLayer = 200,
        TagSpeakerPlate = 210,
        TagSpeakerName = 211, // + speaker - 2, 7 strips
        TagTalkWindow = 220,
        TagContrastWindow = 221, // the opaque panel of the high-contrast window
        TagTextLine = 240, // + line
        TagChoice = 250,
        TagTutorialInfo = 260,
        TagTutorialButton = 261,
        TagBarLayer = 300,
        TagReaderMode = 350,   // the skip or auto-advance sign, above the bar and below the overlay
        TagRollbackSign = 351, // the short sign of a rollback refused at the floor
        TagBarBase = 301,
        TagBarMenu = 302,
        TagNextOff = 303,
        TagNextOn = 304,
        TagMenuButton = 305,
        TagMenuIcon = 306,
        TagLogButton = 307,
        TagLogIcon = 308,
        TagOverlay = 400,
        TagAdImage = 1000,
        TagTitleCard = 1100,
        TagTitleText = 1101,
        TagTitleHint = 1102,
    };

    // The page table shared by the whole program, rewritten by every load.
    static std::array<std::array<int32_t, FieldCount>, MaxPages> assetData;

    // A new scene holding a new story layer for DataManager's current chapter.
    static engine::Scene* createScene();
    static AdvScene* create();

    // --- Loading -------------------------------------------------------------------------
    void initVariable();
    // Reads choices, messages and script of m_SelectChapter; content errors are reported and
    // the load goes on within the table's bounds.
    void loadTextData();
    // The English pages 0 to pages - 1, flowed into the window's lines (TranslationRules::flowPage).
    void flowEnglishPages(int pages);

    // --- Page cycle ----------------------------------------------------------------------
    void scriptController();
    void showNextBtn(bool lit);
    void pushNextButton();
    void checkChoice();
    void goNextPage();
    void showAd(bool show);

    // --- Staging -------------------------------------------------------------------------
    void createBlackMask();
    void showBlackMask();
    void createBgImage();
    void showBgImage();
    void refreshScene();
    void createCharacter();
    void deleteCharacter(int mode);
    void createWindow();
    void createText();
    void showSpeaker();
    void showWindow();
    void showText();
    void showProduction();
    // The music and sound cue of the current page.
    void soundController(float dt);
    void playBGM();

    // --- Choice --------------------------------------------------------------------------
    void showChoice();
    void callbackChoice(engine::Node* sender);
    void showTutorial(engine::Node* sender);
    // The question's buttons are on screen, waiting for an answer.
    bool isQuestionOpen() const;
    // Whether the chapter's script asks a question (a page of the common flow followed by a yes
    // page); read from its file, false when it cannot be read.
    static bool chapterAsks(int chapter);

    // --- Title card, verse, chapter end --------------------------------------------------
    void showChapterTitle();
    void deleteChapterTitle();
    void showBuddhaMessage();
    void startMeisoProduction();
    void processGameClear();

    // --- Menu, log, overlay results ------------------------------------------------------
    // A new overlay on top of the scene, with the text window hidden; null when it could not be made.
    MenuLayer* openOverlay();
    void callbackMenu(engine::Node* sender);
    void callbackLog(engine::Node* sender);
    // The speaker's name as the history shows it: "" for speakers without a plate.
    static std::string speakerName(int speaker);
    void closeBox();
    void selectedMenu();
    void selectedRestart();
    // The menu's options entry: the options open, and lead back to this page.
    void selectedOptions();
    // The accessibility page has closed: the window is built again for the text size and contrast
    // chosen, and a page being read is shown whole in it.
    void accessibilityChanged();

    // --- Reader commands: what a keyboard and a mouse wheel ask of the page ------------------
    enum class ReaderCommand {
        Advance,           // as a tap on the page
        OpenLog,           // as the log button
        SkipStart,         // while held: read pages turn by themselves
        SkipStop,          //
        ToggleAutoAdvance, // complete pages turn after a pause that grows with their text
        HideWindow,  // the window, plate and buttons hide to show the picture; any input brings them back
        RollBack,    // the page read before, staged as it was, its text complete
        RollForward, // after a rollback, the next page again at once; otherwise as Advance
    };
    void readerCommand(ReaderCommand command);
    // The page is the reader's: no question, menu, log or title card over it (the keys read on).
    bool isReading() const;
    // Answers the open question as its button would: 0 yes, 1 no; false when none is open.
    bool answerQuestion(int answer);
    // The open question's button of an answer (0 yes, 1 no); null when no question is open.
    engine::Node* answerButton(int answer) const;
    bool isSkipping() const { return m_Skipping; }
    bool isAutoAdvancing() const { return m_AutoAdvance; }
    bool isWindowHidden() const { return m_WindowHidden; }
    // The page the reader had reached before rolling back; -1 when not rolled back.
    int rollbackFurthest() const { return m_RollbackFurthest; }
    // Reads the chapter's files again (through the search paths) and stages the current page from
    // them where it stands still; false when the page picks the new content up only from the next page.
    bool reloadChapter();
    // The pause before a complete page turns by itself, for the characters its lines hold, at the
    // reader's saved auto-advance wait.
    static float autoAdvanceSeconds(int characters);
    // The characters a line counts for there: each character in Japanese; in English its ASCII
    // letters in threes (an English line is about three times as long as its Japanese twin).
    static int readingCharacters(const std::string& text, GameLanguage language);

    // --- Read access for the game and its tests -------------------------------------------
    // A field of a page; 0 for pages outside the table (page -1 before the first page, for one).
    static int pageValue(int page, PageField field);
    // A message line as the scene can show it: the bytes that are not valid UTF-8 left out, cut at the last
    // whole character within maxBytes (an English file's limit is Language::lineByteLimit). Says whether it
    // left anything out or cut.
    static std::string sanitizeLine(const std::string& text, bool& invalid, bool& cut,
                                    int maxBytes = MaxMessageBytes);
    // Line `line` of page `page`; "" outside the table.
    const std::string& text(int page, int line) const;
    int pageNum() const { return m_PageNum; }
    int endPageNum() const { return m_EndPageNum; }
    int selectChapter() const { return m_SelectChapter; }
    int yesPages() const { return m_YesPages; }
    int noPages() const { return m_NoPages; }
    int choiceFeather(int answer) const { return (answer == 0 || answer == 1) ? m_ChoiceFeather[answer] : 0; }
    bool choiceResult() const { return m_ChoiceResult; }
    bool isNextReady() const { return m_NextReady; }
    bool isChapterEnding() const { return m_ChapterEnding; }
    bool isMusicChange() const { return m_MusicChange; }
    bool isRiverLoop() const { return m_RiverLoop; }
    int buddhaStep() const { return m_BuddhaStep; }
    float bgHeight() const { return m_BgHeight; }
    float nextBtnY() const { return m_NextBtnY; }

    // The pending step of the text reveal runs on the scene under this action tag.
    static constexpr int RevealActionTag = 7001;

    static constexpr const char* AssertSource = "Classes/AdvScene";
    static constexpr const char* LoadFunction = "void AdvScene::loadTextData()";

    void onEnterTransitionDidFinish() override;
    std::string typeName() const override { return "AdvScene"; }

protected:
    AdvScene();
    ~AdvScene() override;
    bool init() override;

private:
    engine::Store& store() const;
    // A sprite with its anchor, position and scale; null (the picture is missing, and logged) is
    // passed on, and callers skip what they cannot place.
    static engine::Sprite* makeSprite(const std::string& file, engine::Vec2 anchor, engine::Vec2 position,
                                      float scaleX, float scaleY);
    // Replaces the running scene through a fade; a scene that cannot be built leaves this one running.
    static void changeScene(engine::Scene* next, float seconds);
    // The music decision and cue of one page; scheduled per page so a quick page turn loses none.
    void soundControllerFor(int page);
    engine::Node* pictureLayer() const;
    engine::Node* textLayer() const;
    engine::Node* barLayer() const;
    void setTextLayerVisible(bool visible);
    bool isTextLayerVisible() const;
    void buildBottomBar();
    void endChapter();
    // Any character picture on the picture layer that is not already leaving; null when none.
    engine::Node* shownCharacter() const;
    void removeCharacterAt(engine::Node* picture);
    // The talk window's scale: 1, or less where the visible area is narrower than the window.
    float talkWindowScale(float talkWidth) const;
    // Narrows a text line that would run past the window's right margin.
    void fitLineWidth(engine::Label& label, const std::string& line) const;
    void shake(engine::Node* layer, float amplitude, float stepSeconds, bool background, bool longForm);
    // Self-voicing: the current page's speaker and lines.
    void speakPage() const;
    // Text size (above the standard one): each line of the current page broken into rows that fit the
    // window, placed one under another; the window grows to hold every page of the chapter.
    void layoutPageText();
    int pageRows(int page) const;
    void fitWindowToRows(int rows);
    void whiteFlash(float seconds, bool triple);
    // The top of the talk window or of the plate above it, whichever is higher.
    float textWindowTop() const;
    // The first-choice hint and its button above `floor`; returns the height above them.
    float showChoiceHint(float floor, float gap);
    void showChosenAnswer(bool no, engine::Vec2 at, float scale);
    void payChoiceReward(engine::Node* answer, int feathers);
    void replaceWithTitle(float seconds);
    bool onTouchBegan(engine::Touch& touch);
    void onKeyReleased(engine::KeyCode key);
    void reportContent(const std::string& message);
    // Reader modes, stepped every frame.
    void updateReader(float dt);
    void stepSkip();
    void stopSkip();
    void stopAutoAdvance();
    // A scene re-created by a background fade goes on skipping or advancing as this one did.
    void carryReaderModes(AdvScene& next) const;
    void showReaderSign();
    // Shows the rest of the page at once and lights the indicator.
    void completeText();
    int pageCharacters() const;
    void markPageRead();
    // The reading position: "StoryPage", or the replay's page.
    void savePageShown();
    // Rollback: the page after `page` as the page turn goes (past the branch not chosen), the page
    // shown before the current one (-1 at the floor), and the lowest page a rollback may reach.
    int nextShownPage(int page) const;
    int previousShownPage() const;
    int rollbackFloor() const;
    // No question, menu, title card, verse or scene change is on: the page may be staged again.
    bool isPageStill() const;
    // Still, and under the reader: its window shows, and it reveals or waits for a tap.
    bool isPageAtRest() const;
    bool rollBack();
    // From an open question back to the page before it; the question is asked again on the way forward.
    bool rollBackFromQuestion();
    void showRollbackRefused();
    bool rollForward();
    // Stages `page` at once as it stands when its fades are over: background, character and face, the
    // mask or dimming of its production, its music, and its text complete. Saves it as the page read.
    void stagePageAtOnce(int page);
    // Mara floats up and down while shown, unless the page dims her.
    void floatMara(engine::Node* picture);
    // How far above the background's foot a character stands: the teacher lower, Mara high.
    float characterRise(int chara) const;
    void hideWindow();
    // Shows what hideWindow hid; false when nothing was hidden.
    bool showHiddenWindow();

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;

    // Loaded content.
    std::array<std::array<std::string, MaxLines>, MaxPages> m_Text;
    int m_ChoiceFeather[2] = {0, 0};
    int m_YesPages = 0;
    int m_NoPages = 0;
    int m_SelectChapter = 0;
    int m_PageNum = 0;
    int m_EndPageNum = 0;

    bool m_TitleClosed = false;
    bool m_NextReady = false;
    bool m_TextSkip = false;
    bool m_ChoiceResult = false;
    bool m_AnimeTone = false;
    bool m_ChapterEnding = false;
    bool m_RiverLoop = false;
    bool m_MusicChange = false;
    // The frame (bar, mask, window, labels) is built once the entry transition has finished;
    // taps before that have nothing to act on.
    bool m_FrameBuilt = false;
    bool m_AdCreated = false;
    // A background fade has re-created the scene: this one only finishes its music fade.
    bool m_SceneReplaced = false;
    int m_LineLength = 0;
    int m_ShownBytes = 0;
    int m_LineIndex = 0;
    int m_PrevBg = 0;
    int m_PrevChara = 0;
    int m_BuddhaStep = 0;
    int m_TitleJingleId = 0;
    float m_TextInterval = 0.06f;
    // The reader's text speed, read when the scene is made: seconds a character, 0 for a whole page at once.
    float m_TextSeconds = 0.06f;
    float m_BgHeight = 0;
    float m_NextBtnY = 0;
    // Scale of the text lines and the width they may take, set with the window.
    float m_TextScale = 1;
    float m_TextWidth = 0;
    std::array<engine::RefPtr<engine::Label>, MaxLines> m_TextLabel;
    // Text size: the font size of the lines, the rows of the page's lines, and where the rows go.
    float m_FontSize = 26;
    std::array<TextRows, MaxLines> m_TextRows;
    int m_WindowRows = MaxLines;
    float m_RowsTop = 0;
    float m_RowPitch = 0;
    bool m_Skipping = false;
    bool m_AutoAdvance = false;
    float m_AutoWaitedSeconds = 0;
    // Set while a reload reads the chapter's files again (a page past a shortened chapter shows its end).
    bool m_ReloadingChapter = false;
    // The wait of the page being waited on, worked out when its wait begins (not every frame).
    float m_AutoWaitSeconds = 0;
    int m_RollbackFurthest = -1;
    // Opened at a page a writer asked for (DataManager::m_StartPage): nothing saved until played on.
    bool m_StartedAtAskedPage = false;
    int m_AskedPage = -1;
    bool m_WindowHidden = false;
    std::vector<int> m_HiddenNodes;
};
