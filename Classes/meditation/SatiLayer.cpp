// The field's model, start-up and frame step; spawning, touching, Mara and the saved thoughts live
// in the other SatiLayer*.cpp files.
#include "meditation/SatiLayer.h"

#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Store.h"
#include "meditation/GameLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;

namespace {

// Slot positions in percent of the visible width and height, before the background correction of y.
constexpr float SlotPercent[SatiLayer::SlotCount][2] = {
    {26, 38}, {14, 47}, {28, 55}, {50, 59}, {72, 55}, {86, 47}, {74, 38}, // lower
    {11, 61}, {28, 68}, {50, 71}, {72, 68}, {89, 61},                     // middle
    {13, 75}, {29, 82}, {50, 83}, {71, 82}, {87, 75},                     // upper
};

constexpr int BatchCapacity = 29;
// The shape the field's sizes were made for: a 640 x 1136 screen.
constexpr float NineSixteenAspect = 40.0f / 71.0f;

} // namespace

// The fixed seed holds until initVariable, which reseeds the engine from engine::randomSeed()
// during init.
SatiLayer::SatiLayer() : m_Engine(5489u) {}

SatiLayer* SatiLayer::create() {
    return createAndInit<SatiLayer>();
}

// The order matters: initVariable sets the chapter and tutorial flag tested below as well as the
// scale loadSatiData places the slots with, and the levels are read before saved thoughts are
// restored. Returning false when a picture batch is missing makes the whole creation fail.
bool SatiLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    initVariable();
    if (!loadSatiData()) {
        return false;
    }
    loadIconLv();
    // Saved thoughts are not restored while the first tutorial is unfinished, so that it begins
    // with a clean field.
    if (!(m_Chapter == 1 && !m_Tutorial1Flag)) {
        loadSatiStatus();
    }
    createPlayer();
    spawnRing();
    setListener();
    scheduleUpdate();
    return true;
}

// --- Rules ----------------------------------------------------------------------------------

int SatiLayer::clampLevel(int level) {
    return std::clamp(level, 1, 10);
}

// Frames between two beats, falling evenly as the level rises: level 1 gives 12.4 * 120 / 12.4 =
// 120, level 10 gives 3.4 * 120 / 12.4, about 32.9.
float SatiLayer::spawnFrameForLevel(int kyouLevel) {
    const float k = static_cast<float>(clampLevel(kyouLevel));
    const float fromTen = 10.0f - k;
    return static_cast<float>((fromTen + 3.4) * 120 / 12.4);
}

// These are widths for typeForDraw, not percentages, and they need not add up to 100: level 1
// gives 50, 0 and 0, level 4 gives 80, 32 and 8. Rank 2 opens at level 2 and rank 3 at level 4.
SatiLayer::RankRates SatiLayer::rankRatesForLevel(int ronLevel) {
    const float r = static_cast<float>(clampLevel(ronLevel));
    RankRates rates;
    rates.rank1 = 10 * r + 40;
    rates.rank2 = r > 1 ? 8 * r : 0;
    rates.rank3 = r > 3 ? 2 * r : 0;
    return rates;
}

// The same slope as the beat length, without the 120: level 1 gives 1.0 and level 10 about 0.27.
float SatiLayer::maraPowerRateForLevel(int rituLevel) {
    const float t = static_cast<float>(clampLevel(rituLevel));
    const float fromTen = 10.0f - t;
    return static_cast<float>((fromTen + 3.4) / 12.4);
}

// Lays the ranks end to end, the highest first. With the level 4 widths 8, 32 and 80, draws 0 to 7
// give type 3, 8 to 39 type 2, 40 to 119 type 1, and anything from 120 up type 0.
int SatiLayer::typeForDraw(int n, const RankRates& rates) {
    const float drawn = static_cast<float>(n);
    if (drawn < rates.rank3) {
        return 3;
    }
    if (drawn < rates.rank3 + rates.rank2) {
        return 2;
    }
    if (drawn < rates.rank3 + rates.rank2 + rates.rank1) {
        return 1;
    }
    return 0;
}

// Maps a 32-bit output onto min to max, with max excluded: 2147483648 is half the range, so 0 to
// 17 gives 8.5, which truncates to slot 8. When min equals max that value is returned.
float SatiLayer::randomFromOutput(uint32_t x, float min, float max) {
    const float unit = static_cast<float>(x) / 4294967296.0f;
    const float value = min + unit * (max - min);
    // In single precision the top outputs round up to max itself; the range stays half-open so
    // that a truncated draw never names the slot, word or count one past the end.
    if (max > min && value >= max) {
        return std::nextafter(max, min);
    }
    return value;
}

// Turns a draw from 0 to below 1 into a count from 1 to most: 0.5 with most 3 gives 2.5, so 2. A
// most of 0 or less still gives 1, and the inner max keeps the clamp bounds in order.
int SatiLayer::countForDraw(float draw, int most) {
    // 1 + the top draw below 1 is 2 in single precision: the count would be one more than asked for.
    return std::clamp(static_cast<int>(draw * static_cast<float>(most) + 1), 1, std::max(most, 1));
}

