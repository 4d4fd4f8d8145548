#pragma once

#include "front/FrontScene.h"

#include <iterator>

namespace engine {
class Store;
}

// The options: a grid of entries (music and sound volumes, notifications, title skip, four outside
// links, once the game is cleared the character picture style, the reader's text speed and
// auto-advance wait, and the language, last), the data reset confirmed by the host, and the way back
// to the title. Every tap writes through to the store.
class OptionScene : public FrontScene {
public:
    friend struct engine::Construct;

    static constexpr int EntryCount = 13;

    // The entries, row by row from the top left: three a row; the reader's two, then the language.
    enum Entry {
        BgmVolumeEntry = 0,
        SoundVolumeEntry = 1,
        NotificationEntry = 2,
        TitleSkipEntry = 3,
        ReviewEntry = 4,
        SocialEntry = 5,
        WebsiteEntry = 6,
        OtherAppsEntry = 7,
        BonusEntry = 8,
        TextSpeedEntry = 9,
        AutoWaitEntry = 10,
        // Japanese or English: the screen is built again at once in the new language.
        LanguageEntry = 11,
        // The skip also runs through pages not read yet ("SkipUnread"); its name is drawn in code.
        SkipUnreadEntry = 12,
    };
    // How many entries each row of the grid holds, from the top; a shorter row is centred. A new
    // row of entries is one more number here: the grid closes up and shrinks to keep its place.
    static constexpr int RowSizes[] = {3, 3, 3, 3, 1};
    static constexpr int RowCount = static_cast<int>(std::size(RowSizes));

    // Where an entry's plate sits, in fractions of the visible area from its bottom left.
    static engine::Vec2 gridPoint(int entry);
    // The distance between two rows, as a fraction of the visible height.
    static float rowPitch();

    static constexpr int BackgroundTag = 2;
    static constexpr int TitleBackMenuTag = 3;
    static constexpr int TitleBackButtonTag = 4;
    static constexpr int NameTag = 100; // + entry
    static constexpr int IconMenuTag = 200;
    static constexpr int PlateTag = 210; // + entry, in the icon menu
    static constexpr int IconTag = 300;  // + entry
    static constexpr int LongBarMenuTag = 500;
    static constexpr int DataResetTag = 501;
    static constexpr int DataResetCaptionTag = 503;
    static constexpr int AdBandTag = 1000;
    static constexpr int VolumeLevelTag = 320; // + entry: the level shown on a volume's plate
    // Bands of "option_icon_name.png": one per entry up to the bonus entry, the bonus entry's locked
    // name, then the language's.
    static constexpr int NameBandCount = 11;
    static constexpr int LockedBonusBand = 9;
    static constexpr int LanguageBand = 10;
    // The reader's entries take their names from a picture of their own, one band each.
    static constexpr int FirstReaderEntry = TextSpeedEntry;
    static constexpr int ReaderNameBandCount = 2;
    // The data reset bar's height on the screen; the grid stays above it.
    static constexpr float DataResetY = 0.26f;
    // The bar that opens the accessibility page, between the grid and the data reset bar.
    static constexpr int AccessibilityMenuTag = 510;
    static constexpr int AccessibilityTag = 511;
    static constexpr int AccessibilityCaptionTag = 513;
    static constexpr float AccessibilityY = 0.345f;

    // A scene holding one options layer; null when the layer cannot be built.
    static engine::Scene* createScene();
    static OptionScene* create();

    // The nine entries (sender tag - 210).
    void callbackIconMenu(engine::Node* sender);
    // The data reset bar: asks the host to confirm.
    void callbackLongBarMenu(engine::Node* sender);
    // The host's confirmation: every saved default back, both reminders cancelled, a fresh options screen.
    void dataAllInit();
    // The accessibility bar: opens the accessibility page over the options.
    void callbackAccessibility(engine::Node* sender);
    // Back to where the options were opened from (the title, or the story or meditation they were
    // opened over); the back key calls it with no sender.
    void callbackTitleBack(engine::Node* sender);
    // The options opened from the story's or the meditation's menu: leaving them goes back there.
    enum class Caller { Title, Story, Meditation };
    static void openFrom(Caller caller);
    // A volume's level as its plate shows it: one filled dot a step, out of three.
    static std::string volumeLevelText(int step);

    std::string typeName() const override { return "OptionScene"; }

protected:
    OptionScene();
    ~OptionScene() override;
    bool init() override;

private:
    void readSettings();
    void createBackground();
    void createPlates();
    void createIcons();
    void createLongBar();
    void createAccessibilityBar();
    void setKeyListener();

    // The picture entry n shows for the current settings.
    std::string iconFile(int entry) const;
    void refreshIcon(int entry);
    void showVolumeLevel(int entry);
    void switchLanguage();

    engine::Store* m_Store = nullptr;

    int m_BgmStep = 3;
    int m_SoundStep = 3;
    bool m_PushInfoOff = false;
    bool m_TitleSkip = false;
    bool m_AnimeTone = false;
    bool m_GameClear = false;
    // The plates' and icons' scale: the usual one, or less where the rows close up.
    float m_GridScale = 1;
    int m_TextSpeed = 1;
    int m_AutoWait = 1;
    bool m_English = false;
    bool m_SkipUnread = false;
};
