/*
 * Shows the settings as a grid of plates with names and icons, above two long bars, and saves each
 * change on the tap that makes it. Settings are read from the store into members, the members
 * choose the icon pictures, and a tap updates member, store and icon in turn. The plates must
 * exist before the icons, which take their position from them and their size from the grid scale.
 * Switching the language or resetting the data builds a new copy of the screen instead of updating
 * this one. The screen to go back to is kept in DataManager, so it outlives such a rebuild.
 */
#include "front/OptionScene.h"

#include "app/DataManager.h"
#include "app/GameLinks.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "app/ScreenFit.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "overlay/AccessibilityLayer.h"
#include "story/AdvScene.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

using namespace engine;

namespace {

constexpr int PlateOpacity = 180;
// A volume's speaker takes this share of its usual size, raised by this share of the plate's height.
constexpr float VolumeIconShare = 0.72f;
constexpr float VolumeIconRise = 0.1f;
// Steps run from 0 to 3, which the level text shows as none to three filled dots.
constexpr int VolumeStepCount = 4;

constexpr const char* NameBandFile = "option_icon_name.png";
// Names of the text speed and auto wait entries come from this second picture, with bands counted
// from FirstReaderEntry.
constexpr const char* ReaderNameBandFile = "option_icon_name_reader.png";

// The grid's top row and the lowest its last row may sit, above the data reset bar.
constexpr float GridTop = 0.86f;
constexpr float GridLowest = 0.47f;
// The pitch while there is room: three rows keep 0.18 because 0.39 / 2 is 0.195, while five rows
// would close up to 0.39 / 4, about 0.098.
constexpr float FullPitch = 0.18f;
// With the pitch below, a full row has its columns at 0.22, 0.51 and 0.80 of the visible width.
constexpr float ColumnLeft = 0.22f;
constexpr float ColumnPitch = 0.29f;

// The saved key behind each volume entry.
const char* volumeKey(int entry) {
    // Anything but the music entry gives the sound key, so this is meant for the two volume
    // entries alone.
    return entry == OptionScene::BgmVolumeEntry ? "BgmVolume" : "SoundVolume";
}

// A volume step the store may hold from an older or damaged save: shown and stepped as the full
// volume that DataManager plays for it.
int readVolumeStep(const Store& store, const char* key) {
    const int step = store.getInt(key);
    if (step < 0 || step >= VolumeStepCount) {
        logError("OptionScene: saved %s %d is outside 0-%d; it is shown as %d", key, step,
                 VolumeStepCount - 1, VolumeStepCount - 1);
        // The store itself is not corrected here. The next tap goes on from the shown step 3,
        // wraps to 0 and saves that.
        return VolumeStepCount - 1;
    }
    return step;
}

// A name drawn in code in the look of the names' picture: bold white with a dark edge. Its height
// matches a band of that picture, so the grid's scaling treats it alike.
Label* codeDrawnName(const char* text) {
    Label* label = Label::createWithSystemFont(text, "", 22);
    if (label) {
        label->setTextColor({255, 255, 255, 255});
        label->enableOutline({30, 30, 60, 255}, 2);
    }
    return label;
}

// The pattern must take exactly one int. A result longer than 63 characters is cut to fit the
// buffer.
std::string formatted(const char* pattern, int value) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, value);
    return name;
}

} // namespace

// Returns fractions for screenPoint, not pixels. It walks the rows, adding up their sizes until
// the entry falls inside one: if the first two rows hold three each, entry 4 is row 1, column 1,
// so x is 0.51 and y is one pitch below the top. A row of two shifts by 0.145, to 0.365 and 0.655.
Vec2 OptionScene::gridPoint(int entry) {
    int first = 0;
    for (int row = 0; row < RowCount; ++row) {
        const int size = RowSizes[row];
        if (entry < first + size) {
            // A short row is centred under the full rows of three.
            const float shift = 0.5f * ColumnPitch * static_cast<float>(3 - size);
            return {ColumnLeft + shift + ColumnPitch * static_cast<float>(entry - first),
                    GridTop - rowPitch() * static_cast<float>(row)};
        }
        first += size;
    }
    // An entry beyond the last row lands at the top centre instead of reading past RowSizes.
    return {0.5f, GridTop};
}

float OptionScene::rowPitch() {
    return RowCount > 1 ? std::min(FullPitch, (GridTop - GridLowest) / static_cast<float>(RowCount - 1))
                        : FullPitch;
}

