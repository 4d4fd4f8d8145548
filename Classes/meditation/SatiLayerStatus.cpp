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

// Truncation of a non-negative or negative quotient that may not fit an int.
int64_t truncated(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(static_cast<double>(value), -9.0e18, 9.0e18));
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
    return field;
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
    const int64_t seconds = std::max(0, DataManager::sharedDataManager()->m_PassageTime);
    const int64_t frames = framesAway(seconds);
    // The replays of the gauge and of Mara's power start from the field the player left.
    m_LeftField = snapshot();

    const int64_t events = truncated(static_cast<float>(frames) / f_SpawnFrame) / m_SpawnInterval;
    logInfo("発生した念の数:%lld", static_cast<long long>(events));
    const int64_t spawns = std::min<int64_t>(events, SlotCount);
    for (int64_t k = 0; k < spawns; ++k) {
        const int times = countForDraw(generateRandom(0, 1), 1);
        for (int t = 0; t < times; ++t) {
            spawnControllSati();
        }
    }

    const int64_t framesPerDrop = static_cast<int>(static_cast<double>(f_LifeTime) * 1.9);
    const int64_t drops = framesPerDrop > 0 ? frames / framesPerDrop : 0;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!isSlotOccupied(slot)) {
            continue;
        }
        if (drops >= 1) {
            if (m_SatiType[slot] <= 3) {
                dropRank(slot, drops);
            }
        } else {
            m_SatiLife[slot] = static_cast<int>(std::min<int64_t>(m_SatiLife[slot] + frames, MaxSatiLife));
        }
    }

    if (Store::shared().getBool("MaraBornFlag")) {
        const bool presentBefore = m_MaraAppearFlag;
        getMaraAppearTime(true);
        if (!presentBefore && m_MaraAppearFlag) {
            logInfo("執着登場!!");
        }
    }
    logInfo("****** 経過時間処理終了 ******");
}

SatiLayer::MaraForecast SatiLayer::forecastMara(const Snapshot& field, int64_t framesAway, bool apply) {
    MaraForecast forecast;
    const float eventFrames = field.spawnFrame * static_cast<float>(field.spawnInterval);
    forecast.damageTimes = truncated(static_cast<float>(framesAway) / eventFrames);

    // Frames until each slot would hold a Mara's thought.
    std::array<int, SlotCount> arrival{};
    int freeSlots = 0;
    for (int n = 0; n < SlotCount; ++n) {
        if (!field.occupied[n]) {
            freeSlots += 1;
            const int next = std::clamp(field.nextType[freeSlots - 1], 0, 3) + 1;
            const double ageing = static_cast<double>(static_cast<float>(next) * field.lifeTime) * 1.9;
            const double spawned = static_cast<double>(eventFrames * static_cast<float>(freeSlots));
            arrival[n] = static_cast<int>(static_cast<int>(ageing + spawned) + next * 2.7 * 50);
        } else if (field.type[n] <= 3) {
            const int type = std::max(field.type[n], 0);
            int frames = static_cast<int>(1.5 * static_cast<double>(field.lifeTime) - field.life[n]);
            for (int t = 0; t < type; ++t) {
                frames = static_cast<int>(frames + static_cast<double>(field.lifeTime) * 1.9);
            }
            arrival[n] = static_cast<int>(frames + (type + 1) * 2.7 * 50);
        } else {
            arrival[n] = 0;
        }
    }

    const float power = field.totalMaraPower;
    const float gainPerThought = field.maraPowerRate * static_cast<float>(field.spawnInterval);
    if (power < 100 && !(gainPerThought > 0 && eventFrames > 0)) {
        // No Mara's thought can add anything (Mara not born, or a damaged rate): she never comes.
        forecast.never = true;
        forecast.seconds = MaraNeverSeconds;
        return forecast;
    }
    std::sort(arrival.begin(), arrival.end());
    float gain = 0;
    int64_t passes = 0;
    int counted = 0;
    while (power + gain < 100) {
        passes += 1;
        const float until = eventFrames * static_cast<float>(passes);
        while (counted < SlotCount && static_cast<float>(arrival[counted]) < until) {
            ++counted;
        }
        for (int n = 0; n < counted; ++n) {
            gain += gainPerThought;
        }
        if (apply && passes + 1 >= forecast.damageTimes) {
            break;
        }
        if (passes >= MaxMaraPasses) {
            forecast.never = true;
            forecast.passes = passes;
            forecast.gain = gain;
            forecast.seconds = MaraNeverSeconds;
            return forecast;
        }
    }
    forecast.passes = passes;
    forecast.gain = gain;
    const float frames =
        static_cast<float>(passes) * field.spawnFrame * static_cast<float>(field.spawnInterval) +
        field.spawnFrame * static_cast<float>(field.spawnInterval);
    forecast.seconds = clampSeconds(static_cast<double>(frames / 50));
    return forecast;
}