// One and a half times the life time, fraction dropped: 3600 gives 5400.
int SatiLayer::ageLimit(float lifeTime) {
    return static_cast<int>(1.5 * static_cast<double>(lifeTime));
}

float SatiLayer::generateRandom(float min, float max) {
    return randomFromOutput(static_cast<uint32_t>(m_Engine()), min, max);
}

// --- Start-up -------------------------------------------------------------------------------

void SatiLayer::initVariable() {
    Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    // Measured against the visible width of a 9:16 screen itself, so that 9:16 keeps the size
    // correction exactly.
    const GLView* view = director.openGLView();
    // Width of a 9:16 screen with the design height: 1136 gives 640. Without a view it is 0.
    const float nineSixteenWidth = view ? view->designResolutionSize().height * NineSixteenAspect : 0;
    m_ThoughtScale = GameLayout::controlScaleFor(DataManager::sharedDataManager()->m_SizeCorrection,
                                                 m_VisibleSize.width, nineSixteenWidth);
    m_TalkFlag = false;
    m_MaraBornFlag = false;
    m_MaraAppearFlag = false;
    m_TapTutorialDone = false;
    m_SwipeTutorialShown = false;
    m_Tutorial1Flag = false;
    m_Cleared = false;
    m_LeftField.reset();
    m_FrameCount = 0;
    m_RingCount = 0;
    m_DeleteSatiNum = 0;
    m_MaraSatiDeleteNum = 0;
    m_SatiNum = 0;
    m_SpawnCount = 0;
    m_LifeCursor = 0;
    m_SatiType.fill(0);
    m_SatiLife.fill(0);
    m_SatiLabel.fill(0);
    m_Engine.seed(engine::randomSeed());

    const Store& store = Store::shared();
    m_Chapter = DataManager::sharedDataManager()->m_CurrentChapter;
    if (m_Chapter == 1) {
        // Read in chapter 1 alone. In other chapters it stays false, so a test for the unfinished
        // tutorial must check the chapter too.
        m_Tutorial1Flag = store.getBool("Tutorial1");
    }
    m_MaraAppearFlag = store.getBool("MaraAppearFlag");
    const float power = store.getFloat("TotalMaraPower");
    // A damaged save could hold anything; the power is never negative and never needs to be far
    // above the arrival threshold.
    f_TotalMaraPower = std::isnan(power) ? 0.0f : std::clamp(power, 0.0f, MaxMaraPower);
    // A NaN compares unequal to everything, so a save holding one is logged here as well.
    if (f_TotalMaraPower != power) {
        logWarning("SatiLayer: saved TotalMaraPower %f out of range, using %f", static_cast<double>(power),
                   static_cast<double>(f_TotalMaraPower));
    }
}

bool SatiLayer::loadSatiData() {
    const float bgCorrection = DataManager::sharedDataManager()->m_BgCorrection;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const float percent = SlotPercent[slot][1];
        // On ordinary shapes the height is stretched about the middle of the screen: with a
        // correction of 1.2, 38 becomes 35.6 and 83 becomes 89.6, while 50 stays put.
        const float y = isTallShape() ? tallHeightPercent(percent) : (percent - 50) * bgCorrection + 50;
        m_SpawnPos[slot] = Vec2(SlotPercent[slot][0], y);
    }
    for (int p = 0; p < PictureCount; ++p) {
        const std::string file = "meiso_nen_" + std::to_string(p) + ".png";
        SpriteBatchNode* batch = SpriteBatchNode::create(file, BatchCapacity);
        if (!batch) {
            logError("SatiLayer: cannot load %s", file.c_str());
            return false;
        }
        m_SatiBatch[p] = batch;
        addChild(batch, PictureBatchTag + p, PictureBatchTag + p);
    }
    m_WordBatch = SpriteBatchNode::create("meiso_nen_word.png", BatchCapacity);
    if (!m_WordBatch) {
        logError("SatiLayer: cannot load meiso_nen_word.png");
        return false;
    }
    addChild(m_WordBatch, WordBatchTag, WordBatchTag);
    return true;
}

// Derives the pace, ranks, Mara rate and life time from the three stored levels. It runs at
// start-up and again through setIconLv, so it must not disturb a field already in play; the counts
// tested at the end guard the ring count.
void SatiLayer::loadIconLv() {
    const Store& store = Store::shared();
    const int kyou = store.getInt("KyouLv");
    const int ron = store.getInt("RonLv");
    const int ritu = store.getInt("RituLv");
    for (const auto& [key, level] : {std::pair{"KyouLv", kyou}, {"RonLv", ron}, {"RituLv", ritu}}) {
        if (clampLevel(level) != level) {
            logWarning("SatiLayer: saved %s %d out of range, using %d", key, level, clampLevel(level));
        }
    }
    f_FadeDelay = 0.7f;
    f_SpawnFrame = spawnFrameForLevel(kyou);
    const RankRates rates = rankRatesForLevel(ron);
    f_Rank1Rate = rates.rank1;
    f_Rank2Rate = rates.rank2;
    f_Rank3Rate = rates.rank3;
    f_MaraPowerRate = maraPowerRateForLevel(ritu);
    f_LifeTime = static_cast<float>(clampLevel(ritu)) * 3600;
    m_SpawnInterval = 8;
    refillTypeQueue();
    m_MaraBornFlag = store.getBool("MaraBornFlag");
    // Before Mara's first appearance in the story the rate is zero, whatever the level says. This
    // has to come after the rate is derived above.
    if (!m_MaraBornFlag) {
        f_MaraPowerRate = 0;
    }
    if (m_SpawnCount == 0 && m_SatiNum == 0) {
        // An untouched field starts at the full interval, so the next beat counts 9 > 8 and brings
        // a spawn event at once instead of after nine beats.
        m_RingCount = m_SpawnInterval;
        if (m_Chapter == 1 && !m_Tutorial1Flag) {
            f_FadeDelay = 0;
        }
    }
}

