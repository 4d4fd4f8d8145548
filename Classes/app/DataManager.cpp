#include "app/DataManager.h"

#include "app/Accessibility.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "app/ReadPages.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Store.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

engine::Store& store() {
    return engine::Store::shared();
}

void post(const char* name) {
    engine::NotificationCenter::instance().postNotification(name);
}

int nowSeconds() {
    return DataManager::savedTimeNow();
}

// The saved counts: pens owned, and pens given as daily bonuses.
constexpr const char* SavedCountKeys[] = {"FeatherNum", "PresentFeather"};

} // namespace

DataManager* DataManager::sharedDataManager() {
    static DataManager* instance = new DataManager;
    return instance;
}

std::string DataManager::numberedKey(const char* stem, int number) {
    return stem + std::to_string(number);
}

std::string DataManager::backgroundPicture(long long number) {
    return "bg_" + std::to_string(number) + ".jpg";
}

std::string DataManager::characterPicture(long long number, bool animeTone) {
    return "character_" + std::to_string(number) + (animeTone ? ".png" : "_rough.png");
}

// --- First run ------------------------------------------------------------------------------

void DataManager::writeFirstRunDefaults() {
    engine::Store& s = store();
    // First, so that a first flush that fails already tells the player in their language.
    s.setInt(Language::StoreKey, static_cast<int>(Language::systemDefault()));
    UiText::applyStoreNotices();
    s.setBool("FirstPlay", true);
    for (const char* key : {"MaraBornFlag", "MeisoStart", "ChoiceFlag", "Tutorial1", "Tutorial2",
                            "MaraAppearFlag", "GameFlag", "IsSaveFlag", "MeisoTalkFlag"}) {
        s.setBool(key, false);
    }
    for (const char* key : {"StoryChapter", "StoryPage", "PresentFeather"}) {
        s.setInt(key, 0);
    }
    s.setInt("SaveTime", nowSeconds());
    s.setFloat("SamadhiGuage", 0.0f);
    s.setFloat("TotalMaraPower", 0.0f);
    for (int n = 0; n < SatiSlotCount; ++n) {
        s.setBool(numberedKey("SatiSpawnFlag", n), false);
        s.setInt(numberedKey("SatiType", n), 0);
        s.setInt(numberedKey("SatiLife", n), 0);
        s.setInt(numberedKey("SatiLabel", n), 0);
    }
    for (int n = 0; n < SatiBookCount; ++n) {
        s.setBool(numberedKey("SatiOpenFlag", n), false);
    }
    for (const char* key :
         {"FirstChoice", "FirstMeiso", "FirstMara", "AnimeToneFlag", "OpenLogin", "PostedShare", "OpenReview",
          "GameClear", "TitleSkipFlag", "PushInfoFlag", "OmakeFlag", "Torisetu1", "Torisetu2"}) {
        s.setBool(key, false);
    }
    for (const char* key : {"KyouLv", "RonLv", "RituLv"}) {
        s.setInt(key, 1);
    }
    s.setInt("FeatherNum", 0);
    s.setInt("BgmVolume", 3);
    s.setInt("SoundVolume", 3);
    s.setInt("TextSpeed", TextNormal);
    s.setInt("AutoAdvanceWait", AutoNormal);
    // The reader's skip stops at unread pages unless the player asks otherwise.
    s.setBool("SkipUnread", false);
    s.flush();
}

void DataManager::writeMissingDefaults() {
    engine::Store& s = store();
    bool written = false;
    for (const auto& [key, value] :
         {std::pair{"TextSpeed", int{TextNormal}}, {"AutoAdvanceWait", int{AutoNormal}}}) {
        if (!s.typeOf(key)) {
            s.setInt(key, value);
            written = true;
        }
    }
    written = Accessibility::writeMissingDefaults() || written;
    if (written) {
        s.flush();
    }
}

// --- Reader settings ------------------------------------------------------------------------

namespace {

int savedStep(const char* key, int count, int normal) {
    // Never written (a store the first run has not seen yet) reads as normal, not as step 0.
    if (!store().typeOf(key)) {
        return normal;
    }
    const int step = store().getInt(key);
    if (step < 0 || step >= count) {
        engine::logWarning("saved \"%s\" %d is outside 0 to %d; it is read as %d", key, step, count - 1,
                           normal);
        return normal;
    }
    return step;
}

} // namespace

int DataManager::textSpeedStep() {
    return savedStep("TextSpeed", TextSpeedCount, TextNormal);
}

int DataManager::autoWaitStep() {
    return savedStep("AutoAdvanceWait", AutoWaitCount, AutoNormal);
}

float DataManager::textSecondsPerCharacter(int speedStep) {
    switch (speedStep) {
    case TextSlow:
        return 0.1f;
    case TextFast:
        return 0.03f;
    case TextInstant:
        return 0.0f;
    default:
        return 0.06f;
    }
}

