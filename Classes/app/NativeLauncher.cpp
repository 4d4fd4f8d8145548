/*
 * Passes the game's requests on to the installed host, looking it up through
 * HostServices::shared() at every call, so a host replaced later takes effect at once. C strings
 * become std::string on the way.
 */
#include "app/NativeLauncher.h"

#include "app/HostServices.h"

namespace {

// Building a std::string from a null pointer is undefined behaviour, so null becomes an empty
// string and the host cannot tell the two apart.
std::string text(const char* value) {
    return value ? value : "";
}

} // namespace

void NativeLauncher::showAlert() {
    HostServices::shared().showAlert();
}

void NativeLauncher::launchUrl(const char* url) {
    HostServices::shared().launchUrl(text(url));
}

void NativeLauncher::sendSocial(const char* message, const char* hashtag, const char* links,
                                const char* imagePath) {
    HostServices::shared().sendSocial(text(message), text(hashtag), text(links), text(imagePath));
}

// Both numbers are int, so swapped arguments would still compile: the delay comes first, then the
// id.
void NativeLauncher::LocalNotification(const char* message, int seconds, int id) {
    HostServices::shared().showLocalNotification(text(message), seconds, id);
}

void NativeLauncher::stopLocalNotification(int id) {
    HostServices::shared().cancelLocalNotification(id);
}
void NativeLauncher::showIntersAd() {
    HostServices::shared().showIntersAd();
}
void NativeLauncher::hideIntersAd() {
    HostServices::shared().hideIntersAd();
}
void NativeLauncher::showBannerAd(bool large) {
    HostServices::shared().showBannerAd(large);
}
void NativeLauncher::hideBannerAd() {
    HostServices::shared().hideBannerAd();
}
void NativeLauncher::showMovieAd() {
    HostServices::shared().showMovieAd();
}

// These four do nothing. GameApplication calls responseOn() and responseOff() around its
// background changes, without effect on the host.
void NativeLauncher::loadIntersAd() {}
void NativeLauncher::loadMovieAd() {}
void NativeLauncher::responseOn() {}
void NativeLauncher::responseOff() {}
