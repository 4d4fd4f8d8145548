#pragma once

#include "engine/Scene.h"

// The ending after the last chapter: the acknowledgement of the reference books, seven staff-roll
// pictures over a background with the ending music, the first time only the message that the
// character illustrations can now be chosen, and back to the title. Each screen waits for a tap
// once it has faded in.
class EndingScene : public engine::LayerGradient {
public:
    friend struct engine::Construct;

    static constexpr int AcknowledgementTag = 2;
    static constexpr int BackgroundTag = 100;
    static constexpr int StaffRollLayerTag = 101;
    static constexpr int StaffRollPictureTag = 102;
    static constexpr int StaffRollCount = 7;

    // A scene holding one ending layer; null when the layer cannot be built.
    static engine::Scene* createScene();
    static EndingScene* create();

    // Runs step m_ScriptStep and moves on to the next: 0 acknowledgement, 1 it fades out into staff
    // roll 1, 2-7 staff rolls 2-7, 8 the first-completion message (or straight on to 9), 9 title.
    void controllScript();
    void showReferenceBooks(bool hide);
    void showStaffRoll();
    void showClearInfomation();

    bool touchFlag() const { return m_TouchFlag; }
    int scriptStep() const { return m_ScriptStep; }

    std::string typeName() const override { return "EndingScene"; }

protected:
    EndingScene();
    bool init() override;

private:
    void initVariable();
    void createBackground();
    void setListener();
    bool onTouchBegan();
    void goToTitle();
    // The advertisement band's factor, lowered where a node of the unscaled size would take more than
    // the given shares of the visible width and height.
    float fittedScale(engine::Size unscaled, float widthShare, float heightShare) const;

    bool m_TouchFlag = false;
    int m_ScriptStep = 0;
    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
};
