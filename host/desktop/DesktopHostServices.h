#pragma once

#include "HostServices.h"
#include "MainThreadQueue.h"

#include <string>

struct SDL_Window;

// The desktop's answers to the game's host requests. In a window the data-reset alert is a real
// dialog and links open in the browser; headless, every request is only logged. Adverts are
// placeholders; the rewarded video is a demo that answers like a phone host after a short while.
class DesktopHostServices final : public HostServices {
public:
    DesktopHostServices(MainThreadQueue& queue, SDL_Window* window, std::string shareDirectory);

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

    // Frames the demo video "plays" before it reports success.
    static constexpr int DemoVideoFrames = 100;

private:
    MainThreadQueue& m_queue;
    SDL_Window* m_window;
    std::string m_shareDirectory;
};

// Starts `program` with the arguments, without a shell, and does not wait. False when it could not start.
bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments);
