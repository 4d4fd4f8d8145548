#pragma once

#include <string>

// The run-time values every scene shares, and the operations on saved state that several scenes
// use: the first run, volumes and title music, the calendar day and the time spent away.
// Created on first use and never destroyed.
class DataManager {
public:
    static DataManager* sharedDataManager();

    // Writes the first-run defaults when "FirstPlay" is not set, applies the volumes and resets
    // the run-time fields.
    void firstPlayProcess();
    // Rewrites every first-run default (keys outside that list keep their values), resets the
    // run-time fields and cancels both reminders.
    void resetAllData();

    // Music and effects volumes from the saved steps.
    void setVolume();
    static float volumeForStep(int step);
    // The title music, unless some music is already playing.
    void playBGM();
    // Stops the music, then every sound effect.
    void stopBGM();
    void pauseBGM();
    void resumeBGM();

    // Reader settings of the options: how fast story and dialogue text appears, and how long a
    // complete page waits before auto-advance turns it. Saved as steps in "TextSpeed" and
    // "AutoAdvanceWait"; a step outside its range is read (and logged) as the normal one.
    enum TextSpeed : int { TextSlow, TextNormal, TextFast, TextInstant, TextSpeedCount };
    enum AutoWait : int { AutoShort, AutoNormal, AutoLong, AutoWaitCount };
    static int textSpeedStep();
    static int autoWaitStep();
    // Seconds between two typed characters; 0 shows a whole page at once.
    static float textSecondsPerCharacter(int speedStep);
    // The pause before a complete page of `characters` characters turns by itself.
    static float autoAdvanceSeconds(int waitStep, int characters);

    // The clock as the saved times ("SaveTime") hold it: whole seconds, held at INT_MAX after 2038.
    static int savedTimeNow();
    // Seconds from a saved time to now, never negative, at most INT_MAX, for any saved value and clock.
    static int secondsAwaySince(int saveTime);
    // Today as yyyymmdd.
    int getDay() const;
    // Reopens the daily bonuses on a new day, until 30 feather pens have been given as bonuses.
    void updateSaveDay();
    // Going away: records the moment once, saves the thought field, writes both predictions afresh
    // (or "no prediction") and, unless reminders are off, schedules the reminder.
    void processBackground();
    // Coming back: measures the time away once and hands it to the meditation scene.
    void passageTimeAdd();

    // Run-time fields, in this order; not persisted.
    bool m_ReplayMode = false;
    bool m_LargeBanner = false;
    bool m_InSelectScene = false;
    bool m_StopEffectsFlag = false;
    int m_CurrentChapter = 0;
    int m_ReplayPage = 0;
    int m_BookPage = 0;
    int m_PassageTime = 0;
    float m_SizeCorrection = 1.0f;
    float m_BgCorrection = 1.0f;
    float m_AdHeightCorrection = 1.0f;
    float m_SelectScroll = 0.0f;
    float m_BgmVolume = 0.85f;
    float m_SeVolume = 0.85f;
    // A writer's start at a story page (the desktop's --page): the next story scene opens there and
    // saves nothing until a page is turned. -1 when none; used once.
    int m_StartPage = -1;
    // A replay from the chapter select that reads the answer not given: the branch the saved answer
    // passed over. Set by the select at every replay; read only in replay mode.
    bool m_ReplayOtherAnswer = false;
    // Where the options go back to: 0 the title, 1 the story, 2 the meditation (OptionScene::Caller).
    int m_OptionsCaller = 0;

    // A saved count ("FeatherNum", "PresentFeather") as the game may use it: a value outside the
    // count's range (a damaged save; a float key reads as its truncation, an infinity as the int's
    // end) is logged with its key and written back clamped.
    static int savedCount(const char* key);
    // Adds to a saved count, held within its range, and flushes.
    static void addToCount(const char* key, int delta);
    // Counts never go below 0 nor past four digits: far more than play gives, and what the feather
    // count's label still fits in.
    static constexpr int MaxCount = 9999;

    // Saved keys with a number: the stem followed by the decimal number ("SatiType" and 3 give "SatiType3").
    static std::string numberedKey(const char* stem, int number);
    // The story's pictures by number: a background, and a character (chara + 10 x face) in the
    // chosen style (the illustration, or the rough sketch).
    static std::string backgroundPicture(long long number);
    static std::string characterPicture(long long number, bool animeTone);

    // Chapters 0 (the prologue) to 11.
    static constexpr int LastChapter = 11;
    static constexpr int SatiSlotCount = 17;
    static constexpr int SatiBookCount = 20;
    // "SamadhiMaxTime" and "MaraAppearTime" when the departure has nothing to predict (Mara on screen,
    // a dialogue open, a clear under way, no thought field): the return then simulates no gauge gain
    // and no arrival. Any negative saved value reads the same way.
    static constexpr int NoPrediction = -1;
    // Local notification ids.
    static constexpr int MaraNotificationId = 1;
    static constexpr int SamadhiNotificationId = 2;

private:
    DataManager() = default;
    void writeFirstRunDefaults();
    // Keys added after the first release: a save from before them gets their defaults once.
    void writeMissingDefaults();
    // Every saved count brought inside its range, at start-up.
    static void repairSavedCounts();
    // "StoryChapter", repaired (logged, written back) when a damaged save holds no chapter.
    int repairedStoryChapter();
};
