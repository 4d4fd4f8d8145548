// Each meditation part's small scenario: opening and closing the dialogue, the decision table run at
// every page turn and after every dissolved thought, the first-time hints, the clear, and the closing
// sequence of the last chapter.
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/MusicFade.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Liquid.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/ShuffleTiles.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/Transition.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"
#include "meditation/TextLayer.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

using namespace engine;

namespace {

// Cell grid shared by the wave effect and the tile shuffle of finalProduction, so both cut the
// picture the same way.
constexpr Size kGridSize{150, 150};
constexpr float kClearToLeaveSeconds = 4.8f;

} // namespace

// --- Dialogue ----------------------------------------------------------------------------------------

void GameScene::showTextLayer(bool open) {
    // Opens or closes the dialogue so that it matches the request. A request for the state already
    // in place changes nothing but m_ShownTalkPage, so checkScenario can repeat its requests
    // freely.
    TextLayer* dialogue = textLayer();
    // With a dialogue up on the page last handled, even a request to close is dropped. Closing
    // therefore needs m_TalkPage to have moved on, or m_ShownTalkPage to be reset first as endText
    // does.
    if (m_TalkPage == m_ShownTalkPage && dialogue) {
        return;
    }
    // Recorded before the dialogue is built. If building fails there is still no dialogue, so the
    // guard above lets the next request for the same page try again.
    m_ShownTalkPage = m_TalkPage;
    if (open && !dialogue) {
        TextLayer* created = TextLayer::create();
        if (!created) {
            logError("GameScene: the dialogue of chapter %d could not be opened", m_Chapter);
            return;
        }
        setTalk(true);
        setLayerVisible(TagUnderLayer, false);
        created->setPosition(0, 0);
        addChild(created, TagTextLayer, TagTextLayer);
        // A new dialogue starts from the scene's page, not from its own first one; this is how a
        // talk broken off for play resumes where it stopped.
        created->setPageNum(m_TalkPage);
    } else if (!open && dialogue) {
        setTalk(false);
        setLayerVisible(TagUnderLayer, true);
        dialogue->setPageNum(m_TalkPage);
        dialogue->removeFromParent();
    }
}

// Closes and reopens in one go, so the talk resumes in a fresh TextLayer at m_TalkPage. With no
// dialogue up, the first call just records the page and the second one opens it. With one up on
// the page already shown, both calls stop at the guard and it stays as it is.
void GameScene::killedMara() {
    showTextLayer(false);
    showTextLayer(true);
}

void GameScene::endText() {
    // The player has read past the last page: the dialogue closes even when it was opened on that
    // page (the same-page guard of showTextLayer is for repeated requests, not for this one).
    m_ShownTalkPage = -1;
    showTextLayer(false);
    // Stepped back after the close, so the dialogue was still given the page it ended on. With no
    // dialogue left to read from, checkScenario works from this value: an end at page 4 leaves the
    // next checks looking at page 3.
    m_TalkPage -= 1;
}

