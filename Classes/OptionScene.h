#pragma once

#include "FrontScene.h"

namespace engine {
class Store;
}

// The options: a grid of entries (music and sound volumes, notifications, title skip, four outside
// links, once the game is cleared the character picture style, and the language, last), the data
// reset confirmed by the host, and the way back to the title. Every tap writes through to the store.
class OptionScene : public FrontScene {
public:
    friend struct engine::Construct;

    static constexpr int EntryCount = 10;

    // The entries, n = 3 x row + column from the top left.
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
        // Japanese or English: the screen is built again at once in the new language.
        LanguageEntry = 9,
    };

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
    // Bands of "option_icon_name.png": one per entry before the language's, the bonus entry's locked
    // name, then the language's.
    static constexpr int NameBandCount = 11;
    static constexpr int LockedBonusBand = 9;
    static constexpr int LanguageBand = 10;

    // A scene holding one options layer; null when the layer cannot be built.
    static engine::Scene* createScene();
    static OptionScene* create();

    // The entries (sender tag - 210).
    void callbackIconMenu(engine::Node* sender);
    // The data reset bar: asks the host to confirm.
    void callbackLongBarMenu(engine::Node* sender);
    // The host's confirmation: every saved default back, both reminders cancelled, a fresh options screen.
    void dataAllInit();
    // Back to the title; the back key calls it with no sender.
    void callbackTitleBack(engine::Node* sender);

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
    void setKeyListener();

    // The picture entry n shows for the current settings.
    std::string iconFile(int entry) const;
    void refreshIcon(int entry);
    void switchLanguage();

    engine::Store* m_Store = nullptr;

    int m_BgmStep = 3;
    int m_SoundStep = 3;
    bool m_PushInfoOff = false;
    bool m_TitleSkip = false;
    bool m_AnimeTone = false;
    bool m_GameClear = false;
    bool m_English = false;
};
