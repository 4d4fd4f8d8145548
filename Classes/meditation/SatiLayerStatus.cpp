// Saved thoughts and time away: saving and restoring the slots, the one-step simulation of the
// seconds spent away, and the predictions of the full gauge and of Mara's arrival.
#include "app/DataManager.h"
#include "engine/Log.h"
#include "engine/Store.h"
#include "meditation/SatiLayer.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;

namespace {

// Reads an int key and keeps it within [low, high]; a damaged or hand-edited save is reported.
int readClamped(const Store& store, const std::string& key, int low, int high) {
    const int value = store.getInt(key);
    const int clamped = std::clamp(value, low, high);
    if (clamped != value) {
        logWarning("SatiLayer: saved %s %d out of range, using %d", key.c_str(), value, clamped);
    }
    return clamped;
}

int clampSeconds(double seconds) {
    if (!(seconds < static_cast<double>(SatiLayer::MaxPredictedSeconds))) {
        return SatiLayer::MaxPredictedSeconds;
    }
    return seconds < 0 ? 0 : static_cast<int>(seconds);
}

// Beyond this many beats (a gauge of 20000 to fill) the rest of the prediction is summed in one step.
constexpr int64_t ExactBeats = 4000000;
// Far beyond the longest arrival the levels allow (about 1300 spawn events); reaching it means no progress.
constexpr int64_t MaxMaraPasses = 10000000;

} // namespace

// --- Saving and restoring -------------------------------------------------------------------

void SatiLayer::setSaveSatiStatus() {
    Store& store = Store::shared();
    for (int n = 0; n < SlotCount; ++n) {
        const bool occupied = !m_Cleared && isSlotOccupied(n);
        store.setBool(DataManager::numberedKey("SatiSpawnFlag", n), occupied);
        store.setInt(DataManager::numberedKey("SatiType", n), occupied ? m_SatiType[n] : 0);
        store.setInt(DataManager::numberedKey("SatiLife", n), occupied ? m_SatiLife[n] : 0);
        store.setInt(DataManager::numberedKey("SatiLabel", n), occupied ? m_SatiLabel[n] : 0);
    }
    store.setFloat("TotalMaraPower", f_TotalMaraPower);
    store.flush();
    logInfo("サティのステータス保存完了");
}

void SatiLayer::saveEmptyStatus() {
    Store& store = Store::shared();
    for (int n = 0; n < SlotCount; ++n) {
        store.setBool(DataManager::numberedKey("SatiSpawnFlag", n), false);
        store.setInt(DataManager::numberedKey("SatiType", n), 0);
        store.setInt(DataManager::numberedKey("SatiLife", n), 0);
        store.setInt(DataManager::numberedKey("SatiLabel", n), 0);
    }
    store.flush();
}

void SatiLayer::loadSatiStatus() {
    const Store& store = Store::shared();
    for (int n = 0; n < SlotCount; ++n) {
        if (!store.getBool(DataManager::numberedKey("SatiSpawnFlag", n))) {
            continue;
        }
        const int type = readClamped(store, DataManager::numberedKey("SatiType", n), 0, MaraType);
        const int word = readClamped(store, DataManager::numberedKey("SatiLabel", n), 0, WordCount - 1);
        spawnSati(n, type, word);
    }
    for (int n = 0; n < SlotCount; ++n) {
        m_SatiLife[n] = readClamped(store, DataManager::numberedKey("SatiLife", n), 0, MaxSatiLife);
    }
}

// --- Time away ------------------------------------------------------------------------------

SatiLayer::Snapshot SatiLayer::snapshot() const {
    Snapshot field;
    for (int n = 0; n < SlotCount; ++n) {
        field.occupied[n] = isSlotOccupied(n);
        field.type[n] = m_SatiType[n];
        field.life[n] = m_SatiLife[n];
    }
    field.nextType = m_NextType;
    field.spawnFrame = f_SpawnFrame;
    field.spawnInterval = m_SpawnInterval;
    field.lifeTime = f_LifeTime;
    field.maraPowerRate = f_MaraPowerRate;
    field.totalMaraPower = f_TotalMaraPower;
    field.frameCount = m_FrameCount;
    field.ringCount = m_RingCount;
    return field;
}