// Brings the scene's page and thought count up to date, then looks up what this chapter does at
// that page. Pages without a case need no action: the dialogue simply goes on.
void GameScene::checkScenario() {
    // While a dialogue is up, its page is the true one. Without one, m_TalkPage keeps its last
    // value, which lets a dissolved thought be checked against the page where the talk stopped.
    if (TextLayer* dialogue = textLayer()) {
        m_TalkPage = dialogue->getPageNum();
    }
    if (SatiLayer* field = satiLayer()) {
        m_DeleteSatiNum = field->getDeleteSatiNum();
    }
    const int n = m_DeleteSatiNum;
    TextLayer* dialogue = textLayer();
    Store& saved = store();
    // A false condition closes the dialogue, it does not just leave it shut. Page 3 of chapter 1
    // uses both halves: reached with n = 0 the talk closes for play, and the check after the first
    // dissolved thought, n = 1, opens it again on page 3.
    auto openIf = [this](bool condition) { showTextLayer(condition); };

    if (m_Chapter == 1 && !saved.getBool("Tutorial1")) {
        switch (m_TalkPage) {
        case 0:
            showTextLayer(true);
            break;
        case 3:
            openIf(n > 0);
            break;
        case 6:
            // Needs three dissolved thoughts: n = 2 still keeps the dialogue closed, n = 3 opens
            // it.
            openIf(n > 2);
            break;
        case 9:
            if (n == 0) {
                showTextLayer(false);
                showTutorialInfo();
                // Setting this moves chapter 1 to the branch below, where page 12 is the one page
                // that acts and it ends the stage. The switch above is not entered again once the
                // flag is stored.
                saved.setBool("Tutorial1", true);
                saved.setBool("Torisetu1", true);
                saved.flush();
            }
            break;
        default:
            break;
        }
    } else if (m_Chapter == 1) {
        if (m_TalkPage == 12 && n == 0) {
            showTextLayer(false);
            stageClear();
        }
    } else if (m_Chapter == 2 && !saved.getBool("Tutorial2")) {
        switch (m_TalkPage) {
        case 0:
            // Unlike openIf, this does nothing while n is 0, so the chapter begins with play and
            // the talk starts after the first dissolved thought.
            if (n > 0) {
                showTextLayer(true);
            }
            break;
        case 1:
            if (dialogue) {
                dialogue->setProduction(0);
            }
            break;
        case 2:
        case 4:
            openIf(n > 0);
            break;
        case 6:
            // Stored before Mara is summoned, because SatiLayer::loadIconLv reads this flag and
            // sets the Mara power rate to 0 while it is false.
            saved.setBool("MaraBornFlag", true);
            saved.flush();
            if (SatiLayer* field = satiLayer()) {
                field->setSummonMara();
            }
            break;
        case 7:
        case 11:
        case 17:
            if (dialogue) {
                dialogue->setProduction(1);
            }
            break;
        case 23:
            saved.setBool("Tutorial2", true);
            saved.setBool("Torisetu2", true);
            saved.flush();
            if (n == 0) {
                showTextLayer(false);
            }
            break;
        default:
            break;
        }
    } else if (m_Chapter == LastChapter && m_FinalStage) {
        switch (m_TalkPage) {
        case 0:
            DataManager::sharedDataManager()->setVolume();
            // The music starts 0.3 seconds later through an action, while the dialogue below opens
            // at once.
            runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([] {
                                           Audio::shared().playMusic("bgm_battle_mara.mp3", Loop::Forever);
                                       })));
            showTextLayer(true);
            break;
        case 2:
            if (dialogue) {
                dialogue->swipeMara();
            }
            break;
        case 5:
            DataManager::sharedDataManager()->stopBGM();
            if (dialogue) {
                dialogue->releaseMara();
            }
            break;
        case 10:
            Audio::shared().playEffect("jin_scene_change_1.mp3");
            if (dialogue) {
                dialogue->setProduction(0);
            }
            break;
        case 15:
            Audio::shared().playEffect("se_heart.mp3");
            finalProduction(0);
            break;
        case 16:
            finalProduction(1);
            break;
        case 17:
            finalProduction(2);
            break;
        case 25:
            showTextLayer(false);
            changeScene();
            break;
        default:
            break;
        }
    }
}

// --- First-time hints ----------------------------------------------------------------------------------

void GameScene::showTutorialInfo() {
    // One attempt for each scene object: the flag is set before the conditions are tested, so a
    // call that ends up showing nothing uses up the attempt too.
    if (m_TutorialInfoShown) {
        return;
    }
    m_TutorialInfoShown = true;
    const bool firstMeditation = m_Chapter == 1 && !store().getBool("FirstMeiso");
    const bool firstMara = m_Chapter == 2 && !store().getBool("FirstMara");
    Node* under = layer(TagUnderLayer);
    if (!(firstMeditation || firstMara) || !under) {
        return;
    }
    Sprite* hint = Sprite::create("tutorial_info.png");
    if (!hint) {
        return;
    }
    hint->setPosition(screenPoint(0.5f, 0.3f));
    under->addChild(hint, TagTutorialInfo, TagTutorialInfo);
    MenuItemSprite* tap =
        makeButton("tutorial_tap.png", UiText::current().howToPlay, &GameScene::callBackTutorial, this);
    if (!tap) {
        return;
    }
    tap->setScale(m_ControlScale);
    tap->setPosition(hint->positionX(), hint->positionY() - 0.7f * tap->contentSize().height);
    Menu* menu = Menu::create({tap});
    menu->setPosition(0, 0);
    // Starts invisible so that the first fade-in does not jump. One blink lasts 0.6 + 0.3 = 0.9
    // seconds.
    menu->setOpacity(0);
    under->addChild(menu, TagTutorialMenu, TagTutorialMenu);
    menu->runAction(RepeatForever::create(Sequence::create(FadeIn::create(0.6f), FadeOut::create(0.3f))));
}

void GameScene::callBackTutorial(Node*) {
    // Stored on the tap, not when the hint appears, so a hint that was never tapped does not count
    // as seen.
    store().setBool(m_Chapter == 1 ? "FirstMeiso" : "FirstMara", true);
    store().flush();
    setLayerVisible(TagUnderLayer, false);
    setTalk(true);
    if (Node* under = layer(TagUnderLayer)) {
        under->removeChildByTag(TagTutorialInfo);
        under->removeChildByTag(TagTutorialMenu);
    }
    // The hint is removed and play stopped before this point, so both outcomes start from the same
    // state. The CloseBox branch is what brings play back when no box exists for the player to
    // close.
    if (MenuLayer* overlay = openOverlay()) {
        overlay->showTutorial(m_Chapter);
    } else {
        // Nothing covers the field: play goes on.
        NotificationCenter::instance().postNotification(Notification::CloseBox);
    }
}

