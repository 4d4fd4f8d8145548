// Spawning: the spawn event, the choice of slot and type, placing a thought and its word, the idle
// motion, ageing and the tutorial hints.
#include "app/DataManager.h"
#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "meditation/SatiLayer.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;

namespace {

struct SlotGroup {
    int first;
    int end;
};
constexpr SlotGroup LowerGroup{0, 7};
constexpr SlotGroup MiddleGroup{7, 12};
constexpr SlotGroup UpperGroup{12, 17};

constexpr int GroupDraws = 11;
constexpr int SlotDraws = 31;
constexpr uint8_t ShownOpacity = 210;

} // namespace

int SatiLayer::drawType() {
    const int n = static_cast<int>(generateRandom(0, 1) * 100);
    return typeForDraw(n, RankRates{f_Rank1Rate, f_Rank2Rate, f_Rank3Rate});
}

void SatiLayer::refillTypeQueue() {
    for (int& type : m_NextType) {
        type = drawType();
    }
}

bool SatiLayer::isGroupFull(int first, int end) const {
    for (int slot = first; slot < end; ++slot) {
        if (!isSlotOccupied(slot)) {
            return false;
        }
    }
    return true;
}

// Returns false when the tutorial holds the field: the frame then ends without ageing.
bool SatiLayer::spawnEvent() {
    m_RingCount = 0;
    int count = countForDraw(generateRandom(0, 1), 2 * static_cast<int>(m_MaraAppearFlag) + 1);
    if (m_Chapter == 1 && !m_Tutorial1Flag) {
        if (m_SpawnCount == 0) {
            count = 1;
        } else if (m_SpawnCount == 1) {
            count = 3;
        }
        if ((m_SpawnCount > 0 && !m_TapTutorialDone) || (m_TapTutorialDone && m_SwipeTutorialShown)) {
            return false;
        }
    }
    // Mara's power is settled before the first thought of the event is placed, so a thought placed
    // in the frame of her arrival is already hers.
    spawnControllMara();
    spawnControllSati();
    for (int i = 1; i < count; ++i) {
        runAction(Sequence::create(DelayTime::create(static_cast<float>(i) * 0.5f),
                                   CallFunc::create([this] { spawnControllSati(); })));
    }
    return true;
}

void SatiLayer::spawnControllSati() {
    if (isGroupFull(0, SlotCount)) {
        return;
    }
    const SlotGroup* group = nullptr;
    for (int draw = 0; draw < GroupDraws; ++draw) {
        const float r = generateRandom(0, 1);
        const SlotGroup& chosen = r < 0.5f                        ? LowerGroup
                                  : static_cast<double>(r) < 0.85 ? MiddleGroup
                                                                  : UpperGroup;
        if (!isGroupFull(chosen.first, chosen.end)) {
            group = &chosen;
            break;
        }
    }
    if (!group) {
        return;
    }
    int slot = -1;
    for (int draw = 0; draw < SlotDraws; ++draw) {
        const int drawn = static_cast<int>(
            generateRandom(static_cast<float>(group->first), static_cast<float>(group->end)));
        if (!isSlotOccupied(drawn)) {
            slot = drawn;
            break;
        }
    }
    if (slot < 0) {
        return;
    }
    int type = m_NextType[0];
    std::copy(m_NextType.begin() + 1, m_NextType.end(), m_NextType.begin());
    m_NextType[SlotCount - 1] = drawType();
    int word = static_cast<int>(generateRandom(0, 1) * 4);

    if (!m_Tutorial1Flag && m_Chapter == 1 && m_SpawnCount <= 3) {
        constexpr int TutorialSlots[] = {3, 2, 3, 4};
        type = 0;
        if (m_SpawnCount == 0) {
            word = 2;
            createTutorialIcon(0, true);
        } else if (m_SpawnCount == 1) {
            createTutorialIcon(1, true);
        }
        // A tutorial thought left to age is re-placed in its slot; the next one then takes the
        // free slot just drawn instead of landing on top of it.
        if (!isSlotOccupied(TutorialSlots[m_SpawnCount])) {
            slot = TutorialSlots[m_SpawnCount];
        }
    }
    spawnSati(slot, type, word);
}

void SatiLayer::spawnSati(int slot, int type, int word) {
    if (m_SatiNum > 16 || m_Cleared) {
        return;
    }
    if (slot < 0 || slot >= SlotCount || isSlotOccupied(slot)) {
        logWarning("SatiLayer: slot %d is not free, no thought placed", slot);
        return;
    }
    m_SatiNum += 1;
    if (m_MaraAppearFlag) {
        type = MaraType;
    }
    type = std::clamp(type, 0, MaraType);
    word = std::clamp(word, 0, WordCount - 1);
    m_SatiType[slot] = type;
    m_SatiLife[slot] = 0;
    m_SatiLabel[slot] = word;

    const Vec2 position = slotPosition(slot);
    // Measured from the visible area's left edge, so the centre column and the mirrored right-hand
    // side are the same slots on every frame shape.
    const float x = position.x - m_VisibleOrigin.x;
    const float width = m_VisibleSize.width;
    int picture = 0;
    if (type != MaraType) {
        picture = std::fabs(x - 0.5f * width) <= 0.15f * width ? type + 1 : type + 5;
    }
    Sprite* thought = Sprite::createWithTexture(m_SatiBatch[picture]->texture());
    if (!thought) {
        m_SatiNum -= 1;
        return;
    }
    thought->setScale(m_ThoughtScale);
    thought->setOpacity(0);
    // The word fades on its own.
    thought->setCascadeOpacityEnabled(false);
    thought->setFlippedX(x > 0.6f * width);
    thought->setPosition(position);
    addChild(thought, SatiTag + slot, SatiTag + slot);

    if (m_SpawnCount != 0) {
        f_FadeDelay = 0.7f;
    }
    thought->runAction(Sequence::create(
        DelayTime::create(f_FadeDelay), FadeTo::create(1.0f, ShownOpacity),
        CallFuncN::create([this, type](Node* node) { startIdleMotion(static_cast<Sprite*>(node), type); })));
    stickSatiWord(slot, type, word);
}

