#pragma once

#include "engine/Scene.h"
#include "engine/Types.h"

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>

namespace engine {
class Node;
class Sprite;
class SpriteBatchNode;
struct Touch;
} // namespace engine

// The thought field of the meditation: thoughts appear at 17 fixed slots around the seated
// figure, age and drop in rank, are dissolved by touch, turn into Mara's thoughts once Mara is
// born, and a ring beats out of the figure. The field counts time in frames (the engine's fixed
// 50 a second), so the live field and the simulation of time away agree.
//
// The meditation scene adds it at (0, 0) with tag and z-order 200 and talks to it only through
// the public members below; the field posts the gauge and Mara notifications the scene observes.
class SatiLayer : public engine::Layer {
public:
    friend struct engine::Construct;

    static constexpr int SlotCount = 17;
    static constexpr int TypeCount = 5; // 0-3 ranks, 4 Mara's thought
    static constexpr int MaraType = 4;
    static constexpr int WordCount = 4;
    static constexpr int PictureCount = 9;
    static constexpr int FramesPerSecond = 50;

    // Children of the layer by tag (z-order equals the tag).
    static constexpr int RingTagFirst = 2; // rings 2-21, at most 20 alive
    static constexpr int RingTagLast = 21;
    static constexpr int PlayerTag = 100;
    static constexpr int PictureBatchTag = 200; // + picture number 0-8
    static constexpr int SatiTag = 250;         // + slot
    static constexpr int WordBatchTag = 400;
    static constexpr int WordTag = 450;   // + slot, a child of the thought
    static constexpr int VanishTag = 500; // + slot
    static constexpr int TutorialIconTag = 600;

    // Answer of getMaraAppearTime when Mara cannot come (no power gain possible). Greater than any
    // finite prediction, which is at most MaxPredictedSeconds, so "gauge first" always wins against it.
    static constexpr int MaraNeverSeconds = INT_MAX;
    static constexpr int MaxPredictedSeconds = INT_MAX - 1;
    // Below 100 before a spawn event, plus at most 17 Mara's thoughts x 8 at a rate of 1.
    static constexpr float MaxMaraPower = 236.0f;
    // Ages only grow; this bound keeps the additions from overflowing.
    static constexpr int MaxSatiLife = 1000000000;

    // Null when the field's pictures cannot be loaded.
    static SatiLayer* create();

    // Re-reads the three icon levels (after a level-up).
    void setIconLv();
    // The video reward: 5 to 8 thoughts at once.
    void setMaxSpawnSati();
    // kind 0 the tap hint, 1 the swipe hint; hiding removes whichever hint is shown.
    void createTutorialIcon(int kind, bool show);
    // Uniform in [min, max) from the field's own engine.
    float generateRandom(float min, float max);
    std::mt19937 getEngine() const { return m_Engine; }
    void setEngine(const std::mt19937& engine) { m_Engine = engine; }

    int getSatiNum() const { return m_SatiNum; }
    // Thoughts dissolved since play was last paused.
    int getDeleteSatiNum() const { return m_DeleteSatiNum; }
    // Pauses (true) or resumes play; a pause restarts the dissolve count.
    void setTalkFlag(bool flag);
    // Dissolves what is visible and stops the field for good: a cleared field takes no thought again,
    // simulates no time away and saves itself empty.
    void setClear();
    bool isCleared() const { return m_Cleared; }
    // Mara is born and arrives at once.
    void setSummonMara();

    // Writes every slot and Mara's power to the store.
    void setSaveSatiStatus();
    // Writes every slot as free (the field a new chapter starts from).
    static void saveEmptyStatus();
    // Simulates DataManager's m_PassageTime seconds away in one step, as that many seconds of play
    // would go from the field's beat and spawn-event cycle (which it moves on, so that many short trips
    // add up to one long one); up to Mara's arrival where she is due; nothing at all when the departure
    // predicted nothing. The field as it was before the thoughts of the absence are placed is kept for
    // the replays of the gauge and of Mara's power.
    void setPassageTime();
    // Seconds until the gauge reaches `clear` from `gauge`; with apply, writes the gauge gained while
    // away to "SamadhiGuage" instead (never above 0.999 x clear, never below `gauge`), replayed on the
    // field as the player left it, at the ring pace they left with, and with no gain at all when the
    // departure had nothing to predict.
    int getSamadhiMaxTime(bool apply, float gauge, float clear);
    // Seconds until Mara arrives, or MaraNeverSeconds; with apply, sets the power play reaches while
    // away (she arrives when her predicted time has come).
    int getMaraAppearTime(bool apply);

