#pragma once

#include "engine/Action.h"
#include "engine/Types.h"

#include <cstdint>

namespace engine {

// A duration an action can run for: negative, NaN or infinite seconds become 0 (done in one
// frame) with a logged error naming the action, so bad content never hangs a sequence.
float checkedDuration(float seconds, const char* actionName);

// Waits. Its own inverse.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float durationSeconds);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    explicit DelayTime(float durationSeconds) : ActionInterval(durationSeconds) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Fades from the opacity the target has when the fade starts. Opacity values outside 0..255
// are clamped (and logged).
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float durationSeconds, int opacity);
    FadeTo* clone() const override;
    // Null: the opacity to go back to is only known once the fade has started.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    uint8_t toOpacity() const { return m_toOpacity; }

protected:
    FadeTo(float durationSeconds, uint8_t opacity) : ActionInterval(durationSeconds), m_toOpacity(opacity) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    uint8_t m_fromOpacity = 255;
    uint8_t m_toOpacity;
};

// Fades to 255. Its reverse is a FadeOut of the same duration.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float durationSeconds);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;

protected:
    explicit FadeIn(float durationSeconds) : FadeTo(durationSeconds, 255) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Fades to 0. Its reverse is a FadeIn of the same duration.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float durationSeconds);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

protected:
    explicit FadeOut(float durationSeconds) : FadeTo(durationSeconds, 0) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Changes the node's own colour from the one it has at start. Channels outside 0..255 are clamped.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float durationSeconds, int red, int green, int blue);
    static TintTo* create(float durationSeconds, Color3B color);
    TintTo* clone() const override;
    // Null: the colour to go back to is only known once the tint has started.
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo(float durationSeconds, Color3B color) : ActionInterval(durationSeconds), m_to(color) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    Color3B m_from;
    Color3B m_to;
};

// Moves in a straight line to a position; ends exactly on it.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float durationSeconds, Vec2 position);
    MoveTo* clone() const override;
    // Null: the position to go back to is only known once the move has started.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo(float durationSeconds, Vec2 position) : ActionInterval(durationSeconds), m_to(position) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    Vec2 m_from;
    Vec2 m_to;
};

// Moves by an offset. Moves stack: a change of position made by anyone else while it runs
// (another MoveBy, the game) is kept and the offset is added on top of it.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float durationSeconds, Vec2 delta);
    MoveBy* clone() const override;
    // The move by the opposite offset.
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Vec2 delta() const { return m_delta; }

protected:
    MoveBy(float durationSeconds, Vec2 delta) : ActionInterval(durationSeconds), m_delta(delta) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    Vec2 m_delta;
    Vec2 m_start;
    Vec2 m_previous;
};

// Scales both axes from the scales the node has at start; ends exactly on the given scales.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float durationSeconds, float scale);
    static ScaleTo* create(float durationSeconds, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    // Null: the scale to go back to is only known once the action has started.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo(float durationSeconds, float scaleX, float scaleY)
        : ActionInterval(durationSeconds), m_toX(scaleX), m_toY(scaleY) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    float m_fromX = 1, m_fromY = 1;
    float m_toX, m_toY;
};

// Turns the shorter way round (at most 180 degrees) and ends with rotation() exactly equal to
// the given angle; for whole turns use RotateBy.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float durationSeconds, float degrees);
    RotateTo* clone() const override;
    // Null: the angle to go back to is only known once the action has started.
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo(float durationSeconds, float degrees) : ActionInterval(durationSeconds), m_toDegrees(degrees) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    float m_toDegrees;
    float m_turnDegrees = 0;
};

// Turns by an angle in degrees, clockwise when positive.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float durationSeconds, float degrees);
    RotateBy* clone() const override;
    // The turn by the opposite angle.
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    float degrees() const { return m_degrees; }

protected:
    RotateBy(float durationSeconds, float degrees) : ActionInterval(durationSeconds), m_degrees(degrees) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    float m_degrees;
    float m_startDegrees = 0;
};

// Hides and shows the node `blinks` times over the duration (each blink starts hidden). The
// visibility the node had at start comes back when the action ends or is stopped.
class Blink : public ActionInterval {
public:
    static Blink* create(float durationSeconds, unsigned blinks);
    Blink* clone() const override;
    // The same blinking: it has no direction.
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    Blink(float durationSeconds, unsigned blinks) : ActionInterval(durationSeconds), m_blinks(blinks) {}
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);

private:
    unsigned m_blinks;
    bool m_originalVisible = true;
};

} // namespace engine
