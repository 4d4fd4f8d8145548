#pragma once

#include "front/FrontScene.h"

#include <array>

namespace engine {
class Sprite;
struct Touch;
enum class ScrollStep;
} // namespace engine

// The chapter select: twelve chapter plates in a list that scrolls by dragging (with inertia and a
// scroll bar shown while touching), three buttons that reopen the tutorial pages already seen, and
// the way back to the title. A chapter opened here is replayed: the story keeps the saved progress
// as it is and comes back here at the chapter's end.
class SelectScene : public FrontScene {
public:
    friend struct engine::Construct;

    static constexpr int ChapterCount = 12;
    static constexpr int TutorialCount = 3;

    static constexpr int BgMiddleTag = 2;
    static constexpr int ListTag = 100;
    static constexpr int PlateTag = 201;         // + chapter index, in the list
    static constexpr int PlateTitleTag = 300;    // + chapter index, in the plate
    static constexpr int PlateSubtitleTag = 400; // + chapter index, in the plate
    static constexpr int BgTopTag = 500;
    static constexpr int BgUnderTag = 501;
    static constexpr int TutorialCaptionTag = 600;
    static constexpr int TutorialMenuTag = 601;
    static constexpr int TutorialButtonTag = 602; // + tutorial kind, in the tutorial menu
    static constexpr int TutorialLabelTag = 300;  // in each tutorial button
    static constexpr int ScrollBarTag = 700;
    static constexpr int TitleBackMenuTag = 800;
    static constexpr int TitleBackButtonTag = 801;
    static constexpr int OverlayTag = 1000;
    static constexpr int AdBandTag = 1100;
    // The button that replays a chapter with the answer not given, under its plate: a menu in the plate.
    static constexpr int OtherAnswerMenuTag = 230;
    static constexpr int OtherAnswerButtonTag = 240; // + chapter index, in that menu

    // Touches shorter than this many frames end in a flick; inertia stops at this speed or below.
    static constexpr int FlickMaxFrames = 19;
    static constexpr float InertiaStopSpeed = 2.0f;

    // A scene holding one chapter select layer; null when the layer cannot be built.
    static engine::Scene* createScene();
    static SelectScene* create();

    // Chapters with an index below the result are open: the chapter reached, plus that chapter
    // itself once its meditation part has begun; all of them once the game is cleared.
    static int clearChapterFor(int storyChapter, bool meisoStart, bool gameClear);

    // Replays chapter 0-11, or refuses a locked one with the buzzer and a message.
    void callbackSelectMenu(int chapter);
    // Replays an open chapter whose question was answered along the branch the answer passed over;
    // like every replay it writes nothing and grants nothing.
    void callbackOtherAnswer(int chapter);
    // Reopens tutorial page (sender tag - 602) when it has been seen; refuses it otherwise.
    void callbackTutorial(engine::Node* sender);
    // Back to the title; the back key calls it with no sender.
    void callbackTitleBack(engine::Node* sender);
    // The plate under a point in scene coordinates: chapter index + 1, or 0 (also where a frame
    // drawn over the list hides it). Greys that plate while a touch is held and whitens the plates
    // tested before it.
    int checkTouchSprite(engine::Vec2 point);
    // One frame of inertia, then the scroll bar follows the list.
    void moveScrollLayer();

    void update(float dt) override;
    void onEnterTransitionDidFinish() override;

    int clearChapter() const { return m_ClearChapter; }
    // The other-answer button of a chapter; null where it has none.
    engine::MenuItemSprite* otherAnswerButton(int index) const;
    float scrollSpeed() const { return m_ScrollSpeed; }
    float scrollMin() const { return m_ScrollMin; }
    float scrollMax() const { return m_ScrollMax; }
    bool tutorialSeen(int kind) const;
    std::string typeName() const override { return "SelectScene"; }

protected:
    SelectScene();
    bool init() override;

private:
    void initVariable();
    void createBackground();
    void createAdBand();
    void createPlates();
    void createScrollBar();
    void createTutorialRow();
    void createOtherAnswerButtons();
    // A button under a frame drawn over the list takes no touch, as a plate there does not.
    void updateOtherAnswerButtons();
    void openReplay(int chapter, bool otherAnswer);
    void setListener();

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    void onTouchCancelled();

    // Whether a frame drawn over the list hides the list at a point in scene coordinates.
    bool isListCovered(engine::Vec2 point) const;
    // The list's y for a drag that has moved from m_TouchStart to touchY, kept inside the limits.
    float draggedListY(float touchY) const;
    void moveListTo(float y);
    // The wheel and the scrolling keys move the list as a drag would, within its limits.
    void scrollList(engine::ScrollStep step, float amount);
    // Scrolls the list (within its limits) until the plate and the button below it are clear of the frames.
    void revealPlate(int index);
    engine::Node* list() const;
    engine::Node* scrollBar() const;
    engine::Sprite* plate(int index) const;

    std::array<bool, TutorialCount> m_TutorialFlag{};
    int m_ClearChapter = 0;
    bool m_Touching = false;
    int m_TouchFrame = 0;
    int m_TouchPlate = 0;
    float m_ScrollSpeed = 0;
    engine::Vec2 m_TouchStart;
    engine::Vec2 m_LayerStart;
    engine::Vec2 m_LayerPos;
    engine::Vec2 m_BarPos;
    float m_ScrollMin = 0;
    float m_ScrollMax = 0;
    float m_BarRate = 0;
    float m_AdHeight = 0;
};
