#pragma once

#include "engine/Scene.h"

#include <array>
#include <functional>
#include <string>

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
    static constexpr int TutorialBackdropTag = 600;
    static constexpr int TutorialPictureTag = 601;
    static constexpr int TutorialCloseTag = 301;
    static constexpr int TutorialKindCount = 3;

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

    // A tutorial page 0 (choices), 1 (meditation) or 2 (Mara); raised while the chapter select is open.
    void showTutorial(int kind);

    void callbackClose(engine::Node* sender);
    void callbackMenuBox(engine::Node* sender);
    void callbackTutorial(engine::Node* sender);

    std::string typeName() const override { return "MenuLayer"; }

protected:
    MenuLayer();
    bool init() override;

    // The screen point (a, b) of the visible area, in the overlay's coordinates.
    engine::Vec2 screenPoint(float a, float b) const;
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
    void addCloseButton(float y, bool mirrored);
    std::function<void()> m_FallbackClose;
};
