/*
 * Turns SDL events into touches, back-key presses, list scrolling, focus moves and story commands.
 * Everything enters through handle(), which passes an event to the mouse, key or controller code
 * and returns a Request when the program itself must act. A key press that is no shortcut goes
 * down a chain in which the first taker ends it: a hidden text window, a list, an open question,
 * the focus, and last the story page. The story page is looked up anew for each input and not
 * kept, because scenes change. Stick pushes become d-pad presses and run through the button code.
 */
#include "DesktopInput.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Focus.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SdlRenderer.h"
#include "overlay/AccessibilityLayer.h"
#include "story/AdvScene.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

using engine::Director;
using Command = AdvScene::ReaderCommand;

DesktopInput::DesktopInput(engine::Size framePixels, engine::Size windowSize)
    : m_framePixels(framePixels), m_windowSize(windowSize) {}

DesktopInput::~DesktopInput() {
    // Each entry stands for one SDL open and is closed once here, so this object has to go before
    // SDL itself is shut down.
    for (auto& [id, controller] : m_controllers) {
        SDL_GameControllerClose(controller);
    }
}

DesktopInput::DesktopInput(DesktopInput&& other) noexcept
    : m_framePixels(other.m_framePixels), m_windowSize(other.m_windowSize), m_mouseDown(other.m_mouseDown),
      m_controllers(std::move(other.m_controllers)), m_stickX(other.m_stickX), m_stickY(other.m_stickY),
      m_triggersHeld(other.m_triggersHeld) {
    // The standard promises only a valid state for a moved-from map. Emptying it makes sure the
    // other object's destructor closes none of the handles that now belong here.
    other.m_controllers.clear();
}

namespace {

// Looks only at the scene's direct children and returns the first story found. A null scene counts
// as one without children, so callers may pass whatever the director gives them.
AdvScene* storyIn(engine::Scene* scene) {
    for (engine::Node* child : scene ? scene->children() : std::vector<engine::Node*>{}) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            return story;
        }
    }
    return nullptr;
}

} // namespace

// Null also means that reading input must not act now: the scene is changing, the dispatcher is
// switched off, or the accessibility page lies on top. Callers that start or advance anything go
// through here, while stopSkipping() deliberately does not.
AdvScene* DesktopInput::storyPage() {
    Director& director = Director::instance();
    if (director.isInTransition() || !director.eventDispatcher().isEnabled() ||
        AccessibilityLayer::openIn(director.runningScene())) {
        return nullptr;
    }
    return storyIn(director.runningScene());
}

// Searches the scenes itself, since storyPage() is null during a change or under the accessibility
// page and the release of a held key would then be lost. If both calls return the same scene, its
// story gets SkipStop twice, so that command must bear repeating.
void DesktopInput::stopSkipping() {
    // Also during a scene change: the incoming story page may carry the skip on.
    for (engine::Scene* scene :
         {Director::instance().runningScene(), Director::instance().currentContentScene()}) {
        if (AdvScene* story = storyIn(scene)) {
            story->readerCommand(Command::SkipStop);
        }
    }
}

