// The Samadhi gauge, the four icons with their levels, the feather pen count, and the red tint
// while Mara is present.
#include "app/DataManager.h"
#include "app/MusicFade.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"
#include "overlay/MenuLayer.h"
#include "text/UiText.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>

using namespace engine;

namespace {

// Gauge gains from thoughts and from rings both end in updateGauge, which limits the value, stores
// it, redraws the bar and starts the clear at most once per scene. A tap on a skill icon passes
// through callBackIcon, which remembers the icon in m_SelectIcon and opens the box; lvupIcon later
// pays for that remembered icon with feather pens. The tint methods switch the stored
// "MaraAppearFlag", which callBackIcon reads to refuse the video icon. Nodes are looked up by tag
// at each use, so the create methods must have run before a refresh can show anything.
constexpr const char* kLevelKeys[GameScene::SkillCount] = {"KyouLv", "RonLv", "RituLv"};
constexpr const char* kGaugePicture = "meiso_samadhi_gauge.png";
constexpr const char* kNumberFont = "number_text.fnt";

// Pads to two characters, so level 7 gives " 7" and level 10 gives "10"; the units digit keeps its
// place in the left-aligned label.
std::string levelText(int level) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", level);
    return text;
}

// The top right corner is the anchor, so the background, the bar and the frame all hang from the
// same screen point. Returns null when the picture cannot be made, and callers then leave that
// part out.
Sprite* gaugeSprite(const char* file, Vec2 position, float scale) {
    Sprite* sprite = Sprite::create(file);
    if (sprite) {
        sprite->setAnchorPoint({1.0f, 1.0f});
        sprite->setPosition(position);
        sprite->setScale(scale);
    }
    return sprite;
}

} // namespace

// --- Gauge -------------------------------------------------------------------------------------------

float GameScene::gaugeAfterRing(float gauge, int thoughts, float clearGauge) {
    // Fewer thoughts on screen give more: with 0 the ring adds 0.175, with 17 only 0.005.
    const double gained = static_cast<double>(gauge) + (17 - thoughts + 0.5) * 0.01;
    // With a clear amount of 12 the cap is 11.988, so a gauge of 11.9 and an empty field, which
    // would reach 12.075, stops at 11.988. A gauge of 11.995 is already past the cap and stays as
    // it is.
    const double cap = static_cast<double>(clearGauge) * 0.999;
    // The cap holds a ring below the clear amount; it never takes back what a dissolved thought gave.
    return gained > cap ? std::max(gauge, static_cast<float>(cap)) : static_cast<float>(gained);
}

// m_Gauge, m_ClearGauge and m_ControlScale must be set before this runs. The closing updateGauge
// writes m_Gauge to the store, so calling it too early would replace the saved progress with the
// default 0, and a gauge that is already full starts the clear from here.
void GameScene::createGauge() {
    Node* gaugeLayer = layer(TagGaugeLayer);
    if (!gaugeLayer) {
        return;
    }
    const float s = m_ControlScale;
    const Vec2 corner = screenPoint(0.98f, 0.96f);
    if (Sprite* back = gaugeSprite(kGaugePicture, corner, s)) {
        back->setColor({0, 0, 0});
        gaugeLayer->addChild(back, TagGaugeBack, TagGaugeBack);
    }
    if (Sprite* bar = gaugeSprite(kGaugePicture, corner, s)) {
        bar->setColor({67, 235, 46});
        // Hidden until updateGauge has cut it to the right width; otherwise it would stand there
        // as a full gauge.
        bar->setVisible(false);
        gaugeLayer->addChild(bar, TagGaugeBar, TagGaugeBar);
    }
    if (Sprite* frame = gaugeSprite("meiso_samadhi_frame.png", corner, s)) {
        frame->setColor({255, 255, 255});
        gaugeLayer->addChild(frame, TagGaugeFrame, TagGaugeFrame);
        const Size size = frame->contentSize();
        // The sprites hang from their top right corner, so the middle lies half the drawn size to
        // the left of it and below it.
        const Vec2 centre{corner.x - size.width * s / 2, corner.y - size.height * s / 2};
        if (Label* percent = Label::createWithSystemFont("0%", "", 22)) {
            percent->setScale(s);
            percent->setPosition(centre);
            gaugeLayer->addChild(percent, TagGaugePercent, TagGaugePercent);
        }
        if (Sprite* plate = Sprite::create("meiso_samadhi_plate.png")) {
            plate->setScale(s);
            plate->setAnchorPoint({0.0f, 0.0f});
            plate->setPosition(centre.x - 1.05f * (size.width / 2) * s,
                               centre.y + 1.1f * (size.height / 2) * s);
            gaugeLayer->addChild(plate, TagGaugePlate, TagGaugePlate);
        }
    }
    updateGauge();
}