float DataManager::autoAdvanceSeconds(int waitStep, int characters) {
    // A moment to look at the page, then a time per character that reading takes.
    struct Wait {
        float look, perCharacter;
    };
    const Wait wait = waitStep == AutoShort  ? Wait{0.5f, 0.04f}
                      : waitStep == AutoLong ? Wait{2.0f, 0.12f}
                                             : Wait{1.0f, 0.08f};
    return wait.look + wait.perCharacter * static_cast<float>(std::max(0, characters));
}

void DataManager::firstPlayProcess() {
    if (!store().getBool("FirstPlay")) {
        engine::logInfo("＊＊＊初回起動読み込み＊＊＊");
        writeFirstRunDefaults();
    }
    writeMissingDefaults();
    setVolume();
    Language::apply();

    m_ReplayMode = false;
    m_ReplayOtherAnswer = false;
    m_OptionsCaller = 0;
    m_InSelectScene = false;
    m_StopEffectsFlag = false;
    m_CurrentChapter = repairedStoryChapter();
    repairSavedCounts();
    m_ReplayPage = 0;
    m_PassageTime = 0;
    m_SelectScroll = 0;

    if (engine::Director::instance().targetPlatform() == engine::Platform::IPad) {
        m_LargeBanner = true;
        engine::logInfo("バナー広告大使用");
    } else {
        m_LargeBanner = false;
        engine::logInfo("通常バナー広告使用");
    }
}

int DataManager::repairedStoryChapter() {
    engine::Store& s = store();
    const int saved = s.getInt("StoryChapter");
    if (saved >= 0 && saved <= LastChapter) {
        return saved;
    }
    // A damaged save would open an empty chapter and return to the title for ever: go on from the
    // nearest chapter there is, at its start.
    const int chapter = saved < 0 ? 0 : LastChapter;
    engine::logWarning(
        "saved \"StoryChapter\" %d is not a chapter (0 to %d); going on from chapter %d, page 0", saved,
        LastChapter, chapter);
    s.setInt("StoryChapter", chapter);
    s.setInt("StoryPage", 0);
    s.flush();
    return chapter;
}

int DataManager::savedCount(const char* key) {
    engine::Store& s = store();
    const int saved = s.getInt(key);
    const int count = std::clamp(saved, 0, MaxCount);
    const auto type = s.typeOf(key);
    if (count != saved || (type && *type != engine::Store::Entry::Type::Int)) {
        engine::logWarning("saved \"%s\" %s is not a count from 0 to %d; using %d", key,
                           s.describe(key).c_str(), MaxCount, count);
        s.setInt(key, count);
        s.flush();
    }
    return count;
}

void DataManager::addToCount(const char* key, int delta) {
    const int64_t sum = static_cast<int64_t>(savedCount(key)) + delta;
    store().setInt(key, static_cast<int>(std::clamp<int64_t>(sum, 0, MaxCount)));
    store().flush();
}

void DataManager::repairSavedCounts() {
    for (const char* key : SavedCountKeys) {
        savedCount(key);
    }
}

void DataManager::resetAllData() {
    store().setBool("FirstPlay", false);
    store().flush();
    ReadPages::clear(store());
    firstPlayProcess();
    NativeLauncher::stopLocalNotification(MaraNotificationId);
    NativeLauncher::stopLocalNotification(SamadhiNotificationId);
}

// --- Music ----------------------------------------------------------------------------------

float DataManager::volumeForStep(int step) {
    switch (step) {
    case 0:
        return 0.0f;
    case 1:
        return 0.1f;
    case 2:
        return 0.4f;
    default:
        return 0.85f;
    }
}

void DataManager::setVolume() {
    const int bgmStep = store().getInt("BgmVolume");
    const int seStep = store().getInt("SoundVolume");
    m_BgmVolume = volumeForStep(bgmStep);
    m_SeVolume = volumeForStep(seStep);
    engine::logInfo("BGM音量:%d %f", bgmStep, m_BgmVolume);
    engine::logInfo("SE音量:%d %f", seStep, m_SeVolume);
    engine::Audio& audio = engine::Audio::shared();
    audio.setMusicVolume(m_BgmVolume);
    audio.setEffectsVolume(m_SeVolume);
}

void DataManager::playBGM() {
    engine::Audio& audio = engine::Audio::shared();
    if (m_StopEffectsFlag) {
        m_StopEffectsFlag = false;
        audio.stopAllEffects();
    }
    if (audio.isMusicPlaying()) {
        return;
    }
    setVolume();
    audio.playMusic("bgm_title.mp3", engine::Loop::Forever);
}

void DataManager::stopBGM() {
    engine::Audio& audio = engine::Audio::shared();
    audio.stopMusic();
    audio.stopAllEffects();
}

void DataManager::pauseBGM() {
    engine::Audio::shared().pauseMusic();
}
void DataManager::resumeBGM() {
    engine::Audio::shared().resumeMusic();
}

// --- Calendar day and time away -------------------------------------------------------------