// --- Clear
// ---------------------------------------------------------------------------------------------------

void GameScene::stageClear() {
    // Starts the clear: the field is told first, the controls are hidden and the pending Mara and
    // gauge notifications are cancelled, as neither event is still to come. The gauge layer stays
    // visible because showClearRogo puts its veil and logo there.
    if (SatiLayer* field = satiLayer()) {
        field->setClear();
    }
    setLayerVisible(TagTopLayer, false);
    setLayerVisible(TagUnderLayer, false);
    NativeLauncher::stopLocalNotification(DataManager::MaraNotificationId);
    NativeLauncher::stopLocalNotification(DataManager::SamadhiNotificationId);
    // The music stops and the jingle starts after the 2.4 second fade. The logo runs on its own
    // timer below and does not wait for this sequence.
    runAction(Sequence::create(MusicFade::create(2.4f, 0.0f, false), CallFunc::create([] {
                                   Audio::shared().stopMusic();
                                   Audio::shared().playEffect("jin_clear_meiso.mp3");
                               })));
    scheduleOnce([this](float dt) { showClearRogo(dt); }, "showClearRogo", ClearLogoSeconds);
}

void GameScene::showClearRogo(float) {
    Node* gaugeLayer = layer(TagGaugeLayer);
    if (!gaugeLayer) {
        return;
    }
    if (Sprite* veil = Sprite::create("white_chip.png")) {
        veil->setColor({0, 0, 0});
        veil->setOpacity(80);
        veil->setPosition(screenPoint(0.5f, 0.5f));
        const Size size = veil->contentSize();
        // Stretches the small picture over the visible area: a chip 10 wide on a screen 640 wide
        // is scaled by 64. Width and height are scaled separately, so its own shape does not
        // matter.
        veil->setScale(m_VisibleSize.width / size.width, m_VisibleSize.height / size.height);
        gaugeLayer->addChild(veil, TagClearVeil, TagClearVeil);
    }
    // The second wait of the last chapter runs on the scene and not on the logo, because
    // finalClosingStep removes the gauge layer that holds the logo.
    auto leave = [this] {
        if (m_Chapter != LastChapter) {
            changeScene();
            return;
        }
        runAction(Sequence::create(DelayTime::create(kClearToLeaveSeconds),
                                   CallFunc::create([this] { finalClosingStep(); })));
    };
    Sprite* logo = Sprite::create("meiso_end.png");
    if (!logo) {
        // Without the logo the timeline still has to end.
        runAction(Sequence::create(DelayTime::create(kClearToLeaveSeconds), CallFunc::create(leave)));
        return;
    }
    logo->setScale(m_ControlScale);
    logo->setPosition(screenPoint(0.5f, 0.55f));
    gaugeLayer->addChild(logo, TagClearLogo, TagClearLogo);
    logo->runAction(Sequence::create(DelayTime::create(kClearToLeaveSeconds), CallFunc::create(leave)));
}

void GameScene::finalClosingStep() {
    // Both values must be in place before CheckScenario is posted, since checkScenario picks the
    // closing branch by m_FinalStage and its first step by page 0.
    m_FinalStage = true;
    m_TalkPage = 0;
    // TagGrid is left out on purpose of the closing talk: finalProduction still needs the grid
    // with its background and player for the last effects.
    for (int tag : {TagSatiLayer, TagGaugeLayer, TagTopLayer, TagUnderLayer, TagAdImage}) {
        removeChildByTag(tag);
    }
    NativeLauncher::hideBannerAd();
    NotificationCenter::instance().postNotification(Notification::CheckScenario);
}

