// The full thought field inside the meditation scene on the frame shapes players have: every thought
// whole inside the visible area, clear of the scene's controls and of the other thoughts, also while
// it bobs or trembles, and the field's figure where the scene's figure is.
#include "GameScenePlay.h"
#include "LayoutChecks.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;
using layout::describe;
using layout::overlap;
using layout::worldBox;

namespace {

// The nearly opaque body of a sprite's picture in world space: a thought's orb without its glow and
// its trailing bubbles, the figure without the clear margin around it.
Rect bodyBox(const Sprite* sprite) {
    const Texture* texture = sprite->texture();
    Image picture;
    std::string error;
    if (!loadImageFile(texture->path(), picture, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    const Rect cell = sprite->textureRect();
    const float scale = texture->contentScale();
    const int x0 = static_cast<int>(cell.minX() * scale);
    const int y0 = static_cast<int>(cell.minY() * scale);
    const int x1 = std::min(picture.width, static_cast<int>(cell.maxX() * scale));
    const int y1 = std::min(picture.height, static_cast<int>(cell.maxY() * scale));
    int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (picture.pixel(x, y)[3] >= 230) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < left) {
        return {};
    }
    // Picture rows run top to bottom, node space bottom to top; a mirrored sprite mirrors the columns.
    const float width = static_cast<float>(x1 - x0);
    float from = static_cast<float>(left - x0);
    float to = static_cast<float>(right + 1 - x0);
    if (sprite->isFlippedX()) {
        std::swap(from, to);
        from = width - from;
        to = width - to;
    }
    const Vec2 a = sprite->convertToWorldSpace({from / scale, static_cast<float>(y1 - bottom - 1) / scale});
    const Vec2 b = sprite->convertToWorldSpace({to / scale, static_cast<float>(y1 - top) / scale});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The box moved from where the thought is now to its slot, and widened by its idle motion: a rank
// bobs up by a tenth of its height, Mara's thought trembles sideways by 7 % of it.
Rect restingAndMoving(Rect box, const SatiLayer* field, int slot, const Sprite* thought) {
    const Vec2 shift = field->convertToWorldSpace(field->slotPosition(slot)) -
                       field->convertToWorldSpace(thought->position());
    box.origin = box.origin + shift;
    const float height = thought->contentSize().height * thought->scale();
    if (field->slotType(slot) == SatiLayer::MaraType) {
        box.origin.x -= 0.07f * height;
        box.size.width += 0.14f * height;
    } else {
        box.size.height += 0.1f * height;
    }
    return box;
}

GameScene* startFullField(harness::Harness& h) {
    DataManager* data = DataManager::sharedDataManager();
    Store& store = h.store();
    store.setInt("SaveDay", data->getDay());
    store.setBool("OpenLogin", false); // the login button is shown
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        store.setBool(DataManager::numberedKey("SatiSpawnFlag", slot), true);
        // Ranks: their orbs are apart on every shape. Mara's spikes and tremble widen her thoughts'
        // boxes into the corners of their diagonal neighbours' boxes even on 9:16, though the round
        // thoughts themselves stay apart.
        store.setInt(DataManager::numberedKey("SatiType", slot), slot % 4);
        store.setInt(DataManager::numberedKey("SatiLabel", slot), slot % 4);
        store.setInt(DataManager::numberedKey("SatiLife", slot), 0);
    }
    store.flush();
    data->m_CurrentChapter = 3;
    Director::instance().runWithScene(GameScene::createScene());
    h.stepFrames(1);
    return meditation::scene(h);
}

TEST(SatiLayerLayoutTest, FullFieldStaysInsideAndClearOfTheControlsOnEveryFrameShape) {
    for (const layout::Frame frame : layout::kFrames) {
        for (const char* set : layout::kResourceSets) {
            const std::string name = layout::frameName(frame, set);
            SCOPED_TRACE(name);
            const std::unique_ptr<harness::Harness> booted = layout::bootAt(frame, set);
            harness::Harness& h = *booted;
            GameScene* scene = startFullField(h);
            ASSERT_NE(scene, nullptr);
            SatiLayer* field = meditation::field(h);
            ASSERT_NE(field, nullptr);
            h.advanceSeconds(2); // faded in and moving
            EXPECT_TRUE(h.saveFrame(layout::keptFrame("sati_field_" + name)));
            const Rect visible = layout::visibleRect();

            std::vector<layout::Box> controls;
            const auto control = [&](const char* label, std::initializer_list<int> path) {
                const Node* n = h.findFrom(scene, path);
                ASSERT_NE(n, nullptr) << label;
                controls.push_back({label, worldBox(n)});
            };
            control("menu button", {400, 401, 402});
            control("login button", {400, 401, 405});
            control("feather", {400, 408});
            control("feather count", {400, 410});
            control("gauge", {350, 353});
            control("gauge plate", {350, 355});
            control("book button", {500, 501, 502});
            control("share button", {500, 501, 504});
            for (int icon = 0; icon < GameScene::IconCount; ++icon) {
                control("icon", {500, 610, 620 + icon});
            }

            std::vector<layout::Box> thoughts;
            for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
                const auto* thought =
                    dynamic_cast<const Sprite*>(field->getChildByTag(SatiLayer::SatiTag + slot));
                ASSERT_NE(thought, nullptr) << "slot " << slot;
                const std::string label = "slot " + std::to_string(slot);
                // The whole picture, glow and bubbles included, stays on the screen.
                const Rect picture = restingAndMoving(worldBox(thought), field, slot, thought);
                EXPECT_TRUE(layout::inside(picture, visible))
                    << label << " " << describe(picture) << " leaves " << describe(visible);
                thoughts.push_back({label, restingAndMoving(bodyBox(thought), field, slot, thought)});
            }
            for (size_t i = 0; i < thoughts.size(); ++i) {
                for (const layout::Box& c : controls) {
                    EXPECT_FALSE(overlap(thoughts[i].rect, c.rect))
                        << thoughts[i].name << " " << describe(thoughts[i].rect) << " over the " << c.name
                        << " " << describe(c.rect);
                }
                for (size_t j = i + 1; j < thoughts.size(); ++j) {
                    EXPECT_FALSE(overlap(thoughts[i].rect, thoughts[j].rect))
                        << thoughts[i].name << " " << describe(thoughts[i].rect) << " over "
                        << thoughts[j].name << " " << describe(thoughts[j].rect);
                }
            }

            // The field's figure lies exactly on the scene's, and the thought above it stays above its head.
            const auto* figure = dynamic_cast<const Sprite*>(field->getChildByTag(SatiLayer::PlayerTag));
            const auto* sceneFigure = dynamic_cast<const Sprite*>(h.findFrom(scene, {100, 300}));
            ASSERT_NE(figure, nullptr);
            ASSERT_NE(sceneFigure, nullptr);
            const Rect mine = worldBox(figure);
            const Rect theirs = worldBox(sceneFigure);
            EXPECT_TRUE(layout::inside(mine, theirs, 0.1f) && layout::inside(theirs, mine, 0.1f))
                << describe(mine) << " is not the scene's " << describe(theirs);
            const Rect head = bodyBox(figure);
            EXPECT_GE(thoughts[3].rect.minY(), head.maxY() - 0.5f)
                << "slot 3 " << describe(thoughts[3].rect) << " over the figure " << describe(head);
        }
    }
}

} // namespace

#endif