void SatiLayer::stickSatiWord(int slot, int type, int word) {
    Store& store = Store::shared();
    const std::string key = DataManager::numberedKey("SatiOpenFlag", 4 * type + word);
    if (!store.getBool(key)) {
        store.setBool(key, true);
        store.flush();
        logInfo("初めて出現した念:%s", key.c_str());
    }
    Sprite* thought = thoughtAt(slot);
    Texture* atlas = m_WordBatch->texture();
    const Size atlasSize = atlas->contentSize();
    const float cellWidth = atlasSize.width / 4;
    const float cellHeight = atlasSize.height / 8;
    const int column = type == MaraType ? 0 : type;
    const int row = type == MaraType ? word + 4 : word;
    Sprite* label =
        Sprite::createWithTexture(atlas, Rect(cellWidth * static_cast<float>(column),
                                              cellHeight * static_cast<float>(row), cellWidth, cellHeight));
    if (thought && label) {
        const Size size = thought->contentSize();
        label->setPosition(0.5f * size.width, 0.55f * size.height);
        label->setOpacity(0);
        thought->addChild(label, WordTag + slot, WordTag + slot);
        label->runAction(
            Sequence::create(DelayTime::create(f_FadeDelay), FadeTo::create(1.0f, ShownOpacity)));
    }
    m_SpawnCount += 1;
}

void SatiLayer::startIdleMotion(Sprite* thought, int type) {
    const float height = thought->contentSize().height * thought->scale();
    if (type != MaraType) {
        const float a = 0.1f * height;
        // The bob moves a fraction of a pixel a frame: drawn at whole pixels, a thought changes the
        // frame only when it crosses one, a few frames in ten, and the rest of the frame is not drawn.
        thought->setPixelAligned(true);
        thought->runAction(RepeatForever::create(
            Sequence::create(EaseInOut::create(MoveBy::create(1.5f, Vec2(0, a)), 1.5f),
                             EaseInOut::create(MoveBy::create(1.5f, Vec2(0, -a)), 1.5f))));
        return;
    }
    const float a = 0.07f * height;
    thought->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(1.2f), MoveBy::create(0.06f, Vec2(a, 0)),
                         MoveBy::create(0.06f, Vec2(-2 * a, 0)), MoveBy::create(0.06f, Vec2(2 * a, 0)),
                         MoveBy::create(0.06f, Vec2(-2 * a, 0)), MoveBy::create(0.06f, Vec2(a, 0)))));
}

void SatiLayer::addSatiLife() {
    m_LifeCursor = m_LifeCursor > 17 ? 0 : m_LifeCursor + 1;
    const int slot = m_LifeCursor;
    Sprite* thought = thoughtAt(slot);
    if (!thought || m_SatiType[slot] > 3) {
        return;
    }
    m_SatiLife[slot] = std::min(m_SatiLife[slot], MaxSatiLife - 17) + 17;
    if (m_SatiLife[slot] <= ageLimit(f_LifeTime)) {
        return;
    }
    // Repeats at every visit while the fade runs; the first drop removes the node and with it the
    // later fades.
    thought->runAction(
        Sequence::create(FadeTo::create(1.0f, 0), CallFunc::create([this, slot] { dropRank(slot, 1); })));
    if (Node* word = thought->getChildByTag(WordTag + slot)) {
        word->runAction(FadeTo::create(1.0f, 0));
    }
}

void SatiLayer::dropRank(int slot, int64_t ranks) {
    Sprite* thought = thoughtAt(slot);
    if (!thought) {
        return;
    }
    m_SatiNum -= 1;
    const int type = m_SatiType[slot];
    const int word = m_SatiLabel[slot];
    thought->removeFromParent();
    const int64_t lowered = type - ranks;
    const int newType = lowered < 0 ? (m_MaraBornFlag ? MaraType : 0) : static_cast<int>(lowered);
    spawnSati(slot, newType, word);
}

void SatiLayer::createTutorialIcon(int kind, bool show) {
    const bool swipe = kind == 1;
    if (show) {
        removeChildByTag(TutorialIconTag);
        Sprite* hint = Sprite::create(swipe ? "meiso_tutorial_swipe.png" : "meiso_tutorial_tap.png");
        if (hint) {
            hint->setScale(m_ThoughtScale);
            hint->setOpacity(0);
            const float height = isTallShape() ? tallHeightPercent(70) / 100 : 0.7f;
            hint->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                              m_VisibleOrigin.y + height * m_VisibleSize.height);
            addChild(hint, TutorialIconTag, TutorialIconTag);
            hint->runAction(FadeTo::create(1.7f, 255));
        }
    } else {
        removeChildByTag(TutorialIconTag);
    }
    if (!swipe) {
        m_TapTutorialDone = !show;
        if (!show) {
            m_FrameCount = 0;
            m_RingCount = m_SpawnInterval;
        }
    } else {
        m_SwipeTutorialShown = show;
    }
}

void SatiLayer::setMaxSpawnSati() {
    // 5 to 8: one draw over [4, 8) plus one, the top draw kept below 9.
    const int count = 4 + countForDraw((generateRandom(4, 8) - 4) / 4, 4);
    for (int i = 0; i < count; ++i) {
        spawnControllSati();
    }
}
