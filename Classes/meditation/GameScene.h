#pragma once

#include "engine/Scene.h"
#include "engine/Types.h"
#include "meditation/GameLayout.h"

#include <array>

namespace engine {
class Node;
class Store;
class MenuItemSprite;
enum class KeyCode;
} // namespace engine

class MenuLayer;
class SatiLayer;
class TextLayer;

// The meditation scene: the player figure, the thought field, the Samadhi gauge, the skill icons and
// the feather count, with the dialogue that guides each meditation part and the clear that hands back
// to the story. The thought field, the dialogue and the overlay reach it only through notifications.
class GameScene : public engine::LayerGradient {
public:
    friend struct engine::Construct;

    // Node tags. Where a z-order is given it equals the tag; other nodes are added with z-order 0.
    enum Tag : int {
        TagGrid = 100,       // on the scene; carries the full-screen grid effects of the last chapter
        TagBackground = 101, // in the grid node
        TagPlayer = 300,     // in the grid node
        TagSatiLayer = 200,
        TagGaugeLayer = 350,
        TagGaugeBack = 351,
        TagGaugeBar = 352,
        TagGaugeFrame = 353,
        TagGaugePercent = 354,
        TagGaugePlate = 355,
        TagClearVeil = 800, // in the gauge layer
        TagClearLogo = 801, // in the gauge layer
        TagTopLayer = 400,
        TagTopMenu = 401,
        TagMenuButton = 402,
        TagReviewButton = 404, // never built; the review bonus removes it if a host adds one
        TagLoginButton = 405,
        TagFeatherIcon = 408,
        TagFeatherCross = 409,
        TagFeatherCount = 410,
        TagUnderLayer = 500,
        TagUnderMenu = 501,
        TagBookButton = 502,
        TagBookPlate = 503,
        TagShareButton = 504,
        TagTutorialInfo = 505,
        TagTutorialMenu = 506,
        TagIconBase = 600,   // + icon, in the under layer
        TagIconMenu = 610,   // in the under layer
        TagIconButton = 620, // + icon, in the icon menu
        TagIconName = 630,   // + icon, in its button
        TagIconLevel = 635,  // + icon 0-2, in its button
        TagIconCover = 640,  // + icon 0-2, in its button
        TagIconMax = 650,    // + icon 0-2, in its button
        TagLvupPicture = 660,
        TagTextLayer = 700,
        TagOverlay = 900,
        TagAdImage = 1100,
    };

    static constexpr int IconCount = 4;
    static constexpr int SkillCount = 3;
    static constexpr int VideoIcon = 3;
    static constexpr int MaxLevel = 10;
    static constexpr int FirstChapter = 1;
    static constexpr int LastChapter = 10;
    // Page at which the last chapter's Mara talk begins.
    static constexpr int LastChapterMaraPage = 26;
    // Height of the top bar's menu button and feather count, as a share of the visible height.
    static constexpr float TopBarLine = GameLayout::TopBarLine;

    // A new scene holding a meditation scene for DataManager's current chapter; null on failure.
    static engine::Scene* createScene();
    static GameScene* create();
    // The meditation scene on screen (also while it fades in), or null: the lifecycle hooks act on
    // time away only while one really runs.
    static GameScene* running();

    // Gauge amount that clears a chapter and background picture number, by chapter.
    static float clearGaugeFor(int chapter);
    static int backgroundFor(int chapter);
    // The gauge a ring adds with `thoughts` on screen, capped below the clear amount.
    static float gaugeAfterRing(float gauge, int thoughts, float clearGauge);

    // --- Frame ---------------------------------------------------------------------------------
    void initVariable();
    void createBackground();
    void createAd();
    void createTopMenu();
    void createUnderMenu();
    void soundController();

    // --- Icons, gauge, feather pens ---------------------------------------------------------------
    void createIcon();
    void createGauge();
    // Also the refresh of the count after every change of "FeatherNum".
    void createFeather();
    void updateGauge();
    void callBackIcon(engine::Node* sender);
    void productionLvup(int icon);
    void addGaugeSati0();
    void addGaugeSati1();
    void addGaugeSati2();
    void addGaugeSati3();
    void addGaugeRing();
    void lvupIcon();
    void redTintMara();
    void resetTintMara();

