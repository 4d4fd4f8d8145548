#include "DesktopInput.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"
#include "engine/SdlRenderer.h"
#include "overlay/AccessibilityLayer.h"
#include "story/AdvScene.h"

#include <SDL.h>
#include <algorithm>
#include <vector>

using engine::Director;
using Command = AdvScene::ReaderCommand;

DesktopInput::DesktopInput(engine::Size framePixels, engine::Size windowSize)
    : m_framePixels(framePixels), m_windowSize(windowSize) {}

namespace {

AdvScene* storyIn(engine::Scene* scene) {
    for (engine::Node* child : scene ? scene->children() : std::vector<engine::Node*>{}) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            return story;
        }
    }
    return nullptr;
}

} // namespace

AdvScene* DesktopInput::storyPage() {
    Director& director = Director::instance();
    if (director.isInTransition() || !director.eventDispatcher().isEnabled() ||
        AccessibilityLayer::openIn(director.runningScene())) {
        return nullptr;
    }
    return storyIn(director.runningScene());
}

void DesktopInput::stopSkipping() {
    // Also during a scene change: the incoming story page may carry the skip on.
    for (engine::Scene* scene :
         {Director::instance().runningScene(), Director::instance().currentContentScene()}) {
        if (AdvScene* story = storyIn(scene)) {
            story->readerCommand(Command::SkipStop);
        }
    }
}

std::optional<engine::Vec2> DesktopInput::windowToFrame(float x, float y, bool clamp) const {
    const engine::Rect fit = engine::SdlRenderer::letterbox(m_framePixels, m_windowSize);
    if (fit.size.width <= 0 || fit.size.height <= 0) {
        return std::nullopt;
    }
    float fx = (x - fit.origin.x) / fit.size.width;
    float fy = (y - fit.origin.y) / fit.size.height;
    if (clamp) {
        fx = std::clamp(fx, 0.0f, 1.0f);
        fy = std::clamp(fy, 0.0f, 1.0f);
    } else if (fx < 0 || fx > 1 || fy < 0 || fy > 1) {
        return std::nullopt;
    }
    return engine::Vec2{fx * m_framePixels.width, fy * m_framePixels.height};
}

std::optional<engine::Vec2> DesktopInput::toDesign(std::optional<engine::Vec2> framePixel) const {
    if (!framePixel) {
        return std::nullopt;
    }
    const engine::GLView* view = Director::instance().openGLView();
    return view ? view->frameToDesign(*framePixel) : *framePixel;
}

std::optional<engine::Vec2> DesktopInput::windowToDesign(float x, float y) const {
    return toDesign(windowToFrame(x, y, false));
}

DesktopInput::Request DesktopInput::handle(const SDL_Event& event) {
    Request request = Request::None;
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && event.window.data1 > 0 &&
            event.window.data2 > 0) {
            m_windowSize = {static_cast<float>(event.window.data1), static_cast<float>(event.window.data2)};
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Ctrl may be released in another window: the skip must not run on unheld.
            stopSkipping();
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        onMouseButton(event);
        break;
    case SDL_MOUSEMOTION:
        if (m_mouseDown) {
            if (auto point = toDesign(windowToFrame(static_cast<float>(event.motion.x),
                                                    static_cast<float>(event.motion.y), true))) {
                events.touchMoved(MouseTouchId, *point);
            }
        }
        break;
    case SDL_MOUSEWHEEL: {
        const int towardsScreen =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        AdvScene* story = storyPage();
        const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
        if (story && towardsScreen < 0) {
            story->readerCommand(Command::Advance);
        } else if (story && towardsScreen > 0) {
            story->readerCommand(shift ? Command::RollBack : Command::OpenLog);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        onKey(event, request);
        break;
    default:
        break;
    }
    return request;
}

void DesktopInput::onMouseButton(const SDL_Event& event) {
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button.button == SDL_BUTTON_RIGHT) {
        if (down) {
            events.keyPressed(engine::KeyCode::Back);
        } else {
            events.keyReleased(engine::KeyCode::Back);
        }
        return;
    }
    if (event.button.button == SDL_BUTTON_MIDDLE) {
        AdvScene* story = storyPage();
        if (story && down) {
            story->readerCommand(Command::HideWindow);
        }
        return;
    }
    if (event.button.button != SDL_BUTTON_LEFT) {
        return;
    }
    const float x = static_cast<float>(event.button.x);
    const float y = static_cast<float>(event.button.y);
    if (down) {
        // A press on the bars is outside the game.
        if (auto point = windowToDesign(x, y)) {
            m_mouseDown = true;
            events.touchBegan(MouseTouchId, *point);
        }
    } else if (m_mouseDown) {
        m_mouseDown = false;
        if (auto point = toDesign(windowToFrame(x, y, true))) {
            events.touchEnded(MouseTouchId, *point);
        }
    }
}

void DesktopInput::onKey(const SDL_Event& event, Request& request) {
    const SDL_Keycode key = event.key.keysym.sym;
    const bool down = event.type == SDL_KEYDOWN;
    const bool fresh = down && !event.key.repeat;
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        if (fresh) {
            events.keyPressed(engine::KeyCode::Back);
        } else if (!down) {
            events.keyReleased(engine::KeyCode::Back);
        }
        return;
    }
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (fresh && (key == SDLK_F11 || (enter && (event.key.keysym.mod & KMOD_ALT)))) {
        request = Request::ToggleFullscreen;
        return;
    }
    if (fresh && (key == SDLK_s || key == SDLK_PRINTSCREEN)) {
        request = Request::Screenshot;
        return;
    }
    if (fresh && key == SDLK_F5) {
        request = Request::Reload;
        return;
    }
    if ((key == SDLK_LCTRL || key == SDLK_RCTRL) && !down) {
        stopSkipping();
        return;
    }
    if (fresh && key == SDLK_a && (event.key.keysym.mod & KMOD_SHIFT)) {
        if (!Director::instance().isInTransition()) {
            AccessibilityLayer::openOver(Director::instance().runningScene());
        }
        return;
    }
    AdvScene* story = storyPage();
    if (!story) {
        return;
    }
    if (!fresh) {
        return;
    }
    if (story->isWindowHidden()) {
        story->readerCommand(Command::Advance); // any key only shows the window again
    } else if (key == SDLK_LCTRL || key == SDLK_RCTRL) {
        story->readerCommand(Command::SkipStart);
    } else if (enter || key == SDLK_SPACE) {
        story->readerCommand(Command::Advance);
    } else if (key == SDLK_RIGHT || key == SDLK_PAGEDOWN) {
        story->readerCommand(Command::RollForward);
    } else if (key == SDLK_LEFT || key == SDLK_PAGEUP) {
        story->readerCommand(Command::RollBack);
    } else if (key == SDLK_a) {
        story->readerCommand(Command::ToggleAutoAdvance);
    } else if (key == SDLK_h) {
        story->readerCommand(Command::HideWindow);
    }
}