// Scales a window point by its share of the fitted picture. With a fit at (160, 0) of 960x640 and
// a frame of 1920x1280, the point (640, 320) gives shares 0.5 and 0.5, so frame pixel (960, 640).
// The point (100, 320) has fx = -0.0625: empty without `clamp`, x = 0 with it.
std::optional<engine::Vec2> DesktopInput::windowToFrame(float x, float y, bool clamp) const {
    const engine::Rect fit = engine::SdlRenderer::letterbox(m_framePixels, m_windowSize);
    // A fit without area shows nothing to point at, and the divisions below need both sizes above
    // zero.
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

// An empty point passes straight through, so the result of windowToFrame() can be handed in
// unchecked. Without a view the frame pixel itself serves as the design point.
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
        // A size with a zero side is ignored, which keeps the last usable size for the mapping of
        // mouse points.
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
        // Motion matters only after a press inside the picture. The point is clamped, so a drag
        // that runs onto the bars goes on along the frame's edge instead of stopping.
        if (m_mouseDown) {
            if (auto point = toDesign(windowToFrame(static_cast<float>(event.motion.x),
                                                    static_cast<float>(event.motion.y), true))) {
                events.touchMoved(MouseTouchId, *point);
            }
        }
        break;
    case SDL_MOUSEWHEEL: {
        // SDL negates y when the system's scrolling direction is flipped. Undoing that makes a
        // positive value mean the wheel turned away from the user on either setting.
        const int towardsScreen =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        AdvScene* story = storyPage();
        // Shift keeps the wheel from the lists, so that Shift with a turn away from the user
        // reaches RollBack. Only the sign of the turn counts: y = -2 still scrolls 3 rows or
        // advances once, and a purely sideways turn has y = 0 and does nothing.
        const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
        // A list on screen (the history, the chapter select, the book) takes the wheel first.
        if (towardsScreen != 0 && !shift &&
            events.scroll(engine::ScrollStep::Lines, towardsScreen < 0 ? WheelLines : -WheelLines)) {
            break;
        }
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
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        onControllerDevice(event);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Here `which` is the instance id, the map's key. Events of a pad that is not open in this
        // object are dropped.
        if (m_controllers.count(event.cbutton.which)) {
            onControllerButton(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (m_controllers.count(event.caxis.which)) {
            onControllerAxis(event.caxis.axis, event.caxis.value);
        }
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
        // The pointer takes over from the keyboard: the focus ring goes.
        engine::FocusNavigator::instance().clear();
        // A press on the bars is outside the game.
        if (auto point = windowToDesign(x, y)) {
            // Set only together with touchBegan, so a press on the bars leads to no later move or
            // end.
            m_mouseDown = true;
            events.touchBegan(MouseTouchId, *point);
        }
    } else if (m_mouseDown) {
        // The release is mapped with clamping, unlike the press, so that a touch dragged out of
        // the picture still ends, at the nearest edge.
        m_mouseDown = false;
        if (auto point = toDesign(windowToFrame(x, y, true))) {
            events.touchEnded(MouseTouchId, *point);
        }
    }
}

// The order of the checks carries meaning: the back key, the program's own shortcuts and the Ctrl
// release come before the story page is looked up and so work on every screen. Moving a check
// further down lets an earlier taker swallow its key.
void DesktopInput::onKey(const SDL_Event& event, Request& request) {
    const SDL_Keycode key = event.key.keysym.sym;
    const bool down = event.type == SDL_KEYDOWN;
    // Auto-repeat sends further key-down events while a key is held. They may go on scrolling and
    // moving the focus, but commands need a fresh press.
    const bool fresh = down && !event.key.repeat;
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        // Repeats match neither branch, so holding the key gives one press and one release.
        if (fresh) {
            events.keyPressed(engine::KeyCode::Back);
        } else if (!down) {
            events.keyReleased(engine::KeyCode::Back);
        }
        return;
    }
    // Alt+Enter has to be caught ahead of plain Enter, which would press the focused button or
    // advance the text.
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
    // Comes before the plain A at the end of the chain, which would otherwise toggle auto-advance.
    if (fresh && key == SDLK_a && (event.key.keysym.mod & KMOD_SHIFT)) {
        if (!Director::instance().isInTransition()) {
            AccessibilityLayer::openOver(Director::instance().runningScene());
        }
        return;
    }
    if (!down) {
        return;
    }
    AdvScene* story = storyPage();
    // On the story page itself the reading keys keep their meaning; elsewhere (and over the page's
    // question, menu or log) the arrows, Tab and Enter move and press the focus.
    const bool reading = story && story->isReading();
    if (story && story->isWindowHidden()) {
        // Repeats are swallowed as well: H hides the window on its first press, and its own
        // repeats would otherwise show it again at once.
        if (fresh) {
            story->readerCommand(Command::Advance); // any key only shows the window again
        }
        return;
    }
    // Asked before the focus, so that Up and Down scroll an open list rather than move between
    // buttons.
    if (scrollKey(key)) {
        return;
    }
    engine::FocusNavigator& focus = engine::FocusNavigator::instance();
    const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
    switch (key) {
    case SDLK_UP:
    case SDLK_DOWN:
        // Over the question, up is the upper answer of its picture (yes), down the lower (no).
        if (story && story->isQuestionOpen() && focus.focus(story->answerButton(key == SDLK_UP ? 0 : 1))) {
            return;
        }
        // Up and Down have no reading command, so they move the focus even while the page is being
        // read. Left, Right and Tab do so only when it is not.
        focus.move(key == SDLK_UP ? engine::FocusNavigator::Move::Up : engine::FocusNavigator::Move::Down);
        return;
    case SDLK_LEFT:
    case SDLK_RIGHT:
        if (!reading) {
            focus.move(key == SDLK_LEFT ? engine::FocusNavigator::Move::Left
                                        : engine::FocusNavigator::Move::Right);
            return;
        }
        break;
    case SDLK_TAB:
        if (!reading) {
            focus.move(shift ? engine::FocusNavigator::Move::Previous : engine::FocusNavigator::Move::Next);
            return;
        }
        break;
    default:
        break;
    }
    if (!fresh) {
        return;
    }
    // The focused button has the first claim on Enter; only when press() reports false does the
    // key fall through to Advance.
    if (enter && focus.press()) {
        return;
    }
    if (story && story->isQuestionOpen() &&
        (key == SDLK_1 || key == SDLK_KP_1 || key == SDLK_2 || key == SDLK_KP_2)) {
        // The answers count from 0, as for answerButton(): key 1 gives answer 0 and key 2 gives
        // answer 1.
        story->answerQuestion(key == SDLK_1 || key == SDLK_KP_1 ? 0 : 1);
        return;
    }
    if (!story) {
        return;
    }
    if (key == SDLK_LCTRL || key == SDLK_RCTRL) {
        story->readerCommand(Command::SkipStart);
    } else if (key == SDLK_TAB) {
        // Tab toggles and may be let go, whereas Ctrl skips only while it is held.
        story->readerCommand(story->isSkipping() ? Command::SkipStop : Command::SkipStart);
    } else if (enter || key == SDLK_SPACE) {
        // A focus left in place would take the next Enter as a button press instead of reading on.
        // The rolling keys below clear it for the same reason.
        focus.clear();
        story->readerCommand(Command::Advance);
    } else if (key == SDLK_RIGHT || key == SDLK_PAGEDOWN) {
        focus.clear();
        story->readerCommand(Command::RollForward);
    } else if (key == SDLK_LEFT || key == SDLK_PAGEUP) {
        focus.clear();
        story->readerCommand(Command::RollBack);
    } else if (key == SDLK_a) {
        story->readerCommand(Command::ToggleAutoAdvance);
    } else if (key == SDLK_h) {
        story->readerCommand(Command::HideWindow);
    }
}

// Negative amounts go towards the start of the list. The result decides the key's fate in onKey():
// false lets it go on to the focus and the story page.
bool DesktopInput::scrollKey(int key) {
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    switch (key) {
    case SDLK_UP:
        return events.scroll(engine::ScrollStep::Rows, -1);
    case SDLK_DOWN:
        return events.scroll(engine::ScrollStep::Rows, 1);
    case SDLK_PAGEUP:
        return events.scroll(engine::ScrollStep::Pages, -1);
    case SDLK_PAGEDOWN:
        return events.scroll(engine::ScrollStep::Pages, 1);
    case SDLK_HOME:
        return events.scroll(engine::ScrollStep::ToStart);
    case SDLK_END:
        return events.scroll(engine::ScrollStep::ToEnd);
    default:
        return false;
    }
}

// --- Game controllers ---------------------------------------------------------------------------

void DesktopInput::onControllerDevice(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // `which` is the device index here; the events that follow name the joystick's instance id.
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (!controller) {
            engine::logWarning("sorahami: a game controller could not be opened: %s", SDL_GetError());
            return;
        }
        // The instance id stays the same while the pad is plugged in, unlike the device index, so
        // button, axis and removal events can all find the pad by it.
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (m_controllers.count(id)) {
            SDL_GameControllerClose(controller); // already open: SDL counts the opens
            return;
        }
        m_controllers[id] = controller;
        engine::logInfo("sorahami: game controller connected: %s", SDL_GameControllerName(controller));
        return;
    }
    const auto it = m_controllers.find(event.cdevice.which);
    if (it == m_controllers.end()) {
        return;
    }
    SDL_GameControllerClose(it->second);
    m_controllers.erase(it);
    // A trigger held on a pad pulled out must not leave the skip running.
    if (m_triggersHeld > 0) {
        m_triggersHeld = 0;
        stopSkipping();
    }
    // Stick directions and trigger bits are kept once for all pads, so removing one pad resets
    // them whichever pad set them. A stale direction could make stick() ignore the next push that
    // way.
    m_stickX = m_stickY = 0;
    engine::logInfo("sorahami: game controller disconnected");
}

