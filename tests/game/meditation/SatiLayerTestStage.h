/*
 * Sets up a thought field for a test and keeps a record of what it posts. Settings go into the
 * store and DataManager first, then the field is created and added to a listening scene, and the
 * scene is run for one frame. That frame's posts are dropped from the record, so a test sees what
 * comes after it. From there a test steps frames or taps slots through the stage and reads the
 * results from the field, the record and the gauge.
 */
#pragma once

// The thought field alone in a small scene that stands in for the meditation scene: it hears the
// notifications the field posts and records the frame of each.

#include "GameAssets.h"
#include "Harness.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "meditation/SatiLayer.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class FieldTestScene : public engine::Scene {
public:
    friend struct engine::Construct;
    static FieldTestScene* create() { return createAndInit<FieldTestScene>(); }

    int count(const std::string& name) const {
        int n = 0;
        for (const auto& [heardName, frame] : heard) {
            n += heardName == name ? 1 : 0;
        }
        return n;
    }
    std::vector<uint64_t> framesOf(const std::string& name) const {
        std::vector<uint64_t> frames;
        for (const auto& [heardName, frame] : heard) {
            if (heardName == name) {
                frames.push_back(frame);
            }
        }
        return frames;
    }
    // The gauge as the meditation scene would keep it (rings with the field's count at that moment).
    double gauge = 0;
    // Name and total frame count of each post heard, in order and with repeats kept, so a test can
    // subtract two entries to get the frames between them.
    std::vector<std::pair<std::string, uint64_t>> heard;

protected:
    FieldTestScene() {
        using namespace Notification;
        for (const char* name : {AddGaugeRing, AddGaugeSati0, AddGaugeSati1, AddGaugeSati2, AddGaugeSati3,
                                 RedTintMara, ResetTintMara, CheckScenario}) {
            // The callback is not given the name it fires for, so each one carries its own copy,
            // which outlives this loop.
            const std::string heardName = name;
            engine::NotificationCenter::instance().addObserver(
                this, [this, heardName] { hear(heardName); }, heardName);
        }
    }
    // The callbacks hold a bare pointer to this scene; left registered, a later post would call
    // into a destroyed object.
    ~FieldTestScene() override { engine::NotificationCenter::instance().removeAllObservers(this); }

private:
    void hear(const std::string& name) {
        heard.emplace_back(name, engine::Director::instance().totalFrames());
        // Names outside this table leave the gauge alone here. One post of each of the four adds
        // 0.5 + 2 + 8 + 32 = 42.5.
        static const std::pair<const char*, double> Gains[] = {{Notification::AddGaugeSati0, 0.5},
                                                               {Notification::AddGaugeSati1, 2},
                                                               {Notification::AddGaugeSati2, 8},
                                                               {Notification::AddGaugeSati3, 32}};
        for (const auto& [gain, amount] : Gains) {
            if (name == gain) {
                gauge += amount;
            }
        }
        if (name == Notification::AddGaugeRing) {
            // Finds the field by the tag SatiStage adds it under; without one the ring adds
            // nothing. The fewer the thoughts, the larger the gain: 3 thoughts give (17 - 3 + 0.5)
            // * 0.01 = 0.145, and 17 give 0.005.
            if (auto* field = dynamic_cast<SatiLayer*>(getChildByTag(200))) {
                gauge += (17 - field->getSatiNum() + 0.5) * 0.01;
            }
        }
    }
};

// What is in the store and DataManager when the field starts.
struct FieldSetup {
    int chapter = 3;
    int kyou = 1;
    int ron = 1;
    int ritu = 1;
    bool maraBorn = false;
    bool maraPresent = false;
    bool tutorial1 = true;
    float maraPower = 0;
    float sizeCorrection = 1.0f;
    float bgCorrection = 1.0f;
    // Saved thoughts: slot, type, word, age.
    struct Saved {
        int slot;
        int type;
        int word;
        int life = 0;
    };
    std::vector<Saved> saved;
    // Runs after all the values above are written, so it can override them as well as add keys.
    std::function<void(engine::Store&)> extra;
};