Scene* OptionScene::createScene() {
    return sceneHolding<OptionScene>();
}

OptionScene* OptionScene::create() {
    return createAndInit<OptionScene>();
}

OptionScene::OptionScene() {
    // Registered for the object's whole life and undone in the destructor, so the notification
    // does not call into a destroyed screen.
    NotificationCenter::instance().addObserver(this, &OptionScene::dataAllInit, Notification::DataAllInit);
}

OptionScene::~OptionScene() {
    NotificationCenter::instance().removeAllObservers(this);
}

bool OptionScene::init() {
    // The base class measures the visible area, which every position below depends on.
    if (!FrontScene::init()) {
        return false;
    }
    m_Store = &Store::shared();
    // Comes before anything is drawn: the bonus name depends on m_GameClear, and the icon files
    // depend on nearly all of these members.
    readSettings();
    createBackground();
    createPlates();
    addTitleBackButton(TitleBackMenuTag, TitleBackButtonTag,
                       [this](Node* sender) { callbackTitleBack(sender); });
    createIcons();
    createLongBar();
    createAccessibilityBar();
    setKeyListener();
    return true;
}

void OptionScene::readSettings() {
    m_BgmStep = readVolumeStep(*m_Store, "BgmVolume");
    m_SoundStep = readVolumeStep(*m_Store, "SoundVolume");
    // The stored flag has an inverted sense: true means off here, and selects notification picture
    // 1.
    m_PushInfoOff = m_Store->getBool("PushInfoFlag");
    m_TitleSkip = m_Store->getBool("TitleSkipFlag");
    m_AnimeTone = m_Store->getBool("AnimeToneFlag");
    m_GameClear = m_Store->getBool("GameClear");
    m_English = Language::current() == GameLanguage::English;
    // Text speed and auto wait are read through DataManager, although callbackIconMenu writes
    // their store keys directly.
    m_TextSpeed = DataManager::textSpeedStep();
    m_AutoWait = DataManager::autoWaitStep();
    m_SkipUnread = m_Store->getBool("SkipUnread");
}

void OptionScene::createBackground() {
    const DataManager* data = DataManager::sharedDataManager();
    if (Sprite* background = Sprite::create("option_bg.jpg")) {
        background->setScale(data->m_SizeCorrection);
        background->setAnchorPoint({0.5f, 0.0f});
        background->setPosition(screenPoint(0.5f, 0.05f));
        addChild(background, BackgroundTag, BackgroundTag);
    } else {
        logError("OptionScene: option_bg.jpg is missing; the options show over black");
    }
    // Optional decoration: without the picture the screen works the same, and nothing is logged.
    if (Sprite* band = Sprite::create("ad_image.png")) {
        band->setScale(data->m_SizeCorrection);
        band->setAnchorPoint({0.5f, 0.0f});
        band->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width, m_VisibleOrigin.y);
        addChild(band, AdBandTag, AdBandTag);
    }
}