// Also called by onControllerAxis() with d-pad codes, and then only for presses. Releases matter
// to the B button alone.
void DesktopInput::onControllerButton(int button, bool down) {
    engine::EventDispatcher& events = Director::instance().eventDispatcher();
    if (button == SDL_CONTROLLER_BUTTON_B) {
        if (down) {
            events.keyPressed(engine::KeyCode::Back);
        } else {
            events.keyReleased(engine::KeyCode::Back);
        }
        return;
    }
    if (!down) {
        return;
    }
    engine::FocusNavigator& focus = engine::FocusNavigator::instance();
    AdvScene* story = storyPage();
    if (story && story->isWindowHidden()) {
        story->readerCommand(Command::Advance);
        return;
    }
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: {
        const bool up = button == SDL_CONTROLLER_BUTTON_DPAD_UP;
        // As the arrow keys: the history scrolls, the question's answers are up and down, else the focus.
        if (events.scroll(engine::ScrollStep::Rows, up ? -1 : 1)) {
            return;
        }
        if (story && story->isQuestionOpen() && focus.focus(story->answerButton(up ? 0 : 1))) {
            return;
        }
        focus.move(up ? engine::FocusNavigator::Move::Up : engine::FocusNavigator::Move::Down);
        return;
    }
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        // Unlike the arrow keys, these move the focus even while reading, because rolling has the
        // shoulder buttons to itself.
        focus.move(button == SDL_CONTROLLER_BUTTON_DPAD_LEFT ? engine::FocusNavigator::Move::Left
                                                             : engine::FocusNavigator::Move::Right);
        return;
    case SDL_CONTROLLER_BUTTON_A:
        // The focused button goes first, then the text being read. With neither, the first press
        // only places the focus, and a second one can press it.
        if (focus.press()) {
            return;
        }
        if (story && story->isReading()) {
            story->readerCommand(Command::Advance);
        } else if (!focus.focused()) {
            focus.move(engine::FocusNavigator::Move::Next); // shows where the pad is first
        }
        return;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        if (story) {
            // Without this the next A would press a button focused earlier instead of advancing.
            focus.clear();
            story->readerCommand(button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? Command::RollBack
                                                                              : Command::RollForward);
        }
        return;
    case SDL_CONTROLLER_BUTTON_START:
        // The menu of the story (or closing what is open over it, as the back key does); elsewhere
        // the back key, which is every other screen's menu or way out.
        if (story && story->isReading()) {
            story->callbackMenu(nullptr);
        } else {
            // Press and release go out together, since the release of Start itself is dropped at
            // the top of this method.
            events.keyPressed(engine::KeyCode::Back);
            events.keyReleased(engine::KeyCode::Back);
        }
        return;
    default:
        return;
    }
}

