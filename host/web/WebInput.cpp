/*
 * Turns the page's pointer, key and wheel events into touches and back-key events on the engine's
 * dispatcher, and into reader commands for a story page. Touches and the back key go straight to
 * the dispatcher, while the reading keys and the wheel need storyPage(), which finds none during a
 * transition or while the dispatcher is disabled. Ending a skip does not depend on that check. The
 * one piece of state is m_pointerDown: moves, releases and cancels are passed on only after a
 * press.
 */
#include "WebInput.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"
#include "story/AdvScene.h"

#include <vector>

using engine::Director;
using Command = AdvScene::ReaderCommand;

namespace {

AdvScene* storyIn(engine::Scene* scene) {
    // A null scene gives an empty list here, so callers need no check; only direct children are
    // searched, and the first story wins.
    for (engine::Node* child : scene ? scene->children() : std::vector<engine::Node*>{}) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            return story;
        }
    }
    return nullptr;
}

engine::Vec2 toDesign(engine::Vec2 framePixel) {
    const engine::GLView* view = Director::instance().openGLView();
    return view ? view->frameToDesign(framePixel) : framePixel;
}

} // namespace

AdvScene* WebInput::storyPage() {
    Director& director = Director::instance();
    if (director.isInTransition() || !director.eventDispatcher().isEnabled()) {
        return nullptr;
    }
    return storyIn(director.runningScene());
}

void WebInput::stopSkipping() {
    // Also during a scene change: the incoming story page may carry the skip on.
    for (engine::Scene* scene :
         {Director::instance().runningScene(), Director::instance().currentContentScene()}) {
        if (AdvScene* story = storyIn(scene)) {
            story->readerCommand(Command::SkipStop);
        }
    }
}

void WebInput::pointer(Pointer phase, engine::Vec2 framePixel) {
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    switch (phase) {
    case Pointer::Down:
        m_pointerDown = true;
        events.touchBegan(PointerTouchId, toDesign(framePixel));
        break;
    case Pointer::Move:
        if (m_pointerDown) {
            events.touchMoved(PointerTouchId, toDesign(framePixel));
        }
        break;
    case Pointer::Up:
        if (m_pointerDown) {
            m_pointerDown = false;
            events.touchEnded(PointerTouchId, toDesign(framePixel));
        }
        break;
    case Pointer::Cancel:
        cancelPointer();
        break;
    }
}

void WebInput::cancelPointer() {
    if (m_pointerDown) {
        // Cleared before the call, so a second cancel, or an up that follows, sends nothing.
        m_pointerDown = false;
        Director::instance().eventDispatcher().touchCancelled(PointerTouchId);
    }
}

void WebInput::key(const std::string& key, bool down, bool repeat) {
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    // False for a release and for auto-repeat, so holding Enter turns one page and not a run of
    // them.
    const bool fresh = down && !repeat;
    if (key == "Escape" || key == "GoBack" || key == "BrowserBack") {
        if (fresh) {
            events.keyPressed(engine::KeyCode::Back);
        } else if (!down) {
            events.keyReleased(engine::KeyCode::Back);
        }
        return;
    }
    // Handled before storyPage() is asked: it returns null during a transition, and a Ctrl
    // released then would leave the skip running.
    if (key == "Control" && !down) {
        stopSkipping();
        return;
    }
    AdvScene* story = storyPage();
    if (!story || !fresh) {
        return;
    }
    // Comes before the key tests, so Control or an arrow cannot start a skip or a roll while the
    // window is hidden.
    if (story->isWindowHidden()) {
        story->readerCommand(Command::Advance); // any key only shows the window again
    } else if (key == "Control") {
        story->readerCommand(Command::SkipStart);
    } else if (key == "Enter" || key == " ") {
        story->readerCommand(Command::Advance);
    } else if (key == "ArrowRight" || key == "PageDown") {
        story->readerCommand(Command::RollForward);
    } else if (key == "ArrowLeft" || key == "PageUp") {
        story->readerCommand(Command::RollBack);
    } else if (key == "a" || key == "A") {
        story->readerCommand(Command::ToggleAutoAdvance);
    } else if (key == "h" || key == "H") {
        story->readerCommand(Command::HideWindow);
    }
}

void WebInput::wheel(double deltaY, bool shift) {
    AdvScene* story = storyPage();
    if (!story || deltaY == 0) {
        return;
    }
    if (deltaY > 0) {
        story->readerCommand(Command::Advance);
    } else {
        story->readerCommand(shift ? Command::RollBack : Command::OpenLog);
    }
}

void WebInput::focusLost() {
    stopSkipping();
}
