/*
 * Turns the host's reports into game events: most are logged and posted as notifications for
 * whichever scene observes them, while the network state is saved in the store instead.
 */
#include "app/NativeCallbacks.h"

#include "app/Notifications.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/NotificationCenter.h"
#include "engine/Store.h"
#include "text/UiText.h"

void callbackAlertResult() {
    engine::logInfo("callbackAlertResult: データ初期化の確認");
    engine::NotificationCenter::instance().postNotification(Notification::DataAllInit);
}

void callbackMovieResult() {
    engine::logInfo("callbackMovieResult: 動画広告の視聴完了");
    engine::NotificationCenter::instance().postNotification(Notification::MovieResult);
}

void callbackMovieFailed() {
    engine::logInfo("callbackMovieFailed: 動画広告の取得失敗");
    // The player is told here, so observers of MovieCancel need not show this message themselves.
    engine::MessageBox::shared().show(UiText::current().movieNotReady, "");
    engine::NotificationCenter::instance().postNotification(Notification::MovieCancel);
}

void callbackPostedSocial() {
    engine::logInfo("callbackPostedSocial: シェア投稿完了");
    engine::NotificationCenter::instance().postNotification(Notification::PostedSocial);
}

void networkResult(bool reachable) {
    engine::logInfo("networkResult: %s", reachable ? "接続あり" : "接続なし");
    engine::Store& store = engine::Store::shared();
    // The key records the error, so the value is inverted: reachable = true saves false. The flush
    // follows at once, without waiting for another save.
    store.setBool("NetWorkError", !reachable);
    store.flush();
}