// The one place that decides on the clear. It must run after every change of m_Gauge, and it
// leaves m_Gauge no higher than m_ClearGauge.
void GameScene::updateGauge() {
    if (m_Gauge >= m_ClearGauge) {
        const bool tutorialOpen = (m_Chapter == 1 && !store().getBool("Tutorial1")) ||
                                  (m_Chapter == 2 && !store().getBool("Tutorial2"));
        if (tutorialOpen) {
            // Held just below the clear amount until the tutorial's talk is done, and saved as held:
            // a restart must show the gauge the player saw.
            m_Gauge = m_ClearGauge * 0.999f;
        } else {
            m_Gauge = m_ClearGauge;
            // The flag is set before the talk or the clear begins, so later gains on a full gauge
            // cannot start either again. resetTintMara reads it too, to leave the music alone.
            if (!m_ClearStarted) {
                m_ClearStarted = true;
                if (m_Chapter == 1) {
                    // The chapter's closing talk; its last page clears the chapter.
                    m_TalkPage = 9;
                    showTextLayer(true);
                } else {
                    stageClear();
                }
            }
        }
    }
    // Stored before the nodes are looked up, so progress is kept even when there is no gauge layer
    // to draw on.
    store().setFloat("SamadhiGuage", m_Gauge);
    store().flush();

    Node* gaugeLayer = layer(TagGaugeLayer);
    if (!gaugeLayer) {
        return;
    }
    // Lies between 0 and 100 for a gauge from 0 to the clear amount. The label drops the fraction:
    // a gauge held at 11.988 of 12 is 99.9 and reads "99%", so "100%" appears only at the real
    // clear amount.
    const float p = m_Gauge * 100 / m_ClearGauge;
    auto* bar = dynamic_cast<Sprite*>(gaugeLayer->getChildByTag(TagGaugeBar));
    Node* back = gaugeLayer->getChildByTag(TagGaugeBack);
    if (bar && back) {
        bar->setScale(m_ControlScale);
        bar->setVisible(true);
        // Measured on the whole texture, because the bar's own rectangle was already cut down by
        // the previous update and would shrink further each time.
        const Size texture = bar->texture()->contentSize();
        const float width = texture.width * p * 0.01f;
        bar->setTextureRect(Rect(0, 0, width, texture.height));
        // Centred on the background, widening to both sides as the gauge fills.
        bar->setPosition(back->positionX() - (back->contentSize().width - width) * bar->scale() * 0.5f,
                         back->positionY());
    }
    if (auto* percent = dynamic_cast<Label*>(gaugeLayer->getChildByTag(TagGaugePercent))) {
        percent->setString(std::to_string(static_cast<int>(p)) + "%");
    }
}

void GameScene::addGauge(float amount) {
    m_Gauge += amount;
    updateGauge();
}

// The four amounts grow fourfold from step to step: 0.5, 2, 8 and 32. With a clear amount of 12,
// this one fills an empty gauge in 24 calls.
void GameScene::addGaugeSati0() {
    addGauge(0.5f);
}
void GameScene::addGaugeSati1() {
    addGauge(2.0f);
}
void GameScene::addGaugeSati2() {
    addGauge(8.0f);
}
// Against a clear amount of 12 this fills the gauge at once; updateGauge drops the excess.
void GameScene::addGaugeSati3() {
    addGauge(32.0f);
}