    // --- Rules, as plain functions of numbers ---------------------------------------------------
    // Levels outside 1-10 are clamped.
    static int clampLevel(int level);
    // Frames per ring beat for the 経 level (a beat comes when the frame count exceeds it).
    static float spawnFrameForLevel(int kyouLevel);
    // Percent chances of ranks 1, 2, 3 for the 論 level.
    struct RankRates {
        float rank1 = 0;
        float rank2 = 0;
        float rank3 = 0;
    };
    static RankRates rankRatesForLevel(int ronLevel);
    // Mara's power gain per Mara's thought and spawn event for the 律 level (Mara born).
    static float maraPowerRateForLevel(int rituLevel);
    // The type of a new thought for a draw n in 0-99.
    static int typeForDraw(int n, const RankRates& rates);
    // The engine output x mapped to [min, max) in single precision.
    static float randomFromOutput(uint32_t x, float min, float max);
    // A count of 1 to `most` from a draw in [0, 1): (int)(draw x most + 1), kept below most + 1 where
    // the single-precision sum of the top draws rounds up to it.
    static int countForDraw(float draw, int most);
    // Seconds away as frames; never overflows.
    static int64_t framesAway(int64_t seconds) { return seconds * FramesPerSecond; }
    // The age above which a thought drops a rank.
    static int ageLimit(float lifeTime);

    // What the predictions read of the field.
    struct Snapshot {
        std::array<bool, SlotCount> occupied{};
        std::array<int, SlotCount> type{};
        std::array<int, SlotCount> life{};
        std::array<int, SlotCount> nextType{};
        float spawnFrame = 120;
        int spawnInterval = 8;
        float lifeTime = 3600;
        float maraPowerRate = 0;
        float totalMaraPower = 0;
        // Where play stands in its beat and spawn-event cycle (m_FrameCount, m_RingCount).
        int frameCount = 0;
        int ringCount = 0;
    };
    // Play's pace from a field's cycle: a ring beat when the frame count passes f_SpawnFrame, so every
    // beatFrames frames, the first after firstBeatFrames; a spawn event at the beat that takes the
    // ring count past m_SpawnInterval, so every beatsPerEvent beats, the first at beat
    // firstEventBeat. Frames count from now; beats and events from 1.
    struct Pace {
        int64_t beatFrames = 121;
        int64_t firstBeatFrames = 121;
        int64_t beatsPerEvent = 9;
        int64_t firstEventBeat = 9;
        int64_t beatFrame(int64_t beat) const { return firstBeatFrames + (beat - 1) * beatFrames; }
        int64_t eventFrame(int64_t event) const {
            return beatFrame(firstEventBeat + (event - 1) * beatsPerEvent);
        }
        int64_t beatsWithin(int64_t frames) const;
        int64_t eventsWithin(int64_t frames) const;
    };
    static Pace paceOf(const Snapshot& field);
    struct MaraForecast {
        bool never = false;      // no power can be gained: Mara never comes
        int64_t passes = 0;      // spawn events that added power before her arrival
        float gain = 0;          // power those events added
        int seconds = 0;         // to the spawn event of her arrival, rounded up; MaraNeverSeconds when never
        int64_t damageTimes = 0; // spawn events that fit into the frames away
        int64_t arrivalFrames = -1; // frames to the spawn event of her arrival, -1 when never
        // With apply: the power play reaches by the end of the absence (she arrives at the first spawn
        // event that finds it at 100 or more), and whether that event falls within the absence.
        float reached = 0;
        bool arrives = false;
    };
    // The spawn events of play replayed at play's pace from the field's cycle, each adding what
    // spawnControllMara would; framesAway bounds what `reached` counts only when apply is set.
    static MaraForecast forecastMara(const Snapshot& field, int64_t framesAway, bool apply);
    struct SamadhiForecast {
        int64_t beats = 0; // i
        double gain = 0;   // s
        int seconds = 0;   // clamped
        bool stoppedAtLimit = false;
    };
    // The ring beats of play at play's pace from the field's cycle; beatLimit bounds them only when
    // apply is set (0 adds nothing).
    static SamadhiForecast forecastSamadhi(const Snapshot& field, float gauge, float clear, int64_t beatLimit,
                                           bool apply);
    Snapshot snapshot() const;

