#pragma once

#include "MainThreadQueue.h"
#include "app/HostServices.h"
#include "engine/MessageBox.h"

#include <string>

// The page's answers to the game's host requests (the JavaScript half is host/web/shell/host.js):
// links open in a new tab (http and https only); the data-reset alert is the browser's confirm();
// a share goes through the Web Share API where the browser has it (picture and text), else the
// picture is downloaded and the text copied, and counts as posted only when it was; reminders are
// the Notification API's while the page lives in the background, where the player granted them
// (else none, logged once). Adverts are placeholders and the rewarded video a demo, as on the desktop.
class WebHostServices final : public HostServices {
public:
    explicit WebHostServices(MainThreadQueue& queue);

    void showAlert() override;
    void launchUrl(const std::string& url) override;
    void sendSocial(const std::string& text, const std::string& hashtag, const std::string& links,
                    const std::string& imagePath) override;
    void showLocalNotification(const std::string& text, int delaySeconds, int id) override;
    void cancelLocalNotification(int id) override;
    void showIntersAd() override;
    void hideIntersAd() override;
    void showBannerAd(bool large) override;
    void hideBannerAd() override;
    void showMovieAd() override;

    // Frames the demo video "plays" before it reports success (as the desktop's).
    static constexpr int DemoVideoFrames = 100;

private:
    MainThreadQueue& m_queue;
};

// The browser's alert(): modal, returns once the player has dismissed it.
class WebMessageBox final : public engine::MessageBox {
public:
    void show(const std::string& text, const std::string& title) override;
};