// Sets the gauge directly instead of using addGauge, because gaugeAfterRing returns the new total,
// not the gain. Its cap means that a ring cannot bring on the clear by itself; a thought has to
// give the last part. Without a thought field there is no count, and the gauge stays unchanged.
void GameScene::addGaugeRing() {
    SatiLayer* field = satiLayer();
    if (!field) {
        return;
    }
    m_Gauge = gaugeAfterRing(m_Gauge, field->getSatiNum(), m_ClearGauge);
    updateGauge();
}

// --- Icons ---------------------------------------------------------------------------------------------

void GameScene::createIcon() {
    Node* under = layer(TagUnderLayer);
    if (!under) {
        return;
    }
    const float s = m_ControlScale;
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    under->addChild(menu, TagIconMenu, TagIconMenu);
    // Never added to the scene: it only serves to measure the label picture. If it cannot be made,
    // the buttons go without names.
    Sprite* labels = Sprite::create("meiso_icon_label.png");
    const Size labelSize = labels ? labels->texture()->contentSize() : Size{};
    static_assert(std::extent_v<decltype(UiTextTable::iconName)> == IconCount, "a name for each icon");
    for (int i = 0; i < IconCount; ++i) {
        MenuItemSprite* button = makeButton(i == VideoIcon ? "meiso_icon_movie.png" : "meiso_icon.png",
                                            UiText::current().iconName[i], &GameScene::callBackIcon, this);
        if (!button) {
            continue;
        }
        button->setScale(s);
        // The centres fall at 0.155, 0.385, 0.615 and 0.845 of the width, which leaves the same
        // margin on both sides.
        button->setPosition(screenPoint(0.155f + 0.23f * static_cast<float>(i), 0.17f));
        // callBackIcon gets the icon's number back from this tag, so the tags must stay
        // consecutive.
        button->setTag(TagIconButton + i);
        const Size size = button->contentSize();

        char baseName[32];
        std::snprintf(baseName, sizeof baseName, "meiso_icon_base_%d.png", i + 1);
        if (Sprite* base = Sprite::create(baseName)) {
            // Drawn for the 9:16 screen, where the control scale is 1: it scales with its button.
            base->setScale(s);
            base->setPosition(button->position());
            // Added to the under layer and not to the button, so it lies behind the menu but does
            // not move with it; liftControlsAboveAd has to shift it separately.
            under->addChild(base, 0, TagIconBase + i);
        }
        if (labels) {
            // The picture holds one name per row from the top, in icon order. At a height of 160
            // each row is 40, and icon 2 uses the strip that starts at 80.
            const float rowHeight = labelSize.height / 4;
            if (Sprite* name =
                    Sprite::create("meiso_icon_label.png",
                                   Rect(0, static_cast<float>(i) * rowHeight, labelSize.width, rowHeight))) {
                // The skill names sit left of centre to leave room for the level number at 0.65;
                // the video icon has no level, so its name is centred.
                name->setPosition((i == VideoIcon ? 0.5f : 0.4f) * size.width, 0.1f * size.height);
                button->addChild(name, 0, TagIconName + i);
            }
        }
        if (i < SkillCount) {
            if (Label* level =
                    Label::createWithBMFont(kNumberFont, levelText(m_IconLv[i]), TextHAlignment::Left)) {
                // A bitmap font's glyphs are in design units on either resource set already.
                level->setScale(s * 0.45f);
                level->setAnchorPoint({0.0f, 0.5f});
                level->setPosition(0.65f * size.width, 0.1f * size.height);
                button->addChild(level, 0, TagIconLevel + i);
            }
            const bool maxed = m_IconLv[i] > 9;
            // Must match the chapter test in callBackIcon, or an icon would look locked and still
            // open its box, or the reverse.
            const bool locked = i == 2 && (m_Chapter == 1 || m_Chapter == 2);
            if (Sprite* cover = Sprite::create("meiso_icon_base.png")) {
                cover->setColor({0, 0, 0});
                cover->setOpacity(120);
                const Size own = cover->contentSize();
                cover->setPosition(own.width / 2, own.height / 2);
                // The dark cover serves both the locked and the finished state; only the finished
                // one also shows the max mark.
                cover->setVisible(maxed || locked);
                button->addChild(cover, 0, TagIconCover + i);
            }
            if (Sprite* mark = Sprite::create("meiso_icon_max.png")) {
                mark->setPosition(0.5f * size.width, 0.7f * size.height);
                mark->setVisible(maxed);
                button->addChild(mark, 0, TagIconMax + i);
            }
        }
        menu->addChild(button, 0, TagIconButton + i);
    }
}

