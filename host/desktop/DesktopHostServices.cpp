/*
 * Carries out what the game asks of the desktop: a confirmation dialog, opening links, sharing a
 * picture with text, reminders and ads. Answers to the game are posted to the queue instead of
 * being called from inside the request, and a request that fails or is declined is logged or
 * dropped without an answer. The window and the reminder timer may both be null: without a window
 * no dialog or browser opens, and without a timer reminders are only logged. Sharing writes files
 * under the data directory and needs neither of them.
 */
#include "DesktopHostServices.h"

#include "app/NativeCallbacks.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "text/UiText.h"

#include <SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <thread>

namespace {

// Whether anything at all is at `path`, a link (even one that leads nowhere or in a loop) included:
// a share never writes through a name that is taken. nullopt, with `error` set, when it cannot be told.
std::optional<bool> taken(const std::filesystem::path& path, std::error_code& error) {
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    // A missing name can arrive as an error as well as a not_found status. It is the good case
    // here, so the error is cleared, or the caller would take a free name for a failed lookup.
    if (error == std::errc::no_such_file_or_directory) {
        error.clear();
        return false;
    }
    if (error) {
        return std::nullopt;
    }
    return status.type() != std::filesystem::file_type::not_found;
}

// "share-20260101-093000", or with "-2", "-3"... when a share of that second exists already; "" (and
// `error` set) when the folder cannot be looked into.
std::string freeShareName(const std::filesystem::path& folder, std::error_code& error) {
    const std::time_t now = static_cast<std::time_t>(engine::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "share-%Y%m%d-%H%M%S", &local);
    std::string name = stamp;
    for (int n = 2;; ++n) {
        const std::optional<bool> picture = taken(folder / (name + ".jpg"), error);
        // The second lookup is skipped when the first fails, because it would overwrite the error
        // the caller reports.
        const std::optional<bool> words = picture ? taken(folder / (name + ".txt"), error) : std::nullopt;
        if (!picture || !words) {
            return "";
        }
        // Both names must be free, since the pair shares one stem. A leftover text file without
        // its picture is enough to move on to the next number.
        if (!*picture && !*words) {
            return name;
        }
        // Built from the stamp and not from the last name tried, so the third try ends in "-3" and
        // not in "-2-3".
        name = std::string(stamp) + "-" + std::to_string(n);
    }
}

} // namespace

// True means only that the program was started; its exit status is collected and dropped.
bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = startProgram(program, arguments);
    if (pid < 0) {
        return false;
    }
    // Reap it when it ends so it leaves no zombie; xdg-open returns quickly.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

DesktopHostServices::DesktopHostServices(MainThreadQueue& queue, SDL_Window* window,
                                         std::string dataDirectory, std::unique_ptr<ReminderTimer> reminders)
    : m_queue(queue), m_window(window), m_dataDirectory(std::move(dataDirectory)),
      m_reminders(std::move(reminders)) {}

std::unique_ptr<ReminderTimer> DesktopHostServices::openReminders(bool headless,
                                                                  const std::string& dataDirectory) {
    std::string whyNot = "the program runs headless";
    std::unique_ptr<ReminderTimer> reminders;
    if (!headless) {
        // One save's reminders never replace another's: the unit names carry a digest of its folder.
        uint32_t digest = 2166136261u;
        // Each byte is mixed in by xor and then multiplied, with unsigned wraparound keeping 32
        // bits. The same path text gives the same scope on every start; changing the constants or
        // the spelling of the path would give the same save another scope.
        for (unsigned char c : dataDirectory) {
            digest = (digest ^ c) * 16777619u;
        }
        // Eight hex digits, padded with zeros, and the terminator.
        char scope[9];
        std::snprintf(scope, sizeof scope, "%08x", digest);
        reminders = ReminderTimer::open(ReminderTimer::currentEnvironment(scope), whyNot);
    }
    if (!reminders) {
        engine::logWarning("host: reminders are unavailable (%s); the game goes on without them",
                           whyNot.c_str());
    }
    return reminders;
}

void DesktopHostServices::showAlert() {
    engine::logInfo("host: showAlert");
    if (!m_window) {
        engine::logInfo("host: headless, the data reset is not confirmed");
        return;
    }
    const UiTextTable& texts = UiText::current();
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, texts.resetDialogCancel},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, texts.resetDialogConfirm},
    };
    const SDL_MessageBoxData data = {
        SDL_MESSAGEBOX_WARNING, m_window, texts.resetDialogTitle, texts.resetDialogText, 2, buttons, nullptr};
    // Starts as the cancel button's id. Only id 1 confirms, so closing the dialog without choosing
    // a button changes nothing.
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        engine::logError("host: cannot show the confirmation dialog: %s", SDL_GetError());
        return;
    }
    if (pressed == 1) {
        m_queue.post(callbackAlertResult);
    }
}