// The thought scale falls below the size correction when the screen is narrower than 9:16 for its
// height; loadSatiData then places the slots by tallHeightPercent.
bool SatiLayer::isTallShape() const {
    return m_ThoughtScale < DataManager::sharedDataManager()->m_SizeCorrection;
}

// Shrinks the distance below the top bar line by the thought scale, so the rows close up together
// with the smaller thoughts. With the line at 90 and a scale of 0.8, 50 becomes 90 - 40 * 0.8 =
// 58.
float SatiLayer::tallHeightPercent(float percent) const {
    const float line = GameLayout::TopBarLine * 100;
    return line - (line - percent) * m_ThoughtScale;
}

void SatiLayer::setIconLv() {
    loadIconLv();
}

void SatiLayer::createPlayer() {
    Sprite* player = Sprite::create("meiso_player.png");
    // A missing player picture is tolerated, unlike a missing batch: init carries on without the
    // figure.
    if (!player) {
        return;
    }
    player->setScale(DataManager::sharedDataManager()->m_SizeCorrection * 0.94f);
    player->setOpacity(200);
    player->setAnchorPoint(Vec2(0.5f, 0));
    player->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                        m_VisibleOrigin.y + 0.2f * m_VisibleSize.height);
    addChild(player, PlayerTag, PlayerTag);
}

// --- Frame step -----------------------------------------------------------------------------

void SatiLayer::update(float) {
    m_FrameCount += 1;
    if (static_cast<float>(m_FrameCount) > f_SpawnFrame) {
        m_FrameCount = 0;
        if (!m_MaraAppearFlag) {
            spawnRing();
        }
        // Counted on beats without a ring as well. While Mara is present no ring appears, but each
        // beat outside a talk leads to a spawn event regardless of the interval.
        m_RingCount += 1;
        if (!m_TalkFlag && (m_RingCount > m_SpawnInterval || m_MaraAppearFlag)) {
            // A false result ends the step at once, before the thoughts are aged.
            if (!spawnEvent()) {
                return;
            }
        }
    }
    if (!m_TalkFlag) {
        addSatiLife();
    }
}

void SatiLayer::spawnRing() {
    // Takes the first free ring tag; a finished ring removes itself and frees its own. With all
    // tags in use the beat is skipped, including its gauge notification.
    int tag = RingTagFirst;
    while (tag <= RingTagLast && getChildByTag(tag)) {
        ++tag;
    }
    if (tag > RingTagLast) {
        return;
    }
    ParticleSystem* ring = ParticleSystem::create("effect/ring.plist");
    if (ring) {
        ring->setAutoRemoveOnFinish(true);
        ring->setScale(DataManager::sharedDataManager()->m_SizeCorrection);
        ring->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                          m_VisibleOrigin.y + 0.39f * m_VisibleSize.height);
        addChild(ring, tag, tag);
    }
    // Rings keep beating during a talk but add nothing to the gauge. Outside one, the gauge is
    // notified even if the effect could not be loaded.
    if (!m_TalkFlag) {
        NotificationCenter::instance().postNotification(Notification::AddGaugeRing);
    }
}

bool SatiLayer::isSlotOccupied(int slot) const {
    return slot >= 0 && slot < SlotCount && getChildByTag(SatiTag + slot) != nullptr;
}

Sprite* SatiLayer::thoughtAt(int slot) const {
    if (slot < 0 || slot >= SlotCount) {
        return nullptr;
    }
    // Gives null for an empty slot and also for a node that is not a Sprite, so callers have to
    // test the result even when isSlotOccupied is true.
    return dynamic_cast<Sprite*>(getChildByTag(SatiTag + slot));
}

Vec2 SatiLayer::slotPosition(int slot) const {
    // An index out of range is moved to the nearest slot instead of reading past the array. The
    // percentages then become screen units: 50 on a width of 640 lies 320 from the visible origin.
    const Vec2 percent = m_SpawnPos[std::clamp(slot, 0, SlotCount - 1)];
    return Vec2(m_VisibleOrigin.x + m_VisibleSize.width * (percent.x / 100),
                m_VisibleOrigin.y + m_VisibleSize.height * (percent.y / 100));
}
