#pragma once

// Shared by the layout tests: the frame shapes a player's screen has, a harness booted at one of them
// on one resource set, and checks of where nodes end up on screen (inside the visible area, apart
// from each other).
#include "Harness.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "text/Language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifdef SORAHAMI_ASSET_DIR

namespace layout {

struct Frame {
    int width;
    int height;
};

// Tablets (3:4) to tall phones (9:20).
inline constexpr Frame kFrames[] = {{768, 1024}, {640, 1136}, {1080, 1920}, {1080, 2400}, {1440, 3200}};
// Every shape a player's screen has, 3:4 to 9:21.
inline constexpr Frame kAllFrames[] = {{768, 1024},  {640, 1136},  {1080, 1920}, {1080, 2340},
                                       {1080, 2400}, {1440, 3200}, {1080, 2520}};
inline constexpr const char* kResourceSets[] = {"resources-large", "resources-xlarge"};

inline std::string frameName(Frame frame, const char* set) {
    return std::to_string(frame.width) + "x" + std::to_string(frame.height) + "-" + set;
}

// A rendering harness at the frame size, with the correction factors start-up computes for it. The
// set is chosen here so that every frame is seen with both sets of pictures.
inline std::unique_ptr<harness::Harness> bootAt(Frame frame, const char* set) {
    harness::Harness::Options options;
    options.framePixels = {static_cast<float>(frame.width), static_cast<float>(frame.height)};
    options.resourceRoot = SORAHAMI_ASSET_DIR;
    options.render = true;
    auto h = std::make_unique<harness::Harness>(options);
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    data->m_SizeCorrection =
        GameApplication::sizeCorrection(options.framePixels.width, options.framePixels.height);
    data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
    data->m_AdHeightCorrection =
        GameApplication::adHeightCorrection(data->m_SizeCorrection, options.framePixels.height);
    const bool xlarge = std::string(set) == "resources-xlarge";
    engine::FileUtils::instance().setSearchPaths({set});
    Language::apply(); // the set's language folder first when the test runs in English
    engine::Director::instance().setContentScaleFactor(xlarge ? 2.0f : 1.0f);
    return h;
}

struct Box {
    std::string name;
    engine::Rect rect;
};

// The node's content rectangle in world space (design units); rotation-free nodes map it to an
// axis-aligned box.
inline engine::Rect worldBox(const engine::Node* node) {
    const engine::Size size = node->contentSize();
    const engine::Vec2 a = node->convertToWorldSpace({0, 0});
    const engine::Vec2 b = node->convertToWorldSpace({size.width, size.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

inline bool inside(const engine::Rect& inner, const engine::Rect& outer, float slack = 0.5f) {
    return inner.minX() >= outer.minX() - slack && inner.maxX() <= outer.maxX() + slack &&
           inner.minY() >= outer.minY() - slack && inner.maxY() <= outer.maxY() + slack;
}

inline bool overlap(const engine::Rect& a, const engine::Rect& b, float slack = 0.5f) {
    return a.minX() < b.maxX() - slack && b.minX() < a.maxX() - slack && a.minY() < b.maxY() - slack &&
           b.minY() < a.maxY() - slack;
}

inline std::string describe(const engine::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)-(%.1f, %.1f)", r.minX(), r.minY(), r.maxX(), r.maxY());
    return text;
}

inline engine::Rect visibleRect() {
    const engine::Director& director = engine::Director::instance();
    return {director.visibleOrigin().x, director.visibleOrigin().y, director.visibleSize().width,
            director.visibleSize().height};
}

using TagPaths = std::vector<std::pair<std::string, std::vector<int>>>;

// Boxes of the nodes at the tag paths from root; a missing node fails the test.
inline std::vector<Box> boxesOf(const engine::Node* root, const TagPaths& paths) {
    std::vector<Box> boxes;
    for (const auto& [label, path] : paths) {
        const engine::Node* n = root;
        for (int tag : path) {
            n = n ? n->getChildByTag(tag) : nullptr;
        }
        if (!n) {
            ADD_FAILURE() << label << " is missing";
            continue;
        }
        boxes.push_back({label, worldBox(n)});
    }
    return boxes;
}

inline const engine::Rect& boxNamed(const std::vector<Box>& boxes, const std::string& name) {
    for (const Box& box : boxes) {
        if (box.name == name) {
            return box.rect;
        }
    }
    static const engine::Rect none;
    ADD_FAILURE() << "no box " << name;
    return none;
}

inline void expectInside(const std::vector<Box>& boxes, const std::string& inner, const engine::Rect& outer,
                         const std::string& outerName) {
    const engine::Rect& box = boxNamed(boxes, inner);
    EXPECT_TRUE(inside(box, outer)) << inner << " " << describe(box) << " leaves " << outerName << " "
                                    << describe(outer);
}

// No two of the named boxes overlap.
inline void expectApart(const std::vector<Box>& boxes, const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = i + 1; j < names.size(); ++j) {
            const engine::Rect& a = boxNamed(boxes, names[i]);
            const engine::Rect& b = boxNamed(boxes, names[j]);
            EXPECT_FALSE(overlap(a, b))
                << names[i] << " " << describe(a) << " overlaps " << names[j] << " " << describe(b);
        }
    }
}

// A band (a bar's base, the advertisement placeholder) runs across the whole width and may be cut at
// the sides, but not at the top or the bottom.
inline void expectBand(const std::vector<Box>& boxes, const std::string& name, const engine::Rect& visible) {
    const engine::Rect& band = boxNamed(boxes, name);
    EXPECT_LE(band.minX(), visible.minX() + 0.5f) << name << " " << describe(band);
    EXPECT_GE(band.maxX(), visible.maxX() - 0.5f) << name << " " << describe(band);
    EXPECT_GE(band.minY(), visible.minY() - 0.5f) << name << " " << describe(band);
    EXPECT_LE(band.maxY(), visible.maxY() + 0.5f) << name << " " << describe(band);
}

// --- The whole drawn tree ------------------------------------------------------------------

// Where a node sits in the tree, for a failure message: type and tag from the root down, and its text.
inline std::string pathOf(const engine::Node* node, const engine::Node* root) {
    std::string path;
    for (const engine::Node* n = node; n && n != root; n = n->parent()) {
        path = "/" + n->typeName() + "#" + std::to_string(n->tag()) + path;
    }
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) {
        path += " \"" + label->string() + "\"";
    }
    return path;
}