void OptionScene::createPlates() {
    Menu* menu = Menu::create();
    // With the menu at the origin, a plate's position is also valid in this layer, so names, icons
    // and levels can copy it although they are not children of the plate.
    menu->setPosition(0, 0);
    addChild(menu, IconMenuTag, IconMenuTag);
    float plateScale = DataManager::sharedDataManager()->m_SizeCorrection * 0.9f;
    float nameScale = DataManager::sharedDataManager()->m_SizeCorrection * 0.95f;
    for (int n = 0; n < EntryCount; ++n) {
        MenuItemSprite* plate = MenuItemSprite::createWithImage(
            "option_icon_plate.png", [this](Node* sender) { callbackIconMenu(sender); });
        if (!plate) {
            logError("OptionScene: option_icon_plate.png is missing; the options cannot be changed");
            // Ends the whole loop, since every entry uses the same plate picture. createIcons then
            // finds no plates and logs each entry in turn.
            return;
        }
        const bool reader = n == TextSpeedEntry || n == AutoWaitEntry;
        // Most entries use their own number as the band. Reader entries count from the start of
        // their own picture, the language has a separate band, and the bonus shows a locked name
        // until the game is cleared.
        const int band = reader                            ? n - FirstReaderEntry
                         : n == LanguageEntry              ? LanguageBand
                         : n == BonusEntry && !m_GameClear ? LockedBonusBand
                                                           : n;
        Node* name = nullptr;
        // This entry has no band in either picture, so the band worked out above goes unused for
        // it.
        if (n == SkipUnreadEntry) {
            name = codeDrawnName(UiText::current().skipUnreadName);
        } else {
            name = reader ? pictureBand(ReaderNameBandFile, band, ReaderNameBandCount)
                          : pictureBand(NameBandFile, band, NameBandCount);
        }
        // Decided once, at the first entry, and then kept for all of them, so that plates and
        // names stay the same size across the grid.
        if (n == 0) {
            // A row (its plate and the name below it) takes at most nine tenths of the pitch: where
            // rows close up, the whole grid shrinks alike.
            const float plateHeight = plate->contentSize().height * plateScale;
            const float nameHeight = name ? name->contentSize().height * nameScale : 0;
            // The name is placed 0.6 of a plate height below the plate's centre. Half a plate
            // above the centre plus that 0.6 makes 1.1, and half the name's height is added below.
            // A plate of 100 and a name of 20 need 120; with room for 90, both scales are
            // multiplied by 0.75.
            const float extent = 1.1f * plateHeight + 0.5f * nameHeight;
            const float room = 0.9f * rowPitch() * m_VisibleSize.height;
            if (extent > room && extent > 0) {
                plateScale *= room / extent;
                nameScale *= room / extent;
            }
            // Kept after any shrinking, because createIcons and showVolumeLevel size their nodes
            // by it.
            m_GridScale = plateScale;
        }
        // callbackIconMenu subtracts PlateTag again to find the entry, and the icons look up their
        // plate by the same tag.
        plate->setTag(PlateTag + n);
        static_assert(std::extent_v<decltype(UiTextTable::optionName)> == SkipUnreadEntry,
                      "a name for each entry but the unread skip, which has its own");
        const UiTextTable& texts = UiText::current();
        // The unread skip must be tested first: optionName ends just before its index, as the
        // assertion above checks. The locked bonus gets the hidden caption, so its spoken or
        // listed name agrees with its picture.
        plate->setName(n == SkipUnreadEntry              ? texts.skipUnreadName
                       : n == BonusEntry && !m_GameClear ? texts.hiddenCaption
                                                         : texts.optionName[n]);
        plate->setOpacity(PlateOpacity);
        plate->setScale(plateScale);
        const Vec2 at = gridPoint(n);
        plate->setPosition(screenPoint(at.x, at.y));
        menu->addItem(plate);

        if (!name) {
            logError("OptionScene: %s is missing; entry %d has no name",
                     reader ? ReaderNameBandFile : NameBandFile, n);
            // Only the name is left out; the plate is already in the menu and still takes taps.
            continue;
        }
        name->setScale(nameScale);
        name->setPosition(plate->positionX(),
                          plate->positionY() - plate->contentSize().height * plateScale * 0.6f);
        addChild(name, NameTag + n, NameTag + n);
    }
}

// The one place that turns a setting into a picture. Creation and refresh both use it, so a member
// must be changed before refreshIcon is called.
std::string OptionScene::iconFile(int entry) const {
    switch (entry) {
    case BgmVolumeEntry:
        return formatted("option_sound_%d.png", m_BgmStep);
    case SoundVolumeEntry:
        return formatted("option_sound_%d.png", m_SoundStep);
    case NotificationEntry:
        return formatted("option_notification_%d.png", m_PushInfoOff ? 1 : 0);
    case TitleSkipEntry:
        return formatted("option_icon_skip_%d.png", m_TitleSkip ? 1 : 0);
    case ReviewEntry:
        return "option_icon_review.png";
    case SocialEntry:
        return "option_icon_facebook.png";
    case WebsiteEntry:
        return "option_icon_website.png";
    case OtherAppsEntry:
        return "option_icon_app.png";
    case TextSpeedEntry:
        return formatted("option_text_speed_%d.png", m_TextSpeed);
    case AutoWaitEntry:
        return formatted("option_auto_wait_%d.png", m_AutoWait);
    case LanguageEntry:
        return formatted("option_language_%d.png", m_English ? 1 : 0);
    case SkipUnreadEntry:
        return formatted("option_icon_skip_%d.png", m_SkipUnread ? 1 : 0);
    default:
        // Reached by the bonus entry: a placeholder picture until the game is cleared, then
        // picture 0 or 1 for the tone flag.
        return m_GameClear ? formatted("option_icon_anime_%d.png", m_AnimeTone ? 1 : 0) : "option_hatena.png";
    }
}