SatiLayer::SamadhiForecast SatiLayer::forecastSamadhi(const Snapshot& field, float gauge, float clear,
                                                      int64_t beatLimit, bool apply) {
    SamadhiForecast forecast;
    if (!std::isfinite(gauge) || !std::isfinite(clear)) {
        forecast.seconds = MaxPredictedSeconds;
        return forecast;
    }
    const float eventFrames = field.spawnFrame * static_cast<float>(field.spawnInterval);
    // The frame at which a spawn would fill each slot; occupied slots count from the start.
    std::array<int, SlotCount> filled{};
    int freeSlots = 0;
    for (int n = 0; n < SlotCount; ++n) {
        if (!field.occupied[n]) {
            freeSlots += 1;
            filled[n] = static_cast<int>(eventFrames * static_cast<float>(freeSlots));
        }
    }
    std::sort(filled.begin(), filled.end());

    int64_t beats = 0;
    double gain = 0;
    int counted = 0;
    while (static_cast<double>(gauge) + gain < static_cast<double>(clear)) {
        beats += 1;
        const float until = field.spawnFrame * static_cast<float>(beats);
        while (counted < SlotCount && static_cast<float>(filled[counted]) < until) {
            ++counted;
        }
        gain += (17 - counted + 0.5) * 0.01;
        if (apply && beats >= beatLimit) {
            forecast.stoppedAtLimit = true;
            break;
        }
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
            forecast.seconds = clampSeconds(total * static_cast<double>(field.spawnFrame) / 50);
            return forecast;
        }
    }
    forecast.beats = beats;
    forecast.gain = gain;
    forecast.seconds = clampSeconds(static_cast<double>(static_cast<float>(beats) * field.spawnFrame / 50));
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

    // The beats of the absence come at the pace the player left with, and stop at Mara's arrival.
    int64_t beatLimit = 0;
    if (seconds < maraTime) {
        beatLimit = truncated(static_cast<float>(frames) / field.spawnFrame);
    } else {
        beatLimit = truncated(static_cast<float>(framesAway(maraTime)) / field.spawnFrame);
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

float SatiLayer::powerBeforeArrival(float departed, float replayed, int64_t secondsAway, int maraSeconds) {
    if (replayed < 100 || departed >= 100) {
        return std::max(departed, replayed);
    }
    const double share =
        maraSeconds > 0 ? std::clamp(static_cast<double>(secondsAway) / maraSeconds, 0.0, 1.0) : 0.0;
    const float power = static_cast<float>(departed + (100.0 - departed) * share);
    // Below 100 by construction (she is not due yet); rounding must not bring her a spawn event early.
    return std::clamp(power, departed, std::nextafter(100.0f, 0.0f));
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
    const float departed = field.totalMaraPower;
    const float replayed = departed + forecast.gain;
    if (static_cast<int64_t>(maraTime) - seconds >= 1) {
        logInfo("執着は出現してはならない");
        f_TotalMaraPower = powerBeforeArrival(departed, replayed, seconds, maraTime);
        if (replayed >= 100) {
            logInfo("召喚パワーを%f倍に補正", static_cast<double>(f_TotalMaraPower / replayed));
        }
    } else {
        logInfo("執着は出現しなければならない");
        f_TotalMaraPower = 101;
        spawnControllMara();
    }
    logInfo("召喚パワーの上昇量:%f", static_cast<double>(forecast.gain));
    logInfo("現在の召喚パワー:%f", static_cast<double>(f_TotalMaraPower));
    return forecast.seconds;
}