inline bool insideMenuItem(const engine::Node* node) {
    for (const engine::Node* n = node; n; n = n->parent()) {
        if (dynamic_cast<const engine::MenuItemSprite*>(n)) {
            return true;
        }
    }
    return false;
}

// A picture that runs across the whole visible width (a background, a bar's base, the advertisement
// band, a mask) may bleed past the edges. Nothing a player reads or touches qualifies: labels and
// buttons, and the pictures inside buttons, always stay inside.
inline bool bleeds(const engine::Node* node, const engine::Rect& box, const engine::Rect& visible) {
    if (dynamic_cast<const engine::Label*>(node) || insideMenuItem(node)) {
        return false;
    }
    return box.minX() <= visible.minX() + 0.5f && box.maxX() >= visible.maxX() - 0.5f;
}

// Whether UTF-8 text holds Japanese: kana, kanji and the full-width forms (E3-E9 and EF BC-BD lead
// bytes); Latin, typographic punctuation (E2) and "×" do not count.
inline bool holdsJapanese(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xE3 && lead <= 0xE9) {
            return true;
        }
        if (lead == 0xEF && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next == 0xBC || next == 0xBD) {
                return true;
            }
        }
    }
    return false;
}

// The wrapped text of a label with a box (dimensions) fits the box: no line wider, and, where the box
// has a height, no more lines than it holds.
inline void expectTextFitsItsBox(const engine::Label* label, const std::string& where) {
    const engine::Size box = label->dimensions();
    if (label->isBitmapFont() || label->string().empty() || (box.width <= 0 && box.height <= 0)) {
        return;
    }
    const float fontSize = label->systemFontSize();
    if (box.width > 0) {
        for (const std::string& line : label->lines()) {
            // Measured as the label measures itself, at the content scale.
            engine::Label* alone = engine::Label::createWithSystemFont(line, "", fontSize);
            ASSERT_NE(alone, nullptr);
            EXPECT_LE(alone->contentSize().width, box.width + 0.5f)
                << where << ": the line \"" << line << "\" is wider than its box";
        }
    }
    if (box.height > 0) {
        engine::Label* measured =
            engine::Label::createWithSystemFont(label->string(), "", fontSize, {box.width, 0});
        ASSERT_NE(measured, nullptr);
        EXPECT_LE(measured->contentSize().height, box.height + 0.5f)
            << where << ": " << measured->lines().size() << " lines run below the box";
    }
}