    // --- Read access for the scene's tests and tools ----------------------------------------------
    bool isSlotOccupied(int slot) const;
    int slotType(int slot) const { return m_SatiType[slot]; }
    int slotLife(int slot) const { return m_SatiLife[slot]; }
    int slotWord(int slot) const { return m_SatiLabel[slot]; }
    float totalMaraPower() const { return f_TotalMaraPower; }
    float spawnFrame() const { return f_SpawnFrame; }
    bool isMaraPresent() const { return m_MaraAppearFlag; }
    bool isMaraBorn() const { return m_MaraBornFlag; }
    // The slot position in the layer's coordinates (after the background correction).
    engine::Vec2 slotPosition(int slot) const;
    // The scale of thoughts, their effects and the tutorial hints: the size correction, but on screens
    // taller than 9:16 never wider, in proportion to the visible width, than on a 9:16 screen
    // (GameLayout's rule, which the scene's controls follow too). The figure and the rings keep the size
    // correction, as the scene's figure does.
    float thoughtScale() const { return m_ThoughtScale; }
    // Tag of the touchable thought under the point (layer coordinates), or 0.
    int checkTouchSprite(engine::Vec2 point) const;

    void update(float dt) override;
    std::string typeName() const override { return "SatiLayer"; }

protected:
    SatiLayer();
    bool init() override;

private:
    // Start-up.
    void initVariable();
    bool loadSatiData();
    void loadIconLv();
    void createPlayer();
    void setListener();
    // On screens taller than 9:16 the field is its 9:16 layout shrunk to the thought scale about the
    // top bar's line: thoughts keep their distances to the bar, the buttons, the edges and each other
    // in proportion, and rise with the taller figure. Heights in percent of the visible height.
    bool isTallShape() const;
    float tallHeightPercent(float percent) const;
    // Spawning and ageing.
    void spawnRing();
    // False when the chapter-1 tutorial holds the field (the frame then ends without ageing).
    bool spawnEvent();
    void spawnControllSati();
    void spawnSati(int slot, int type, int word);
    void stickSatiWord(int slot, int type, int word);
    void startIdleMotion(engine::Sprite* thought, int type);
    void addSatiLife();
    void dropRank(int slot, int64_t ranks);
    int drawType();
    void refillTypeQueue();
    engine::Sprite* thoughtAt(int slot) const;
    bool isGroupFull(int first, int end) const;
    // Touching.
    void deleteSati(int tag);
    void addVanishEffect(int slot, const char* plist);
    // Mara.
    void spawnControllMara();
    void appearMara();
    void exitMara();
    // Saved thoughts.
    void loadSatiStatus();
    // Moves the beat and spawn-event cycle on by `frames`, as that many frames of play would.
    void advanceCycle(int64_t frames);
    // The field the replays of the time away read: as left, while a return is being simulated.
    Snapshot replayedField() const { return m_LeftField ? *m_LeftField : snapshot(); }

    // Fields in the order of the field table.
    bool m_TalkFlag = false;
    bool m_MaraBornFlag = false;
    bool m_MaraAppearFlag = false;
    bool m_TapTutorialDone = false;
    bool m_SwipeTutorialShown = false;
    bool m_Tutorial1Flag = false;
    bool m_Cleared = false;
    int m_FrameCount = 0;
    int m_RingCount = 0;
    int m_DeleteSatiNum = 0;
    int m_MaraSatiDeleteNum = 0;
    int m_SatiNum = 0;
    int m_Chapter = 0;
    int m_SpawnCount = 0;
    int m_LifeCursor = 0;
    float f_TotalMaraPower = 0;
    float f_FadeDelay = 0.7f;
    float f_SpawnFrame = 120;
    float f_Rank1Rate = 50;
    float f_Rank2Rate = 0;
    float f_Rank3Rate = 0;
    float f_MaraPowerRate = 0;
    float f_LifeTime = 3600;
    int m_SpawnInterval = 8;
    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    float m_ThoughtScale = 1;
    std::array<int, SlotCount> m_SatiType{};
    std::array<int, SlotCount> m_SatiLife{};
    std::array<int, SlotCount> m_SatiLabel{};
    std::array<int, SlotCount> m_NextType{};
    std::array<engine::Vec2, SlotCount> m_SpawnPos{};
    std::array<engine::SpriteBatchNode*, PictureCount> m_SatiBatch{};
    engine::SpriteBatchNode* m_WordBatch = nullptr;
    std::mt19937 m_Engine;
    std::optional<Snapshot> m_LeftField;
};
