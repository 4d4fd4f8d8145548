#pragma once

// The game's requests to its host. Each function is one host service call; the ones marked
// "no host call" are kept at their call sites for hosts that need them and do nothing here.
class NativeLauncher {
public:
    NativeLauncher() = delete;

    static void showAlert();
    static void launchUrl(const char* url);
    static void sendSocial(const char* text, const char* hashtag, const char* links, const char* imagePath);
    static void LocalNotification(const char* text, int seconds, int id);
    static void stopLocalNotification(int id);
    static void showIntersAd();
    static void hideIntersAd();
    static void showBannerAd(bool large);
    static void hideBannerAd();
    static void showMovieAd();

    // No host call.
    static void loadIntersAd();
    static void loadMovieAd();
    static void responseOn();
    static void responseOff();
};