void DesktopInput::onControllerAxis(int axis, int value) {
    // The stick acts as the d-pad: once as it passes the push, again after it came back.
    const auto stick = [&](int& held, int negative, int positive) {
        // Two thresholds keep a trembling stick from firing repeatedly. A value of 17000 fires,
        // 12000 changes nothing, 17000 again is ignored as already held, and 7000 clears it for
        // the next push. A jump from -17000 to 17000 fires at once, as the direction differs.
        const int now = value <= -StickPushed ? negative : value >= StickPushed ? positive : 0;
        if (now != 0 && now != held) {
            held = now;
            onControllerButton(now, true);
        } else if (std::abs(value) < StickReleased) {
            held = 0;
        }
    };
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        // SDL's d-pad codes are all above 0, which leaves 0 free to mean no direction held.
        stick(m_stickX, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        return;
    case SDL_CONTROLLER_AXIS_LEFTY:
        // SDL's y axis grows downwards.
        stick(m_stickY, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        return;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
        // Either trigger held skips, as Ctrl does; the skip ends when the last is let go.
        const int bit = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 1 : 2;
        // Left is bit 1 and right bit 2, so both held make 3. Letting go of the left leaves 2 and
        // the skip runs on; letting go of the right then gives 0 and stops it.
        const bool wasHeld = (m_triggersHeld & bit) != 0;
        if (!wasHeld && value >= StickPushed) {
            // Recorded even where no story page can take the command, so that the push counts once
            // and its release is still noticed.
            m_triggersHeld |= bit;
            if (AdvScene* story = storyPage()) {
                story->readerCommand(Command::SkipStart);
            }
        } else if (wasHeld && value < StickReleased) {
            m_triggersHeld &= ~bit;
            if (m_triggersHeld == 0) {
                stopSkipping();
            }
        }
        return;
    }
    default:
        return;
    }
}