// Call it once, after the advertisement, the icons and the under menu exist. It measures the
// buttons' positions inside their menu, which the lift does not change, so a second call would
// raise everything again by the same amount.
void GameScene::liftControlsAboveAd() {
    Node* ad = getChildByTag(TagAdImage);
    Node* under = layer(TagUnderLayer);
    Node* icons = under ? under->getChildByTag(TagIconMenu) : nullptr;
    if (!ad || !icons) {
        return;
    }
    // Takes the advertisement's position as its bottom edge, so the picture must be anchored
    // there.
    const float adTop = ad->positionY() + ad->contentSize().height * ad->scaleY();
    // Starting from the band's top makes the lift 0 when no button reaches below it. With the top
    // at 120 and the lowest button edge at 100, everything rises by 20.
    float lowest = adTop;
    for (Node* button : icons->children()) {
        lowest =
            std::min(lowest, button->positionY() - 0.5f * button->contentSize().height * button->scaleY());
    }
    const float lift = adTop - lowest;
    if (lift <= 0) {
        return;
    }
    // On short screens (3:4) the band would cover the icons' names and levels.
    icons->setPosition(icons->positionX(), icons->positionY() + lift);
    // The base pictures are siblings of the icon menu, so moving the menu leaves them behind.
    for (int i = 0; i < IconCount; ++i) {
        if (Node* base = under->getChildByTag(TagIconBase + i)) {
            base->setPosition(base->positionX(), base->positionY() + lift);
        }
    }
    if (Node* menu = under->getChildByTag(TagUnderMenu)) {
        menu->setPosition(menu->positionX(), menu->positionY() + lift);
    }
}

// Refuses a tap with a sound and a message. It neither opens the overlay nor pauses the talk, so
// callers simply return afterwards.
void GameScene::buzz(const char* message) {
    Audio::shared().playEffect("se_buzzer.mp3");
    MessageBox::shared().show(message, "");
}

void GameScene::callBackIcon(Node* sender) {
    if (!sender) {
        return;
    }
    const int icon = sender->tag() - TagIconButton;
    if (icon == VideoIcon) {
        // Mara's presence is tested before the tutorial flag, so her message wins when both would
        // refuse the video.
        if (store().getBool("MaraAppearFlag")) {
            buzz(UiText::current().movieDuringMara);
        } else if (store().getBool("Tutorial1")) {
            if (MenuLayer* overlay = openOverlay()) {
                overlay->showConfiBox(1);
            }
        } else {
            buzz(UiText::current().movieDuringTutorial);
        }
        return;
    }
    // The range test comes first because it guards the array access. An icon at the highest level
    // ignores the tap without a sound.
    if (icon < 0 || icon >= SkillCount || m_IconLv[icon] >= MaxLevel) {
        return;
    }
    if (icon == 2 && (m_Chapter == 1 || m_Chapter == 2)) {
        buzz(UiText::current().vinayaLocked);
        return;
    }
    MenuLayer* overlay = openOverlay();
    if (!overlay) {
        return;
    }
    // Set only once a new overlay is certain. If a box is already open, openOverlay returns null
    // and the icon that box was opened for stays selected for lvupIcon.
    m_SelectIcon = icon;
    overlay->showSelectBox(icon);
    setTalk(true);
}