int DataManager::savedTimeNow() {
    // The saved times are ints: from 2038 on the clock no longer fits, and the moment is held at the
    // last one an int can name instead of wrapping to a time before 1970.
    return static_cast<int>(std::clamp<int64_t>(engine::Clock::now(), INT_MIN, INT_MAX));
}

int DataManager::secondsAwaySince(int saveTime) {
    // In 64 bits, held at the ends: any saved int and any clock. A clock set back gives 0; more
    // than an int of seconds (68 years) is held there.
    const int64_t now = engine::Clock::now();
    int64_t away = 0;
    if (__builtin_sub_overflow(now, static_cast<int64_t>(saveTime), &away)) {
        away = now < 0 ? 0 : INT64_MAX;
    }
    return static_cast<int>(std::clamp<int64_t>(away, 0, INT_MAX));
}

int DataManager::getDay() const {
    return engine::Clock::today().yyyymmdd();
}

void DataManager::updateSaveDay() {
    engine::Store& s = store();
    const int today = getDay();
    int saveDay = s.getInt("SaveDay");
    if (saveDay > today) {
        // Written under a clock that ran ahead: kept, it would hold the bonuses taken until that day
        // came round (for ever after a jump to the calendar's end). Taken as today, a wrong clock
        // costs at most the day it was corrected on.
        engine::logWarning("saved \"SaveDay\" %d is later than today %d (a clock set ahead); taken as today",
                           saveDay, today);
        saveDay = today;
        s.setInt("SaveDay", today);
    }
    const int presents = savedCount("PresentFeather");
    if (saveDay < today && presents <= 29) {
        engine::logInfo("前回ログイン日:%d", saveDay);
        engine::logInfo("現在の日付:%d", today);
        engine::logInfo("現在の羽根ペン獲得枚数：%d", presents);
        s.setBool("OpenLogin", false);
        s.setBool("PostedShare", false);
        s.setInt("SaveDay", today);
    }
    s.flush();
}

void DataManager::processBackground() {
    engine::Store& s = store();
    if (s.getBool("IsSaveFlag")) {
        return;
    }
    engine::logInfo("バックグラウンド移行処理 実行");
    s.setBool("IsSaveFlag", true);
    s.flush();
    if (!s.getBool("Tutorial1") || !s.getBool("MeisoStart")) {
        return;
    }
    m_PassageTime = 0;
    // "SaveDay" is the daily reset's alone: written here, going away after midnight would mark the
    // new day as seen and its bonuses would never reopen.
    s.setInt("SaveTime", nowSeconds());
    s.flush();
    post(Notification::SaveSatiStatus);

    // Both predictions are made afresh at every departure, reminders or not: the return reads them
    // to bound its simulation. Written as "no prediction" first, so that a field that cannot answer
    // (none, Mara on screen, a dialogue open, a clear under way) leaves nothing from an earlier departure.
    s.setInt("MaraAppearTime", NoPrediction);
    s.setInt("SamadhiMaxTime", NoPrediction);
    s.flush();
    const bool born = s.getBool("MaraBornFlag");
    if (!s.getBool("MaraAppearFlag") && !s.getBool("MeisoTalkFlag")) {
        if (born) {
            post(Notification::CalcuMaraAppearTime);
        }
        post(Notification::CalcuSamadhiMaxTime);
    }
    if (s.getBool("PushInfoFlag")) {
        return;
    }
    const int maraSeconds = s.getInt("MaraAppearTime");
    const int samadhiSeconds = s.getInt("SamadhiMaxTime");
    const bool maraPredicted = born && maraSeconds >= 0;
    if (samadhiSeconds < 0 && !maraPredicted) {
        return;
    }
    if (samadhiSeconds >= 0 && (!maraPredicted || samadhiSeconds < maraSeconds)) {
        NativeLauncher::LocalNotification(UiText::current().samadhiReminder, samadhiSeconds,
                                          SamadhiNotificationId);
        engine::logInfo("サマーディの通知を%d秒後に予約", samadhiSeconds);
    } else {
        NativeLauncher::LocalNotification(UiText::current().maraReminder, maraSeconds, MaraNotificationId);
        engine::logInfo("執着の通知を%d秒後に予約", maraSeconds);
    }
}

void DataManager::passageTimeAdd() {
    engine::Store& s = store();
    if (!s.getBool("IsSaveFlag")) {
        return;
    }
    engine::logInfo("経過時間加算処理 実行");
    s.setBool("IsSaveFlag", false);
    s.flush();
    if (!s.getBool("Tutorial1") || s.getBool("MeisoTalkFlag") || !s.getBool("MeisoStart")) {
        return;
    }
    m_PassageTime = secondsAwaySince(s.getInt("SaveTime"));
    engine::logInfo("差分の時間:%d秒", m_PassageTime);
    post(Notification::ProcessPassageTime);
    NativeLauncher::stopLocalNotification(MaraNotificationId);
    NativeLauncher::stopLocalNotification(SamadhiNotificationId);
}