void GameScene::changeScene() {
    // The flag is shared with leaveMeditation, so a clear and a departure to the title or options
    // cannot both replace the scene.
    if (m_SceneChanging) {
        return;
    }
    m_SceneChanging = true;
    Store& saved = store();
    // Resets what belongs to the finished part, so that the next meditation begins with an empty
    // gauge and without Mara.
    saved.setBool("MeisoStart", false);
    saved.setBool("GameFlag", false);
    saved.setBool("MaraAppearFlag", false);
    saved.setFloat("SamadhiGuage", 0.0f);
    NotificationCenter::instance().postNotification(Notification::SaveSatiStatus);
    if (!satiLayer()) {
        // The last chapter's closing step took the field down: the next part starts from an empty one
        // all the same, whatever an earlier departure saved.
        SatiLayer::saveEmptyStatus();
    }
    // Written after the field has been asked to save, so that zero is the value that stands even
    // if that save touches the same key. The flush then stores the whole reset at once.
    saved.setFloat("TotalMaraPower", 0.0f);
    saved.flush();

    DataManager* data = DataManager::sharedDataManager();
    // Raised before the story scene is created, so AdvScene is built with the new chapter already
    // current.
    data->m_CurrentChapter += 1;
    Scene* story = AdvScene::createScene();
    if (!story) {
        logError("GameScene: the story of chapter %d could not be opened", data->m_CurrentChapter);
        return;
    }
    Director::instance().replaceScene(
        TransitionScene::create(TransitionStyle::FadeThroughBlack, 2.0f, story));
}

// --- Closing effects of the last chapter -----------------------------------------------------------------

void GameScene::finalProduction(int kind) {
    showTextLayer(false);
    // Also silences the effects, so an earthquake sound longer than its picture does not run on
    // under the text.
    auto reopen = CallFunc::create([this] {
        Audio::shared().stopAllEffects();
        showTextLayer(true);
    });
    Node* grid = getChildByTag(TagGrid);
    if (!grid) {
        runAction(reopen);
        return;
    }
    const bool android = Director::instance().targetPlatform() == Platform::Android;
    const float height = m_VisibleSize.height;
    // Reduced motion: the waves, the quake and the shuffled tiles become still pauses of the same
    // length, so the sounds and the closing timeline stay as they are.
    const bool still = Accessibility::reducedMotion();
    // One repeat is two moves of 0.05 seconds, which is why the still version waits 0.1 seconds
    // for each: 20 repeats last 2 seconds either way. The amplitude is a share of the visible
    // height, so 0.01 on a height of 1136 is about 11 units.
    auto shake = [height, still](float amplitude, unsigned times) -> FiniteTimeAction* {
        if (still) {
            return DelayTime::create(0.1f * static_cast<float>(times));
        }
        return engine::Repeat::create(Sequence::create(MoveTo::create(0.05f, {0, amplitude * height}),
                                                       MoveTo::create(0.05f, {0, -amplitude * height})),
                                      times);
    };
    auto liquid = [still](float seconds, unsigned waves, float amplitude) -> FiniteTimeAction* {
        if (still) {
            return DelayTime::create(seconds);
        }
        return Liquid::create(seconds, kGridSize, waves, amplitude);
    };
    auto shuffle = [still](float seconds) -> FiniteTimeAction* {
        if (still) {
            return DelayTime::create(seconds);
        }
        return ShuffleTiles::create(seconds, kGridSize, 50);
    };
    // The last picture grows as it fades; with reduced motion it only fades.
    auto fadeAway = [still](float scale) -> FiniteTimeAction* {
        if (still) {
            return FadeOut::create(5.0f);
        }
        return Spawn::create(ScaleTo::create(5.0f, scale), FadeOut::create(5.0f));
    };
    switch (kind) {
    case 0:
        grid->runAction(Sequence::create(liquid(2.0f, 100, 2.0f), reopen));
        break;
    case 1:
        Audio::shared().playEffect("se_earthquake.mp3");
        grid->runAction(Sequence::create(
            Spawn::create(liquid(2.0f, 50, android ? 6.0f : 14.0f), shake(0.01f, 20)),
            reopen));
        break;
    case 2: {
        // Timeline: quake for 3 seconds, explosion and shuffle for 5, an empty pause of 2, then
        // the dialogue after 10 seconds in all.
        grid->runAction(Sequence::create(
            CallFunc::create([] { Audio::shared().playEffect("se_earthquake.mp3"); }),
            Spawn::create(liquid(3.0f, 50, android ? 12.0f : 28.0f), shake(0.03f, 30)),
            CallFunc::create([] {
                Audio::shared().stopAllEffects();
                Audio::shared().playEffect("se_explosion.mp3");
            }),
            shuffle(5.0f), DelayTime::create(2.0f), reopen));
        if (Node* background = grid->getChildByTag(TagBackground)) {
            // The 3 second delay matches the quake in the grid's sequence, so the fade begins with
            // the explosion and ends with the shuffle at second 8. The player's fade below keeps
            // the same times.
            background->runAction(Sequence::create(DelayTime::create(3.0f), fadeAway(10.0f)));
        }
        if (Node* player = grid->getChildByTag(TagPlayer)) {
            player->runAction(Sequence::create(DelayTime::create(3.0f), fadeAway(3.0f)));
        }
        break;
    }
    default:
        // An unknown kind has no effect to show but still brings the dialogue back.
        runAction(reopen);
        break;
    }
}
