#pragma once

#include <memory>
#include <string>

// What the game asks of the host it runs in (the Android activity, the desktop program, a test).
// Each call is one request; results come back through the functions of NativeCallbacks.h,
// always on the main thread.
class HostServices {
public:
    virtual ~HostServices() = default;

    // Asks the player to confirm the reset of all data; on confirmation the host calls callbackAlertResult().
    virtual void showAlert() = 0;
    virtual void launchUrl(const std::string& url) = 0;
    virtual void sendSocial(const std::string& text, const std::string& hashtag, const std::string& links,
                            const std::string& imagePath) = 0;
    // Schedules local notification `id` to fire `delaySeconds` from now; a later one with the same id
    // replaces it.
    virtual void showLocalNotification(const std::string& text, int delaySeconds, int id) = 0;
    virtual void cancelLocalNotification(int id) = 0;
    virtual void showIntersAd() = 0;
    virtual void hideIntersAd() = 0;
    virtual void showBannerAd(bool large) = 0;
    virtual void hideBannerAd() = 0;
    // Plays a rewarded video; the host answers with callbackMovieResult() or callbackMovieFailed().
    virtual void showMovieAd() = 0;

    // The installed host; a logging one that only writes each call to the log when none was installed.
    static HostServices& shared();
    static void setShared(std::unique_ptr<HostServices> host);
};