void GameScene::showIconLevel(int icon) {
    Node* menu = layer(TagUnderLayer) ? layer(TagUnderLayer)->getChildByTag(TagIconMenu) : nullptr;
    Node* button = menu ? menu->getChildByTag(TagIconButton + icon) : nullptr;
    if (!button) {
        return;
    }
    if (auto* level = dynamic_cast<Label*>(button->getChildByTag(TagIconLevel + icon))) {
        level->setString(levelText(m_IconLv[icon]));
    }
    // The cover and the mark are only switched on here, never off; that suffices because lvupIcon
    // only raises levels.
    if (m_IconLv[icon] >= MaxLevel) {
        for (int tag : {TagIconCover + icon, TagIconMax + icon}) {
            if (Node* node = button->getChildByTag(tag)) {
                node->setVisible(true);
            }
        }
    }
}

// Raises the icon chosen in callBackIcon by one level and takes the pens for it. Level and pens
// are checked again here, whatever the box has allowed.
void GameScene::lvupIcon() {
    const int icon = m_SelectIcon;
    if (icon < 0 || icon >= SkillCount) {
        return;
    }
    // The price is the current level: going from 3 to 4 costs 3 pens, and the whole way from 1 to
    // 10 costs 45.
    const int cost = m_IconLv[icon];
    const int feathers = DataManager::savedCount("FeatherNum");
    if (m_IconLv[icon] >= MaxLevel || feathers < cost) {
        // The box enables its YES only when the player can pay; a stray post must not overdraw.
        logWarning("GameScene: level-up of icon %d refused (level %d, %d feather pens)", icon, cost,
                   feathers);
        NotificationCenter::instance().postNotification(Notification::CloseBox);
        return;
    }
    store().setInt("FeatherNum", feathers - cost);
    // From level 9 the sum is 10, which is above 9, so the result is MaxLevel and no level can
    // pass it.
    m_IconLv[icon] = cost + 1 > 9 ? MaxLevel : cost + 1;
    store().setInt(kLevelKeys[icon], m_IconLv[icon]);
    // One flush after both values, so that the payment and the new level are written out together.
    store().flush();
    showIconLevel(icon);
    if (SatiLayer* field = satiLayer()) {
        // The call carries no level, so m_IconLv and the stored level are both brought up to date
        // before it.
        field->setIconLv();
    }
    NotificationCenter::instance().postNotification(Notification::CloseBox);
    productionLvup(icon);
}

void GameScene::productionLvup(int icon) {
    Node* under = layer(TagUnderLayer);
    Node* menu = under ? under->getChildByTag(TagIconMenu) : nullptr;
    Node* button = menu ? menu->getChildByTag(TagIconButton + icon) : nullptr;
    Sprite* picture = button ? Sprite::create("meiso_lvup.png") : nullptr;
    if (!picture) {
        return;
    }
    picture->setScale(m_ControlScale * 0.8f);
    // The picture lives in the under layer while the button's position counts from its menu, so
    // the menu's offset is added; it is not zero once the icons have been lifted above the
    // advertisement.
    picture->setPosition(button->positionX() + menu->positionX(),
                         button->positionY() + menu->positionY() + 0.5f * button->contentSize().height);
    // A second level-up within the animation replaces the picture still rising, so two never
    // overlap.
    under->removeChildByTag(TagLvupPicture);
    under->addChild(picture, TagLvupPicture, TagLvupPicture);
    const float rise = 0.03f * m_VisibleSize.height;
    // Makes new action objects for each of the three rises instead of sharing one. Each rise takes
    // 0.6 seconds; the zero-length step between them puts the picture back down and makes it
    // opaque again, and after 1.8 seconds it removes itself.
    auto riseAndFade = [rise] {
        return Spawn::create(EaseIn::create(MoveBy::create(0.6f, {0, rise}), 0.6f), FadeOut::create(0.6f));
    };
    auto back = [rise] { return Spawn::create(MoveBy::create(0, {0, -rise}), FadeIn::create(0)); };
    picture->runAction(
        Sequence::create(riseAndFade(), back(), riseAndFade(), back(), riseAndFade(), RemoveSelf::create()));
}

// --- Feather pens -----------------------------------------------------------------------------------------