    // --- Scenario and clear -----------------------------------------------------------------------
    void showTextLayer(bool open);
    void checkScenario();
    void killedMara();
    void endText();
    void showTutorialInfo();
    void callBackTutorial(engine::Node* sender);
    void stageClear();
    void showClearRogo(float dt);
    void changeScene();
    void finalProduction(int kind);

    // --- Menu, boxes and bonuses ------------------------------------------------------------------
    void callBackMenu(engine::Node* sender);
    void selectedMenu();
    // The menu box's options entry: leaves as for the title, and the options lead back here.
    void selectedOptions();
    // What leaving for the title or the options does first; false while a scene change is under way.
    bool leaveMeditation();
    void closeBox();
    void selectedMovie();
    void movieResult();
    void movieCancel();
    // The book, sharing, the login and review bonuses (GameSceneBonus.cpp).
    void callBackBook(engine::Node* sender);
    void callBackShare(engine::Node* sender);
    void callBackLogin(engine::Node* sender);
    void callBackReview(engine::Node* sender);
    void selectedShare();
    void postedSocial();
    void selectedReview();

    // --- Time away --------------------------------------------------------------------------------
    void saveSatiStatus();
    void calcuSamadhiMaxTime();
    void calcuMaraAppearTime();
    void processPassageTime();

    // --- Read access for the game and its tests ----------------------------------------------------
    int chapter() const { return m_Chapter; }
    float gauge() const { return m_Gauge; }
    float clearGauge() const { return m_ClearGauge; }
    int bgNo() const { return m_BgNo; }
    int iconLv(int icon) const { return icon >= 0 && icon < SkillCount ? m_IconLv[icon] : 0; }
    int selectIcon() const { return m_SelectIcon; }
    int talkPage() const { return m_TalkPage; }
    int shownTalkPage() const { return m_ShownTalkPage; }
    int deleteSatiNum() const { return m_DeleteSatiNum; }
    bool isClearStarted() const { return m_ClearStarted; }
    bool isFinalStage() const { return m_FinalStage; }
    bool isSceneChanging() const { return m_SceneChanging; }
    engine::Vec2 featherPos() const { return m_FeatherPos; }
    float controlScale() const { return m_ControlScale; }

    static constexpr float ClearLogoSeconds = 3.2f;

    void onEnterTransitionDidFinish() override;
    std::string typeName() const override { return "GameScene"; }

protected:
    GameScene();
    ~GameScene() override;
    bool init() override;

private:
    engine::Store& store() const;
    // The screen point (a, b) of the visible area.
    engine::Vec2 screenPoint(float a, float b) const;
    SatiLayer* satiLayer() const;
    TextLayer* textLayer() const;
    engine::Node* layer(int tag) const;
    void setLayerVisible(int tag, bool visible);
    void setTalk(bool paused);
    void addGauge(float amount);
    // A new overlay at (0, 0) as node 900, or null when one is already open or it could not be made.
    MenuLayer* openOverlay();
    // A button whose pressed picture is the same file tinted grey; `caption` is what a voice says of it.
    static engine::MenuItemSprite* makeButton(const char* file, const char* caption,
                                              void (GameScene::*callback)(engine::Node*), GameScene* target);
    void createLoginButton();
    void showIconLevel(int icon);
    // Raises the icons, the book and the share button above the advertisement band where it would cover them.
    void liftControlsAboveAd();
    void onKeyReleased(engine::KeyCode key);
    void finalClosingStep();
    void buzz(const char* message);
    // Reads the saved gauge, chapter-safe: a damaged value is reported and brought into range.
    float savedGauge() const;

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    int m_Chapter = FirstChapter;
    float m_ControlScale = 1;
    float m_ClearGauge = 12;
    float m_Gauge = 0;
    int m_BgNo = 1;
    std::array<int, SkillCount> m_IconLv{1, 1, 1};
    int m_SelectIcon = 0;
    int m_TalkPage = 0;
    int m_ShownTalkPage = 0;
    int m_DeleteSatiNum = 0;
    engine::Vec2 m_FeatherPos;
    bool m_TutorialInfoShown = false;
    bool m_ClearStarted = false;
    bool m_FinalStage = false;
    bool m_SceneChanging = false;
};
