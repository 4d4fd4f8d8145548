#pragma once

#include "MainThreadQueue.h"
#include "ReminderTimer.h"
#include "app/HostServices.h"

#include <memory>
#include <string>

struct SDL_Window;

// The desktop's answers to the game's host requests. In a window the data-reset alert is a real
// dialog and links open in the browser; headless, every request is only logged. Adverts are
// placeholders; the rewarded video is a demo that answers like a phone host after a short while.
// Local notifications are reminders of the session's service manager, which fire after the
// program has ended; a share is a picture and a text file in the "shares" folder of the data
// directory, and counts as posted once both are written.
class DesktopHostServices final : public HostServices {
public:
    // `dataDirectory` ends with a slash; `reminders` is null where the session offers none.
    DesktopHostServices(MainThreadQueue& queue, SDL_Window* window, std::string dataDirectory,
                        std::unique_ptr<ReminderTimer> reminders);

    // The session's reminders, or null after logging once why there are none. Headless programs
    // (tests, automation) never set any.
    static std::unique_ptr<ReminderTimer> openReminders(bool headless, const std::string& dataDirectory);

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
    std::string m_dataDirectory;
    std::unique_ptr<ReminderTimer> m_reminders;
};

// Starts `program` with the arguments, without a shell, and does not wait. False when it could not start.
bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments);