SatiLayer::Pace SatiLayer::paceOf(const Snapshot& field) {
    Pace pace;
    // The frame count is an int compared with the float: a beat at the first count above it.
    const float spawnFrame =
        std::isfinite(field.spawnFrame) ? std::clamp(field.spawnFrame, 0.0f, 1.0e9f) : 1.0e9f;
    pace.beatFrames = static_cast<int64_t>(std::floor(spawnFrame)) + 1;
    pace.firstBeatFrames = std::max<int64_t>(1, pace.beatFrames - field.frameCount);
    const int64_t interval = std::max(0, field.spawnInterval);
    pace.beatsPerEvent = interval + 1;
    pace.firstEventBeat = std::max<int64_t>(1, interval + 1 - field.ringCount);
    return pace;
}

int64_t SatiLayer::Pace::beatsWithin(int64_t frames) const {
    return frames < firstBeatFrames ? 0 : (frames - firstBeatFrames) / beatFrames + 1;
}

int64_t SatiLayer::Pace::eventsWithin(int64_t frames) const {
    const int64_t beats = beatsWithin(frames);
    return beats < firstEventBeat ? 0 : (beats - firstEventBeat) / beatsPerEvent + 1;
}

void SatiLayer::advanceCycle(int64_t frames) {
    const Pace pace = paceOf(snapshot());
    const int64_t beats = pace.beatsWithin(frames);
    if (beats == 0) {
        m_FrameCount += static_cast<int>(frames);
        return;
    }
    m_FrameCount = static_cast<int>(frames - pace.beatFrame(beats));
    const int64_t events = pace.eventsWithin(frames);
    if (events == 0) {
        m_RingCount += static_cast<int>(beats);
    } else {
        m_RingCount = static_cast<int>(beats - (pace.firstEventBeat + (events - 1) * pace.beatsPerEvent));
    }
}

void SatiLayer::setPassageTime() {
    logInfo("****** 経過時間処理実行 ******");
    if (m_Cleared) {
        // The clear has begun: nothing of the absence happens on its field.
        m_LeftField.reset();
        logInfo("SatiLayer: the field is cleared; the time away changes nothing");
        logInfo("****** 経過時間処理終了 ******");
        return;
    }
    const Store& store = Store::shared();
    if (store.getInt("SamadhiMaxTime") < 0) {
        // The departure predicted nothing (Mara on screen, a dialogue or box open): play was paused,
        // so the absence places, ages and gains nothing, whatever the restarted scene says of the pause.
        m_LeftField.reset();
        logInfo("SatiLayer: no prediction for this absence; the field stays as it was left");
        logInfo("****** 経過時間処理終了 ******");
        return;
    }
    const int64_t seconds = std::max(0, DataManager::sharedDataManager()->m_PassageTime);
    const int64_t frames = framesAway(seconds);
    // The replays of the gauge and of Mara's power start from the field the player left.
    m_LeftField = snapshot();
    const Pace pace = paceOf(*m_LeftField);

    // Where Mara is due within the absence, play stops there: her talk pauses the field. The thoughts
    // of the absence are placed and aged up to her arrival only.
    const bool born = store.getBool("MaraBornFlag");
    const int maraTime = store.getInt("MaraAppearTime");
    const bool due = born && maraTime >= 0 && seconds >= maraTime;
    int64_t fieldFrames = frames;
    if (due) {
        const MaraForecast forecast = forecastMara(*m_LeftField, frames, true);
        fieldFrames = forecast.arrives ? forecast.arrivalFrames : std::min(frames, framesAway(maraTime));
    }

    // The spawn event of her arrival places its thought after she came (below).
    const int64_t events = pace.eventsWithin(due ? fieldFrames - 1 : fieldFrames);
    logInfo("発生した念の数:%lld", static_cast<long long>(events));
    const int64_t spawns = std::min<int64_t>(events, SlotCount);
    // A thought placed during the absence has aged only from its spawn event on.
    std::array<int64_t, SlotCount> placedAt{};
    for (int64_t k = 0; k < spawns; ++k) {
        std::array<bool, SlotCount> before{};
        for (int slot = 0; slot < SlotCount; ++slot) {
            before[slot] = isSlotOccupied(slot);
        }
        const int times = countForDraw(generateRandom(0, 1), 1);
        for (int t = 0; t < times; ++t) {
            spawnControllSati();
        }
        for (int slot = 0; slot < SlotCount; ++slot) {
            if (!before[slot] && isSlotOccupied(slot)) {
                placedAt[slot] = pace.eventFrame(k + 1);
            }
        }
    }

    const int64_t framesPerDrop = static_cast<int>(static_cast<double>(f_LifeTime) * 1.9);
    const int64_t limit = ageLimit(f_LifeTime);
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!isSlotOccupied(slot)) {
            continue;
        }
        const int64_t aged = std::max<int64_t>(0, fieldFrames - placedAt[slot]);
        const int64_t drops = framesPerDrop > 0 ? aged / framesPerDrop : 0;
        if (drops >= 1) {
            if (m_SatiType[slot] <= 3) {
                dropRank(slot, drops);
            }
            continue;
        }
        int64_t life = m_SatiLife[slot] + aged;
        if (m_SatiType[slot] <= 3) {
            // Shorter than a drop period, but the age it had may carry it past the limit: play drops it
            // there, and its successor ages from the end of the 1 s fade (so short trips age as play).
            // Play adds 17 to a thought's age once every 19 frames (addSatiLife's round of cursor
            // values 0 to 18, one a frame).
            life = m_SatiLife[slot] + aged * 17 / 19;
            const int type = m_SatiType[slot];
            int64_t ranks = 0;
            while (life > limit && ranks <= type) {
                ranks += 1;
                life -= limit + FramesPerSecond;
            }
            if (ranks > 0) {
                dropRank(slot, ranks);
            }
            life = std::max<int64_t>(life, 0);
        }
        m_SatiLife[slot] = static_cast<int>(std::min<int64_t>(life, MaxSatiLife));
    }
    // The next beats and spawn events come when they would have in play.
    advanceCycle(fieldFrames);

    if (born) {
        const bool presentBefore = m_MaraAppearFlag;
        getMaraAppearTime(true);
        if (!presentBefore && m_MaraAppearFlag) {
            logInfo("執着登場!!");
            // As in play, the spawn event of her arrival goes on to place its thought, hers now.
            spawnControllSati();
        }
    }
    logInfo("****** 経過時間処理終了 ******");
}

