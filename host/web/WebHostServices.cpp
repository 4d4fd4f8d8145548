/*
 * Forwards the game's requests to the page's JavaScript host object and logs each one. Strings
 * cross as UTF-8 pointers that the EM_JS functions decode before calling the page. The reset
 * dialog and the demo video answer through the main thread queue, while a share is answered later
 * by the page itself. The advert banners and interstitials end at the log.
 */
#include "WebHostServices.h"

#include "app/NativeCallbacks.h"
#include "engine/Log.h"
#include "text/UiText.h"

#include <emscripten.h>

// The page's side of each request: host.js installs Module.sorahamiHost before the game starts.
// clang-format off
EM_JS(int, web_confirm, (const char* title, const char* text), {
    return Module.sorahamiHost.confirm(UTF8ToString(title), UTF8ToString(text)) ? 1 : 0;
});
EM_JS(void, web_open_url, (const char* url), {
    Module.sorahamiHost.openUrl(UTF8ToString(url));
});
// All four strings become JavaScript strings before the page is called, so it may keep them after
// the C++ buffers are gone.
EM_JS(void, web_share, (const char* text, const char* hashtag, const char* links, const char* imagePath), {
    Module.sorahamiHost.share(UTF8ToString(text), UTF8ToString(hashtag), UTF8ToString(links),
                              UTF8ToString(imagePath));
});
EM_JS(void, web_notify, (const char* text, int delaySeconds, int id), {
    Module.sorahamiHost.scheduleNotification(UTF8ToString(text), delaySeconds, id);
});
EM_JS(void, web_cancel_notification, (int id), {
    Module.sorahamiHost.cancelNotification(id);
});
EM_JS(void, web_alert, (const char* title, const char* text), {
    Module.sorahamiHost.alert(UTF8ToString(title), UTF8ToString(text));
});
// clang-format on

WebHostServices::WebHostServices(MainThreadQueue& queue) : m_queue(queue) {}

void WebHostServices::showAlert() {
    engine::logInfo("host: showAlert");
    const UiTextTable& texts = UiText::current();
    // Only a yes is posted; after a refusal the game gets no callback.
    if (web_confirm(texts.resetDialogTitle, texts.resetDialogText)) {
        m_queue.post(callbackAlertResult);
    }
}

void WebHostServices::launchUrl(const std::string& url) {
    engine::logInfo("host: launchUrl %s", url.c_str());
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        engine::logWarning("host: not opening \"%s\": only http and https links are opened", url.c_str());
        return;
    }
    web_open_url(url.c_str());
}

void WebHostServices::sendSocial(const std::string& text, const std::string& hashtag, const std::string& links,
                                 const std::string& imagePath) {
    engine::logInfo("host: sendSocial text=\"%s\" hashtag=\"%s\" links=\"%s\" image=%s", text.c_str(),
                    hashtag.c_str(), links.c_str(), imagePath.c_str());
    // The page answers with sorahami_posted_social() once the share went out.
    web_share(text.c_str(), hashtag.c_str(), links.c_str(), imagePath.c_str());
}

void WebHostServices::showLocalNotification(const std::string& text, int delaySeconds, int id) {
    engine::logInfo("host: showLocalNotification id=%d in %d s: %s", id, delaySeconds, text.c_str());
    web_notify(text.c_str(), delaySeconds, id);
}

// Takes the id that was given to showLocalNotification; the page does the matching, as nothing is
// remembered here.
void WebHostServices::cancelLocalNotification(int id) {
    engine::logInfo("host: cancelLocalNotification id=%d", id);
    web_cancel_notification(id);
}

void WebHostServices::showIntersAd() {
    engine::logInfo("host: showIntersAd (placeholder)");
}
void WebHostServices::hideIntersAd() {
    engine::logInfo("host: hideIntersAd");
}
void WebHostServices::showBannerAd(bool large) {
    engine::logInfo("host: showBannerAd large=%d (placeholder)", large ? 1 : 0);
}
void WebHostServices::hideBannerAd() {
    engine::logInfo("host: hideBannerAd");
}

void WebHostServices::showMovieAd() {
    engine::logInfo("host: showMovieAd (demo video)");
    // No video is shown: the result is posted with a delay of DemoVideoFrames, 100 frames.
    m_queue.post(callbackMovieResult, DemoVideoFrames);
}

// The text comes first here but the title comes first in web_alert, so the arguments swap places.
void WebMessageBox::show(const std::string& text, const std::string& title) {
    engine::logInfo("message box: %s %s", title.c_str(), text.c_str());
    web_alert(title.c_str(), text.c_str());
}