void OptionScene::createIcons() {
    const float scale = m_GridScale;
    const Node* menu = getChildByTag(IconMenuTag);
    for (int n = 0; n < EntryCount; ++n) {
        const Node* plate = menu ? menu->getChildByTag(PlateTag + n) : nullptr;
        Sprite* icon = Sprite::create(iconFile(n));
        // Either one missing skips just this icon. The plate, where there is one, still works.
        if (!plate || !icon) {
            logError("OptionScene: entry %d has no icon (%s)", n, iconFile(n).c_str());
            continue;
        }
        icon->setColor(Color3B::black());
        icon->setScale(scale);
        icon->setPosition(plate->position());
        // For a plate drawn 100 high, the speaker moves up by 10 and is drawn at 0.72 of the grid
        // scale.
        if (n == BgmVolumeEntry || n == SoundVolumeEntry) {
            // Smaller and raised, to leave the plate's foot to the level, as the reader's entries do.
            icon->setScale(scale * VolumeIconShare);
            icon->setPosition(plate->positionX(),
                              plate->positionY() + VolumeIconRise * plate->contentSize().height * scale);
        }
        addChild(icon, IconTag + n, IconTag + n);
    }
    showVolumeLevel(BgmVolumeEntry);
    showVolumeLevel(SoundVolumeEntry);
}

// Step 0 gives three empty dots, step 2 gives two filled and one empty, and step 3 fills all
// three.
std::string OptionScene::volumeLevelText(int step) {
    std::string dots;
    for (int dot = 1; dot < VolumeStepCount; ++dot) {
        dots += dot <= step ? "●" : "○";
    }
    return dots;
}

// Serves both creation and update: the first call for an entry adds the label, and later calls
// find it by its tag and only change the text. Without a plate there is nothing to place it on, so
// it does nothing.
void OptionScene::showVolumeLevel(int entry) {
    const Node* menu = getChildByTag(IconMenuTag);
    const Node* plate = menu ? menu->getChildByTag(PlateTag + entry) : nullptr;
    if (!plate) {
        return;
    }
    const std::string text = volumeLevelText(entry == BgmVolumeEntry ? m_BgmStep : m_SoundStep);
    if (auto* level = dynamic_cast<Label*>(getChildByTag(VolumeLevelTag + entry))) {
        level->setString(text);
        return;
    }
    // At the plate's foot, under the speaker, as the reader's entries show their step.
    Label* level = Label::createWithSystemFont(text, "", 20);
    if (!level) {
        return;
    }
    level->setTextColor({0, 0, 0, 255});
    level->setScale(m_GridScale);
    // On a plate drawn 100 high this is 30 below the centre, which leaves 20 to the plate's lower
    // edge.
    level->setPosition(plate->positionX(),
                       plate->positionY() - 0.3f * plate->contentSize().height * plate->scaleY());
    addChild(level, VolumeLevelTag + entry, VolumeLevelTag + entry);
}

// Replaces only the texture; the tint, scale and position were set in createIcons and are not set
// again. If the new picture cannot be loaded, the old one stays on show while the setting itself
// has changed.
void OptionScene::refreshIcon(int entry) {
    auto* icon = dynamic_cast<Sprite*>(getChildByTag(IconTag + entry));
    Texture* texture = TextureCache::instance().addImage(iconFile(entry));
    if (icon && texture) {
        icon->setTexture(texture);
    }
}

void OptionScene::createLongBar() {
    MenuItemSprite* bar = MenuItemSprite::createWithImage(
        "option_longbar.png", [this](Node* sender) { callbackLongBarMenu(sender); });
    if (!bar) {
        logError("OptionScene: option_longbar.png is missing; the data cannot be reset");
        return;
    }
    // callbackLongBarMenu compares the sender with this tag before it opens the alert.
    bar->setTag(DataResetTag);
    bar->setName(UiText::current().dataReset);
    // Drawn nearly as wide as the design: on a taller screen it keeps its 9:16 margins.
    bar->setScale(ScreenFit::controlScale(DataManager::sharedDataManager()->m_SizeCorrection) * 0.96f);
    bar->setPosition(screenPoint(0.5f, DataResetY));
    Menu* menu = Menu::create({bar});
    menu->setPosition(0, 0);
    addChild(menu, LongBarMenuTag, LongBarMenuTag);
    // A sibling of the menu rather than a child of the bar, so the bar's scale does not apply to
    // the text. Its tag doubles as its drawing order.
    if (Label* caption = Label::createWithSystemFont(UiText::current().dataReset, "", 26)) {
        caption->setTextColor({0, 0, 0, 255});
        caption->setPosition(bar->position());
        addChild(caption, DataResetCaptionTag, DataResetCaptionTag);
    }
}