SatiLayer::MaraForecast SatiLayer::forecastMara(const Snapshot& field, int64_t framesAway, bool apply) {
    MaraForecast forecast;
    const Pace pace = paceOf(field);
    forecast.damageTimes = pace.eventsWithin(framesAway);

    // Frames until each slot would hold a Mara's thought.
    std::array<int64_t, SlotCount> arrival{};
    int freeSlots = 0;
    for (int n = 0; n < SlotCount; ++n) {
        if (!field.occupied[n]) {
            freeSlots += 1;
            const int next = std::clamp(field.nextType[freeSlots - 1], 0, 3) + 1;
            const double ageing = static_cast<double>(static_cast<float>(next) * field.lifeTime) * 1.9;
            const double spawned = static_cast<double>(pace.eventFrame(freeSlots));
            arrival[n] = static_cast<int64_t>(static_cast<int64_t>(ageing + spawned) + next * 2.7 * 50);
        } else if (field.type[n] <= 3) {
            const int type = std::max(field.type[n], 0);
            int frames = static_cast<int>(1.5 * static_cast<double>(field.lifeTime) - field.life[n]);
            for (int t = 0; t < type; ++t) {
                frames = static_cast<int>(frames + static_cast<double>(field.lifeTime) * 1.9);
            }
            arrival[n] = static_cast<int64_t>(frames + (type + 1) * 2.7 * 50);
        } else {
            arrival[n] = 0;
        }
    }

    const float power = field.totalMaraPower;
    forecast.reached = power;
    const float gainPerThought = field.maraPowerRate * static_cast<float>(field.spawnInterval);
    if (power < 100 && !(gainPerThought > 0)) {
        // No Mara's thought can add anything (Mara not born, or a damaged rate): she never comes.
        forecast.never = true;
        forecast.seconds = MaraNeverSeconds;
        return forecast;
    }
    std::sort(arrival.begin(), arrival.end());
    // Each spawn event as spawnControllMara plays it: she arrives at the first that finds the power at
    // 100 or more, else it adds the rate for every Mara's thought then on the field.
    float reached = power;
    int64_t events = 0;
    int counted = 0;
    while (reached < 100) {
        if (events >= MaxMaraPasses) {
            forecast.never = true;
            forecast.passes = events;
            forecast.gain = reached - power;
            forecast.seconds = MaraNeverSeconds;
            return forecast;
        }
        events += 1;
        const int64_t at = pace.eventFrame(events);
        while (counted < SlotCount && arrival[counted] < at) {
            ++counted;
        }
        reached +=
            (field.maraPowerRate * static_cast<float>(counted)) * static_cast<float>(field.spawnInterval);
        if (!apply || at <= framesAway) {
            forecast.reached = reached;
        }
    }
    forecast.passes = events;
    forecast.gain = reached - power;
    forecast.arrivalFrames = pace.eventFrame(events + 1);
    forecast.arrives = apply && forecast.arrivalFrames <= framesAway;
    forecast.seconds = clampSeconds(std::ceil(static_cast<double>(forecast.arrivalFrames) / FramesPerSecond));
    return forecast;
}