// DataManager is shared, so its fields are set even when the setup holds defaults. Slots missing
// from the saved list are not cleared; their keys stay as the store has them.
inline void writeFieldSetup(engine::Store& store, const FieldSetup& setup) {
    DataManager* data = DataManager::sharedDataManager();
    data->m_CurrentChapter = setup.chapter;
    data->m_SizeCorrection = setup.sizeCorrection;
    data->m_BgCorrection = setup.bgCorrection;
    data->m_PassageTime = 0;
    store.setInt("KyouLv", setup.kyou);
    store.setInt("RonLv", setup.ron);
    store.setInt("RituLv", setup.ritu);
    store.setBool("MaraBornFlag", setup.maraBorn);
    store.setBool("MaraAppearFlag", setup.maraPresent);
    store.setBool("Tutorial1", setup.tutorial1);
    store.setFloat("TotalMaraPower", setup.maraPower);
    for (const FieldSetup::Saved& s : setup.saved) {
        store.setBool(DataManager::numberedKey("SatiSpawnFlag", s.slot), true);
        store.setInt(DataManager::numberedKey("SatiType", s.slot), s.type);
        store.setInt(DataManager::numberedKey("SatiLabel", s.slot), s.word);
        store.setInt(DataManager::numberedKey("SatiLife", s.slot), s.life);
    }
    if (setup.extra) {
        setup.extra(store);
    }
    store.flush();
}

// Holds the harness by reference, so the harness must be declared before the stage and outlive it.
struct SatiStage {
    SatiStage(harness::Harness& h, const FieldSetup& setup) : h(h) {
        // Must come before the field is created, because the field starts from these values.
        writeFieldSetup(h.store(), setup);
        scene = FieldTestScene::create();
        field = SatiLayer::create();
        if (field) {
            field->setPosition(0, 0);
            // The second 200 is the tag the scene looks up when a ring is heard.
            scene->addChild(field, 200, 200);
        }
        engine::Director::instance().runWithScene(scene.get());
        // The scene enters on this step; the field's first frame step is the next one.
        h.stepFrames(1);
        engine::NotificationCenter::instance().clearPostedNames();
        scene->heard.clear();
    }
    // Null when the slot has no child under its tag, or when that child is not a sprite.
    engine::Sprite* thought(int slot) const {
        return dynamic_cast<engine::Sprite*>(field->getChildByTag(SatiLayer::SatiTag + slot));
    }
    // Asks slot by slot instead of using the field's own count, so a test can check one against
    // the other.
    int occupiedCount() const {
        int n = 0;
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            n += field->isSlotOccupied(slot) ? 1 : 0;
        }
        return n;
    }
    // Steps until the condition holds; the number of frames taken, or -1 after maxFrames.
    int stepUntil(const std::function<bool()>& done, int maxFrames) {
        // The condition is tested before any step, so one that already holds returns 0 and no
        // frame passes.
        for (int frames = 0; frames <= maxFrames; ++frames) {
            if (done()) {
                return frames;
            }
            h.stepFrames(1);
        }
        return -1;
    }
    // Taps the centre of a slot's thought.
    void tapSlot(int slot) {
        const engine::Vec2 at = field->slotPosition(slot);
        // A tap takes fractions of the visible area. With origin (0, 0) and size 640 x 1136, a
        // slot at (320, 284) becomes (0.5, 0.25). The field sits at (0, 0), so its slot positions
        // need no further offset.
        const engine::Vec2 origin = engine::Director::instance().visibleOrigin();
        const engine::Size size = engine::Director::instance().visibleSize();
        h.tap((at.x - origin.x) / size.width, (at.y - origin.y) / size.height);
    }

    harness::Harness& h;
    engine::RefPtr<FieldTestScene> scene;
    SatiLayer* field = nullptr;
};