void OptionScene::createAccessibilityBar() {
    MenuItemSprite* bar = MenuItemSprite::createWithImage(
        "option_longbar.png", [this](Node* sender) { callbackAccessibility(sender); });
    if (!bar) {
        logError("OptionScene: option_longbar.png is missing; the accessibility page cannot be opened here");
        return;
    }
    bar->setTag(AccessibilityTag);
    bar->setName(UiText::current().accessibility);
    // The data reset bar's size: the two long bars read as one column.
    bar->setScale(ScreenFit::controlScale(DataManager::sharedDataManager()->m_SizeCorrection) * 0.96f);
    // Uses the same horizontal centre as the data reset bar, and differs from it only in height on
    // the screen.
    bar->setPosition(screenPoint(0.5f, AccessibilityY));
    Menu* menu = Menu::create({bar});
    menu->setPosition(0, 0);
    addChild(menu, AccessibilityMenuTag, AccessibilityMenuTag);
    if (Label* caption = Label::createWithSystemFont(UiText::current().accessibility, "", 26)) {
        caption->setTextColor({0, 0, 0, 255});
        caption->setPosition(bar->position());
        addChild(caption, AccessibilityCaptionTag, AccessibilityCaptionTag);
    }
}

void OptionScene::setKeyListener() {
    KeyListener* keys = KeyListener::create();
    // The back key takes the same path as the title button, including its sound and leaving check.
    // The null sender is fine because callbackTitleBack does not use its argument.
    keys->onKeyReleased = [this](KeyCode key) {
        if (key == KeyCode::Back) {
            callbackTitleBack(nullptr);
        }
    };
    Director::instance().eventDispatcher().addKeyListener(keys, this);
}

// --- Entries ----------------------------------------------------------------------------------

void OptionScene::callbackIconMenu(Node* sender) {
    // Played before the check, so a tap during the fade still sounds but changes nothing. For a
    // volume entry it also starts before the new step is applied.
    Audio::shared().playEffect("se_select.mp3");
    if (isLeaving() || !sender) {
        return;
    }
    const int entry = sender->tag() - PlateTag;
    switch (entry) {
    case BgmVolumeEntry:
    case SoundVolumeEntry: {
        // A reference to the chosen member lets one body serve both volumes: the step goes 0, 1,
        // 2, 3 and back to 0.
        int& step = entry == BgmVolumeEntry ? m_BgmStep : m_SoundStep;
        step = step >= VolumeStepCount - 1 ? 0 : step + 1;
        // Must come before setVolume, which works from the stored steps and would otherwise apply
        // the previous one.
        m_Store->setInt(volumeKey(entry), step);
        // Heard at once: both volumes follow the saved steps.
        DataManager::sharedDataManager()->setVolume();
        refreshIcon(entry);
        showVolumeLevel(entry);
        break;
    }
    case NotificationEntry:
        m_PushInfoOff = !m_PushInfoOff;
        m_Store->setBool("PushInfoFlag", m_PushInfoOff);
        refreshIcon(entry);
        break;
    case TitleSkipEntry:
        m_TitleSkip = !m_TitleSkip;
        m_Store->setBool("TitleSkipFlag", m_TitleSkip);
        refreshIcon(entry);
        break;
    case ReviewEntry:
        NativeLauncher::launchUrl(GameLinks::ReviewPage);
        break;
    case SocialEntry:
        NativeLauncher::launchUrl(GameLinks::SocialPage);
        break;
    case WebsiteEntry:
        NativeLauncher::launchUrl(GameLinks::Website);
        break;
    case OtherAppsEntry:
        NativeLauncher::launchUrl(GameLinks::DeveloperPage);
        break;
    case TextSpeedEntry:
        // The remainder wraps the last step to 0, keeping the value within 0 to TextSpeedCount -
        // 1. The auto wait below cycles the same way.
        m_TextSpeed = (m_TextSpeed + 1) % DataManager::TextSpeedCount;
        m_Store->setInt("TextSpeed", m_TextSpeed);
        refreshIcon(entry);
        break;
    case AutoWaitEntry:
        m_AutoWait = (m_AutoWait + 1) % DataManager::AutoWaitCount;
        m_Store->setInt("AutoAdvanceWait", m_AutoWait);
        refreshIcon(entry);
        break;
    case BonusEntry:
        // Until the game is cleared, a tap only shows the message; neither the flag nor the icon
        // changes.
        if (!m_GameClear) {
            MessageBox::shared().show(UiText::current().bonusLocked, "");
            break;
        }
        m_AnimeTone = !m_AnimeTone;
        m_Store->setBool("AnimeToneFlag", m_AnimeTone);
        refreshIcon(entry);
        break;
    case LanguageEntry:
        switchLanguage();
        // Skips the flush at the end, as nothing has been put into the store here for this entry.
        return;
    case SkipUnreadEntry:
        m_SkipUnread = !m_SkipUnread;
        m_Store->setBool("SkipUnread", m_SkipUnread);
        refreshIcon(entry);
        break;
    default:
        logError("OptionScene: no entry for tag %d", sender->tag());
        return;
    }
    // Flushing on each tap means a changed setting does not wait for the screen to be left.
    // Entries that only open a page pass through here as well.
    m_Store->flush();
}