void DesktopHostServices::launchUrl(const std::string& url) {
    engine::logInfo("host: launchUrl %s", url.c_str());
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        engine::logWarning("host: not opening \"%s\": only http and https links are opened", url.c_str());
        return;
    }
    // Checked after the scheme, so a headless run still logs a refused link.
    if (!m_window) {
        return;
    }
    spawnDetached("xdg-open", {url});
}

void DesktopHostServices::sendSocial(const std::string& text, const std::string& hashtag,
                                     const std::string& links, const std::string& imagePath) {
    engine::logInfo("host: sendSocial text=\"%s\" hashtag=\"%s\" links=\"%s\" image=%s", text.c_str(),
                    hashtag.c_str(), links.c_str(), imagePath.c_str());
    // The desktop's share sheet: the picture and its text side by side, where the player can pick
    // them up and post them. One pair per share; nothing counts as posted unless both are whole.
    const std::filesystem::path folder = std::filesystem::path(m_dataDirectory) / "shares";
    // Filesystem calls report through this code instead of throwing. A folder that already exists
    // is not an error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        engine::logError("host: cannot make %s: %s; nothing is shared", folder.c_str(),
                         error.message().c_str());
        return;
    }
    const std::string name = freeShareName(folder, error);
    if (name.empty()) {
        engine::logError("host: cannot look into %s: %s; nothing is shared", folder.c_str(),
                         error.message().c_str());
        return;
    }
    const std::filesystem::path stem = folder / name;
    std::filesystem::path picture = stem;
    picture += ".jpg";
    std::filesystem::path words = stem;
    words += ".txt";
    // Without an overwrite option the copy fails if the target exists, so a picture that appeared
    // after the name was chosen is kept and the share is given up.
    std::filesystem::copy_file(imagePath, picture, error);
    if (error) {
        engine::logError("host: cannot copy the picture %s: %s; nothing is shared", imagePath.c_str(),
                         error.message().c_str());
        return;
    }
    std::ofstream file(words, std::ios::trunc);
    file << text << "\n" << hashtag << "\n" << links << "\n";
    // Closing flushes the buffered text, so a full disk shows up in the stream state before it is
    // tested below. Testing before the close could miss it.
    file.close();
    if (!file) {
        engine::logError("host: cannot write %s; nothing is shared", words.c_str());
        // Takes the picture back, as it must not stay behind as a share without its words.
        std::filesystem::remove(picture, error);
        return;
    }
    engine::logInfo("host: shared as %s and %s", picture.c_str(), words.c_str());
    // Reached only when both files are written; every earlier return leaves the game without a
    // posted answer.
    m_queue.post(callbackPostedSocial);
}

void DesktopHostServices::showLocalNotification(const std::string& text, int delaySeconds, int id) {
    engine::logInfo("host: showLocalNotification id=%d in %d s: %s", id, delaySeconds, text.c_str());
    // Null when headless or when the timer could not be opened; the request then ends with the log
    // line.
    if (m_reminders) {
        m_reminders->schedule(text, delaySeconds, id);
    }
}

void DesktopHostServices::cancelLocalNotification(int id) {
    engine::logInfo("host: cancelLocalNotification id=%d", id);
    if (m_reminders) {
        m_reminders->cancel(id);
    }
}

void DesktopHostServices::showIntersAd() {
    engine::logInfo("host: showIntersAd (placeholder)");
}
void DesktopHostServices::hideIntersAd() {
    engine::logInfo("host: hideIntersAd");
}
void DesktopHostServices::showBannerAd(bool large) {
    engine::logInfo("host: showBannerAd large=%d (placeholder)", large ? 1 : 0);
}
void DesktopHostServices::hideBannerAd() {
    engine::logInfo("host: hideBannerAd");
}

// No video is played: the result is posted at once with a fixed frame count, with or without a
// window, so the game gets its answer as if a movie had run.
void DesktopHostServices::showMovieAd() {
    engine::logInfo("host: showMovieAd (demo video)");
    m_queue.post(callbackMovieResult, DemoVideoFrames);
}
