#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Scene;

// The keyboard's (and a gamepad's) focus over the buttons of the running scene. It rests on the
// menu items of enabled, visible menus and on the extra targets a scene adds (plates that are not
// menu items); the top-most focus scope on stage (a modal overlay) keeps it to its own subtree. The
// arrows move it to the nearest target that way, Tab through them in the scene's order, and press()
// activates the focused one. A ring drawn over the scene shows where it is; it follows its target
// and goes when the target leaves, is hidden or disabled, or the scene changes.
class FocusNavigator {
public:
    enum class Move { Up, Down, Left, Right, Next, Previous };

    static FocusNavigator& instance();

    // A node that is not a menu item but can be pressed; `reveal`, when given, is called when the
    // focus comes to it (a list scrolls it into view). Dropped with the node's input listeners.
    void addTarget(Node* node, std::function<void()> press, std::function<void()> reveal = {});
    // Nodes under which the focus stays while they are on stage, the top-most one winning.
    void addScope(Node* node);
    void removeNode(Node* node);

    // Moves the focus (the first move shows it on the first or last target); false when it did not move.
    bool move(Move direction);
    // Activates the focused target; false when nothing is focused.
    bool press();
    Node* focused() const;
    // Puts the focus on a node that is a target now; false otherwise.
    bool focus(Node* node);
    // Hides the ring and forgets the focus (a click or a touch takes over).
    void clear();
    // The targets the focus can reach now, in the order Tab takes them: the order the scene draws them.
    std::vector<Node*> targets() const;

    // What a focused button says, for a voice: the node's name, else the text of its first label.
    static std::string captionOf(const Node* node);
    // Called with the new focus (or null) whenever it changes; "FocusChanged" is also posted.
    void setFocusChangedCallback(std::function<void(Node*, const std::string& caption)> callback);
    static constexpr const char* FocusChangedNotification = "FocusChanged";

    // The ring's colours: its line and the thin edge around it that keeps it seen on light pictures.
    void setRingColors(Color4B line, Color4B edge);
    // The ring on stage, or null when no focus is shown.
    Node* ring() const;
    // Keeps the ring on its target; the ring calls it every frame.
    void follow();
    void reset();

private:
    FocusNavigator() = default;
    struct Extra {
        RefPtr<Node> node;
        std::function<void()> press;
        std::function<void()> reveal;
    };
    const Extra* extraFor(const Node* node) const;
    bool isTarget(const Node* node) const;
    void setFocus(Node* node);
    void placeRing();

    std::vector<Extra> m_extras;
    std::vector<RefPtr<Node>> m_scopes;
    RefPtr<Node> m_focused;
    RefPtr<Node> m_ring;
    std::function<void(Node*, const std::string&)> m_changed;
    Color4B m_line{255, 255, 255, 255};
    Color4B m_edge{0, 0, 0, 200};
};

} // namespace engine