void OptionScene::switchLanguage() {
    m_English = !m_English;
    // Has to precede building the new screen, which reads the current language in readSettings and
    // takes its captions from UiText. The remembered caller is untouched, so the way back stays
    // the same after the switch.
    Language::set(m_English ? GameLanguage::English : GameLanguage::Japanese);
    logInfo("オプション: 言語を%sにしました", m_English ? "英語" : "日本語");
    // At once, without a fade: the same screen, every picture and text in the new language.
    Director::instance().replaceScene(OptionScene::createScene());
}

void OptionScene::callbackAccessibility(Node*) {
    Audio::shared().playEffect("se_decision.mp3");
    if (!isLeaving()) {
        // Opened over the running scene without replacing it, so the options and their state
        // remain underneath.
        AccessibilityLayer::openOver(Director::instance().runningScene());
    }
}

void OptionScene::callbackLongBarMenu(Node* sender) {
    Audio::shared().playEffect("se_decision.mp3");
    // Nothing is erased here. The reset runs in dataAllInit, once the DataAllInit notification
    // arrives.
    if (!isLeaving() && sender && sender->tag() == DataResetTag) {
        NativeLauncher::showAlert();
    }
}

void OptionScene::dataAllInit() {
    logInfo("オプション: データを初期化します");
    // Done before the new screen is created, so that its readSettings picks up the values left by
    // the reset rather than the old ones.
    DataManager::sharedDataManager()->resetAllData();
    // The story or meditation the options were opened over is no more: they lead back to the title.
    DataManager::sharedDataManager()->m_OptionsCaller = static_cast<int>(Caller::Title);
    // A confirmation that arrives while leaving still resets; the screen that is on its way stays.
    if (!isLeaving()) {
        fadeTo(OptionScene::createScene());
    }
}

// Only records where to return to and opens nothing itself. The value is held as an int in
// DataManager, outside any one instance of this screen.
void OptionScene::openFrom(Caller caller) {
    DataManager::sharedDataManager()->m_OptionsCaller = static_cast<int>(caller);
}

void OptionScene::callbackTitleBack(Node*) {
    Audio::shared().playEffect("se_select.mp3");
    if (isLeaving()) {
        return;
    }
    // The story comes back at the page it was left on (saved, or the replay's), the meditation as
    // after any time away; the caller is forgotten once the way back is under way.
    DataManager* data = DataManager::sharedDataManager();
    const auto caller = static_cast<Caller>(data->m_OptionsCaller);
    // Story and meditation are matched explicitly, and any other stored value leads to the title.
    Scene* next = caller == Caller::Story        ? AdvScene::createScene()
                  : caller == Caller::Meditation ? GameScene::createScene()
                                                 : TitleScene::createScene();
    // If the scene could not be built, the caller is kept, so another tap tries the same
    // destination again.
    if (fadeTo(next)) {
        data->m_OptionsCaller = static_cast<int>(Caller::Title);
    }
}
