// The book, sharing, and the login and review bonuses of the meditation scene.
#include "app/DataManager.h"
#include "app/GameLinks.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "engine/Audio.h"
#include "engine/Capture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/NotificationCenter.h"
#include "engine/Store.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"
#include "text/UiText.h"

using namespace engine;

namespace {

// The daily bonuses re-open only while fewer pens than this have been given as bonuses.
constexpr int DailyBonusPenLimit = 30;
constexpr const char* ScreenshotFile = "screenshot.jpg";
// Long enough for two frames without the closed box to be drawn: the capture takes the last frame drawn.
constexpr float CaptureDelaySeconds = 0.05f;

// One feather pen more; the login and share bonuses count it against the daily re-opening's limit.
void grantFeather(bool countsTowardsDailyLimit) {
    DataManager::addToCount("FeatherNum", 1);
    if (countsTowardsDailyLimit) {
        DataManager::addToCount("PresentFeather", 1);
    }
}

} // namespace

void GameScene::callBackBook(Node*) {
    if (m_Chapter <= 2) {
        buzz(UiText::current().bookLocked);
        return;
    }
    MenuLayer* overlay = openOverlay();
    if (!overlay) {
        return;
    }
    // The plate comes back with "CloseBox" when the book is closed.
    Node* under = layer(TagUnderLayer);
    Node* menu = under ? under->getChildByTag(TagUnderMenu) : nullptr;
    Node* book = menu ? menu->getChildByTag(TagBookButton) : nullptr;
    if (Node* plate = book ? book->getChildByTag(TagBookPlate) : nullptr) {
        plate->setVisible(false);
    }
    setTalk(true);
    overlay->showBookClose();
    overlay->showBook(DataManager::sharedDataManager()->m_BookPage);
}

void GameScene::callBackLogin(Node* sender) {
    Store& s = store();
    if (!s.getBool("OpenLogin")) {
        Audio::shared().playEffect("se_decision.mp3");
        s.setBool("OpenLogin", true);
        s.flush();
        grantFeather(true);
        createFeather();
        MessageBox::shared().show(UiText::current().loginBonusText, UiText::current().loginBonusTitle);
    }
    if (sender) {
        sender->removeFromParent();
    }
}

void GameScene::callBackShare(Node*) {
    // The phone's own share sheet says whether anything was posted; elsewhere the box announces the bonus.
    const Store& s = store();
    const bool bonusOpen =
        !s.getBool("PostedShare") && DataManager::savedCount("PresentFeather") < DailyBonusPenLimit;
    if (Director::instance().targetPlatform() != Platform::Android && bonusOpen) {
        if (MenuLayer* overlay = openOverlay()) {
            overlay->showConfiBox(2);
        }
        return;
    }
    NotificationCenter::instance().postNotification(Notification::SelectedShare);
}

void GameScene::selectedShare() {
    // Wait until the scene has been drawn without the box that asked, then take the picture. The
    // scheduled call goes with the scene if it is replaced meanwhile.
    scheduleOnce(
        [](float) {
            captureScreen(ScreenshotFile, [](bool succeeded, const std::string&) {
                if (!succeeded) {
                    logError("GameScene: the screenshot could not be taken; nothing is shared");
                    return;
                }
                const std::string links = std::string("iOS ") + GameLinks::ShortLinkIos + "\nAndroid " +
                                          GameLinks::ShortLinkAndroid;
                const std::string picture = FileUtils::instance().writablePath() + ScreenshotFile;
                const UiTextTable& texts = UiText::current();
                NativeLauncher::sendSocial(texts.shareText, texts.shareHashtag, links.c_str(),
                                           picture.c_str());
            });
        },
        "share.capture", CaptureDelaySeconds);
}

void GameScene::postedSocial() {
    Store& s = store();
    if (s.getBool("PostedShare")) {
        MessageBox::shared().show(UiText::current().posted, "");
        return;
    }
    s.setBool("PostedShare", true);
    s.flush();
    grantFeather(true);
    createFeather();
    MessageBox::shared().show(UiText::current().shareBonusText, UiText::current().shareBonusTitle);
}

// No control of the scene is bound to this: a pen in return for a store review is an incentivised
// review, which the stores' rules forbid. The box and its answer still work if a control is added.
void GameScene::callBackReview(Node*) {
    if (MenuLayer* overlay = openOverlay()) {
        overlay->showConfiBox(3);
    }
}

void GameScene::selectedReview() {
    Store& s = store();
    if (!s.getBool("OpenReview")) {
        NativeLauncher::launchUrl(GameLinks::StorePage);
        s.setBool("OpenReview", true);
        s.flush();
        // Given once for ever: it does not count towards the daily bonuses' limit.
        grantFeather(false);
        createFeather();
        MessageBox::shared().show(UiText::current().reviewBonusText, UiText::current().reviewBonusTitle);
    }
    Node* top = layer(TagTopLayer);
    Node* menu = top ? top->getChildByTag(TagTopMenu) : nullptr;
    if (menu) {
        menu->removeChildByTag(TagReviewButton);
    }
}