void GameScene::createFeather() {
    Node* top = layer(TagTopLayer);
    if (!top) {
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%3d", DataManager::savedCount("FeatherNum"));
    // A bitmap font's glyphs are in design units on either resource set already.
    const float scale = m_ControlScale * 0.4f;
    Node* icon = top->getChildByTag(TagFeatherIcon);
    // The icon's drawn width, or 0 without an icon. At 40, the cross starts 20 to the right of
    // m_FeatherPos and the number 30.
    const float f = icon ? icon->contentSize().width * icon->scale() : 0;
    auto placeCount = [this, f, scale](Label* count) {
        // The scale comes first because the vertical offset below is a tenth of the drawn height.
        count->setScale(scale);
        count->setPosition(m_FeatherPos.x + 0.75f * f,
                           m_FeatherPos.y - 0.1f * count->contentSize().height * count->scale());
    };
    if (auto* count = dynamic_cast<Label*>(top->getChildByTag(TagFeatherCount))) {
        count->setString(text);
        placeCount(count);
        return;
    }
    if (Label* cross = Label::createWithBMFont(kNumberFont, "×", TextHAlignment::Left)) {
        cross->setScale(scale);
        cross->setAnchorPoint({0.0f, 0.5f});
        cross->setPosition(m_FeatherPos.x + 0.5f * f, m_FeatherPos.y);
        top->addChild(cross, 0, TagFeatherCross);
    }
    if (Label* count = Label::createWithBMFont(kNumberFont, text, TextHAlignment::Left)) {
        count->setAnchorPoint({0.0f, 0.5f});
        placeCount(count);
        top->addChild(count, 0, TagFeatherCount);
    }
}

// --- Mara's tint
// ---------------------------------------------------------------------------------------------

void GameScene::redTintMara() {
    // Without a born Mara nothing changes: no flag, tint, talk or sound.
    if (!store().getBool("MaraBornFlag")) {
        return;
    }
    store().setBool("MaraAppearFlag", true);
    store().flush();
    Node* grid = getChildByTag(TagGrid);
    if (Node* background = grid ? grid->getChildByTag(TagBackground) : nullptr) {
        // Mara's music starts 3.3 seconds after the call, 0.8 for the tint and 2.5 of waiting. The
        // old music is stopped at once further down, which leaves this gap to her appearance
        // sound.
        background->runAction(Sequence::create(
            TintTo::create(0.8f, 255, 0, 0), DelayTime::create(2.5f),
            CallFunc::create([] { Audio::shared().playMusic("bgm_meiso_mara.mp3", Loop::Forever); })));
    }
    // The page is chosen before the talk is opened below. In chapter 2 it jumps to 23 only after
    // the tutorial is done; in other cases, apart from the last chapter, the talk keeps its
    // current page.
    if (m_Chapter == 2 && store().getBool("Tutorial2")) {
        m_TalkPage = 23;
    }
    if (m_Chapter == LastChapter) {
        m_TalkPage = LastChapterMaraPage;
    }
    showTextLayer(true);
    Audio::shared().stopMusic();
    Audio::shared().playEffect("jin_appear_mara.mp3");
}

void GameScene::resetTintMara() {
    store().setBool("MaraAppearFlag", false);
    store().flush();
    showTutorialInfo();
    // Requested now so that loading can use the fade time; it is shown only in chapters above 2,
    // when restart runs.
    NativeLauncher::loadIntersAd();
    Node* grid = getChildByTag(TagGrid);
    Node* background = grid ? grid->getChildByTag(TagBackground) : nullptr;
    // Runs after the fade, so it tests m_ClearStarted as it is then and not as it was at the call.
    auto restart = [this] {
        // A clear begun meanwhile has faded the music out for good and shows its own logo.
        if (m_ClearStarted) {
            return;
        }
        if (m_Chapter > 2) {
            NativeLauncher::showIntersAd();
        }
        Audio::shared().stopMusic();
        soundController();
    };
    // With nothing to tint there is no fade to wait for, and the chapter's music must still come
    // back.
    if (!background) {
        restart();
        return;
    }
    background->runAction(Sequence::create(
        Spawn::create(TintTo::create(2.4f, 255, 255, 255), MusicFade::create(2.4f, 0.0f, false)),
        CallFunc::create(restart)));
}