SatiLayer::SamadhiForecast SatiLayer::forecastSamadhi(const Snapshot& field, float gauge, float clear,
                                                      int64_t beatLimit, bool apply) {
    SamadhiForecast forecast;
    if (!std::isfinite(gauge) || !std::isfinite(clear)) {
        forecast.seconds = MaxPredictedSeconds;
        return forecast;
    }
    const Pace pace = paceOf(field);
    // The frame at which a spawn event would fill each slot; occupied slots count from the start. A
    // beat's ring is counted before the spawn event of the same beat, as in play.
    std::array<int64_t, SlotCount> filled{};
    int freeSlots = 0;
    for (int n = 0; n < SlotCount; ++n) {
        if (!field.occupied[n]) {
            freeSlots += 1;
            filled[n] = pace.eventFrame(freeSlots);
        }
    }
    std::sort(filled.begin(), filled.end());

    int64_t beats = 0;
    double gain = 0;
    int counted = 0;
    while (static_cast<double>(gauge) + gain < static_cast<double>(clear)) {
        // The limit is tested first: an absence shorter than a beat adds no ring.
        if (apply && beats >= beatLimit) {
            forecast.stoppedAtLimit = true;
            break;
        }
        beats += 1;
        const int64_t at = pace.beatFrame(beats);
        while (counted < SlotCount && filled[counted] < at) {
            ++counted;
        }
        gain += (17 - counted + 0.5) * 0.01;
        if (beats >= ExactBeats && counted == SlotCount) {
            // Every slot is full from here on: each beat adds the same amount.
            const double step = (17 - SlotCount + 0.5) * 0.01;
            double remaining = std::ceil((static_cast<double>(clear) - gauge - gain) / step);
            if (apply && static_cast<double>(beatLimit - beats) < remaining) {
                remaining = static_cast<double>(beatLimit - beats);
                forecast.stoppedAtLimit = true;
            }
            remaining = std::max(remaining, 0.0);
            gain += remaining * step;
            const double total = static_cast<double>(beats) + remaining;
            forecast.beats = total < 9.0e18 ? static_cast<int64_t>(total) : INT64_MAX;
            forecast.gain = gain;
            const double frames = total < 1 ? 0.0
                                            : static_cast<double>(pace.firstBeatFrames) +
                                                  (total - 1) * static_cast<double>(pace.beatFrames);
            forecast.seconds = clampSeconds(std::ceil(frames / FramesPerSecond));
            return forecast;
        }
    }
    forecast.beats = beats;
    forecast.gain = gain;
    const double frames = beats < 1 ? 0.0 : static_cast<double>(pace.beatFrame(beats));
    forecast.seconds = clampSeconds(std::ceil(frames / FramesPerSecond));
    return forecast;
}