// Every visible label, button and picture drawn under `root` lies inside the visible area (pictures
// that bleed aside); every label's text fits its box and the picture it is drawn on; and no two buttons a tap
// could reach under `touchRoot` (the topmost modal layer, or the root) overlap. What lies under `scrolling`
// (a list the player scrolls) may pass the top and the bottom, never the sides. Returns how many nodes were
// checked, so that a caller can tell an empty walk from a clean one.
inline int expectTreeInside(const engine::Node* root, const engine::Rect& visible,
                            const engine::Node* touchRoot = nullptr,
                            const engine::Node* scrolling = nullptr) {
    int checked = 0;
    std::vector<std::pair<std::string, engine::Rect>> targets;
    // System-font texts by the picture they are drawn on: two on one picture must not overlap. A line's
    // box carries the font's leading above and below the glyphs; stacked lines (a plate's title and
    // subtitle) may share that, so the boxes are compared without an eighth of their height at the
    // top and the bottom.
    std::vector<std::tuple<const engine::Node*, std::string, engine::Rect>> texts;
    const auto walk = [&](const auto& self, const engine::Node* node, bool touchable, bool scrolled) -> void {
        if (!node->isVisible()) {
            return;
        }
        touchable = touchable || node == touchRoot;
        scrolled = scrolled || node == scrolling;
        if (const auto* menu = dynamic_cast<const engine::Menu*>(node); menu && !menu->isEnabled()) {
            touchable = false;
        }
        const engine::Size size = node->contentSize();
        const bool drawn = node->displayedOpacity() > 0 && size.width > 0 && size.height > 0;
        const bool kind = dynamic_cast<const engine::Label*>(node) ||
                          dynamic_cast<const engine::Sprite*>(node) ||
                          dynamic_cast<const engine::MenuItemSprite*>(node);
        if (drawn && kind) {
            const engine::Rect box = worldBox(node);
            if (!bleeds(node, box, visible)) {
                ++checked;
                const engine::Rect area =
                    scrolled ? engine::Rect{visible.minX(), box.minY(), visible.size.width, box.size.height}
                             : visible;
                EXPECT_TRUE(inside(box, area)) << pathOf(node, root) << " " << describe(box)
                                               << " leaves the visible area " << describe(visible);
            }
            if (const auto* label = dynamic_cast<const engine::Label*>(node)) {
                expectTextFitsItsBox(label, pathOf(node, root));
                EXPECT_FALSE(Language::current() == GameLanguage::English && holdsJapanese(label->string()))
                    << pathOf(node, root) << ": a caption with no English";
                // A text drawn on a picture (a plate, a box, the book's space, a button) stays on it. A
                // bitmap font's box is its line with the font's padding, not its glyphs: it is held to
                // the visible area only.
                const engine::Node* on = node->parent();
                if (!label->isBitmapFont() && !label->string().empty()) {
                    const float leading = box.size.height / 8;
                    texts.emplace_back(on, pathOf(node, root),
                                       engine::Rect{box.minX(), box.minY() + leading, box.size.width,
                                                    box.size.height - 2 * leading});
                }
                if (!label->isBitmapFont() && (dynamic_cast<const engine::Sprite*>(on) ||
                                               dynamic_cast<const engine::MenuItemSprite*>(on))) {
                    EXPECT_TRUE(inside(box, worldBox(on)))
                        << pathOf(node, root) << " " << describe(box) << " leaves the picture it is on "
                        << describe(worldBox(on));
                }
            }
        }
        if (const auto* item = dynamic_cast<const engine::MenuItemSprite*>(node);
            item && touchable && item->isEnabled()) {
            targets.push_back({pathOf(node, root), item->worldRect()});
        }
        for (const engine::Node* child : node->children()) {
            self(self, child, touchable, scrolled);
        }
    };
    walk(walk, root, touchRoot == nullptr, false);
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const auto& [onA, nameA, a] = texts[i];
            const auto& [onB, nameB, b] = texts[j];
            EXPECT_FALSE(onA == onB && overlap(a, b)) << "the texts " << nameA << " " << describe(a)
                                                      << " and " << nameB << " " << describe(b) << " overlap";
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        for (size_t j = i + 1; j < targets.size(); ++j) {
            EXPECT_FALSE(overlap(targets[i].second, targets[j].second))
                << "the buttons " << targets[i].first << " " << describe(targets[i].second) << " and "
                << targets[j].first << " " << describe(targets[j].second) << " overlap";
        }
    }
    return checked;
}

// Frames stay in the test's working directory (the build tree), for people to look at.
inline std::string keptFrame(const std::string& name) {
    return (std::filesystem::current_path() / ("layout_" + name + ".png")).string();
}

} // namespace layout

#endif // SORAHAMI_ASSET_DIR
