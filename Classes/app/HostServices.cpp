/*
 * Keeps the single host object that receives the game's requests. setShared() moves a host into a
 * static pointer that owns it, and shared() returns it by reference, first filling an empty
 * pointer with a host that turns each request into a log line.
 */
#include "app/HostServices.h"

#include "engine/Log.h"

namespace {

// Used until a host installs its own: every request is logged and goes nowhere.
class LoggingHostServices final : public HostServices {
public:
    void showAlert() override { engine::logInfo("host: showAlert"); }
    void launchUrl(const std::string& url) override { engine::logInfo("host: launchUrl %s", url.c_str()); }
    void sendSocial(const std::string& text, const std::string& hashtag, const std::string& links,
                    const std::string& imagePath) override {
        engine::logInfo("host: sendSocial text=\"%s\" hashtag=\"%s\" links=\"%s\" image=%s", text.c_str(),
                        hashtag.c_str(), links.c_str(), imagePath.c_str());
    }
    void showLocalNotification(const std::string& text, int delaySeconds, int id) override {
        engine::logInfo("host: showLocalNotification id=%d in %d s: %s", id, delaySeconds, text.c_str());
    }
    void cancelLocalNotification(int id) override {
        engine::logInfo("host: cancelLocalNotification id=%d", id);
    }
    void showIntersAd() override { engine::logInfo("host: showIntersAd"); }
    void hideIntersAd() override { engine::logInfo("host: hideIntersAd"); }
    void showBannerAd(bool large) override { engine::logInfo("host: showBannerAd large=%d", large ? 1 : 0); }
    void hideBannerAd() override { engine::logInfo("host: hideBannerAd"); }
    // Neither movie callback follows from here, so a caller waiting for a result gets none from
    // this host.
    void showMovieAd() override { engine::logInfo("host: showMovieAd"); }
};

// A function-local static is built on first use, so a host can be installed even during static
// initialisation.
std::unique_ptr<HostServices>& installed() {
    static std::unique_ptr<HostServices> host;
    return host;
}

} // namespace

HostServices& HostServices::shared() {
    auto& host = installed();
    if (!host) {
        host = std::make_unique<LoggingHostServices>();
    }
    return *host;
}

// The previous host is destroyed here, so references taken earlier from shared() must not be kept.
// Passing null brings the logging host back at the next shared().
void HostServices::setShared(std::unique_ptr<HostServices> host) {
    installed() = std::move(host);
}