int SatiLayer::getSamadhiMaxTime(bool apply, float gauge, float clear) {
    logInfo("元々のゲージ値:%f", static_cast<double>(gauge));
    logInfo("クリアまでのゲージ値:%f", static_cast<double>(clear));
    Store& store = Store::shared();
    const int64_t seconds = std::max(0, DataManager::sharedDataManager()->m_PassageTime);
    const int64_t frames = framesAway(seconds);
    const int maxTime = store.getInt("SamadhiMaxTime");
    const bool born = store.getBool("MaraBornFlag");
    // Before Mara is born, or when the departure predicted no arrival, she cannot stop the rings.
    const int savedMaraTime = store.getInt("MaraAppearTime");
    const int maraTime = born && savedMaraTime >= 0 ? savedMaraTime : MaraNeverSeconds;
    const float capped = static_cast<float>(static_cast<double>(clear) * 0.999);
    // The cap holds a gauge below the clear amount; it never takes back what was already there.
    const float ceiling = std::max(gauge, capped);
    const Snapshot field = apply ? replayedField() : snapshot();

    if (apply) {
        m_LeftField.reset();
        if (maxTime < 0) {
            // Mara on screen, a dialogue open or a clear under way when the player left: no ring beat.
            logInfo("SatiLayer: no gauge prediction for this absence; the gauge stays at %f",
                    static_cast<double>(gauge));
            store.setFloat("SamadhiGuage", gauge);
            store.flush();
            return 0;
        }
        if (static_cast<float>(maxTime) < static_cast<float>(maraTime) || !born) {
            logInfo("サマーディが満タンになるまで:%d", maxTime);
            logInfo("執着が登場するまで:%d", maraTime);
            if (seconds > maxTime) {
                store.setFloat("SamadhiGuage", ceiling);
                store.flush();
                logInfo("当初の経過時間を超えているのでゲージをMAXにする");
                return 0;
            }
        }
    }

    // The beats of the absence come as play's would from the cycle the player left, and stop at
    // Mara's arrival (the ring of her arrival's beat comes before her).
    int64_t beatLimit = 0;
    if (seconds < maraTime) {
        beatLimit = paceOf(field).beatsWithin(frames);
    } else {
        beatLimit = paceOf(field).beatsWithin(framesAway(maraTime));
        logInfo("執着が発生する時間:%d までサマーディを回復", maraTime);
    }
    const SamadhiForecast forecast = forecastSamadhi(field, gauge, clear, beatLimit, apply);
    if (forecast.stoppedAtLimit) {
        logInfo("%lld回でブレイク", static_cast<long long>(forecast.beats));
    }
    if (apply) {
        const float reached =
            std::min(static_cast<float>(static_cast<double>(gauge) + forecast.gain), ceiling);
        store.setFloat("SamadhiGuage", reached);
        store.flush();
        logInfo("上昇サマーディ率:%f", forecast.gain * 100 / static_cast<double>(clear));
    } else {
        logInfo("あと%d秒で満タンになる", forecast.seconds);
    }
    return forecast.seconds;
}

int SatiLayer::getMaraAppearTime(bool apply) {
    const int64_t seconds = std::max(0, DataManager::sharedDataManager()->m_PassageTime);
    const Snapshot field = apply ? replayedField() : snapshot();
    const MaraForecast forecast = forecastMara(field, framesAway(seconds), apply);
    logInfo("ダメージ回数:%lld", static_cast<long long>(forecast.damageTimes));
    if (forecast.never) {
        logWarning("SatiLayer: Mara's power cannot grow (rate %f): she never arrives",
                   static_cast<double>(field.maraPowerRate));
    } else {
        logInfo("damageTimes:%lld", static_cast<long long>(forecast.passes));
    }
    if (!apply) {
        return forecast.seconds;
    }
    Store& store = Store::shared();
    const int maraTime = store.getInt("MaraAppearTime");
    if (maraTime < 0) {
        // Nothing was predicted when the player left (Mara already on screen, or play paused).
        logInfo("SatiLayer: no arrival prediction for this absence; Mara's power stays at %f",
                static_cast<double>(f_TotalMaraPower));
        return forecast.seconds;
    }
    if (static_cast<int64_t>(maraTime) - seconds >= 1) {
        logInfo("執着は出現してはならない");
        // What play reached by now; at 100 or more she comes at the next spawn event, as in play.
        f_TotalMaraPower = forecast.reached;
    } else {
        logInfo("執着は出現しなければならない");
        f_TotalMaraPower = 101;
        spawnControllMara();
    }
    logInfo("召喚パワーの上昇量:%f", static_cast<double>(forecast.reached - field.totalMaraPower));
    logInfo("現在の召喚パワー:%f", static_cast<double>(f_TotalMaraPower));
    return forecast.seconds;
}
