#include "DesktopHostServices.h"

#include "NativeCallbacks.h"
#include "engine/Log.h"

#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        engine::logError("cannot start %s: %s", program.c_str(), std::strerror(error));
        return false;
    }
    // Reap it when it ends so it leaves no zombie; xdg-open returns quickly.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

DesktopHostServices::DesktopHostServices(MainThreadQueue& queue, SDL_Window* window,
                                         std::string shareDirectory)
    : m_queue(queue), m_window(window), m_shareDirectory(std::move(shareDirectory)) {}

void DesktopHostServices::showAlert() {
    engine::logInfo("host: showAlert");
    if (!m_window) {
        engine::logInfo("host: headless, the data reset is not confirmed");
        return;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "キャンセル"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "初期化する"},
    };
    const SDL_MessageBoxData data = {SDL_MESSAGEBOX_WARNING,
                                     m_window,
                                     "データの初期化",
                                     "すべてのデータを初期化します。よろしいですか？",
                                     2,
                                     buttons,
                                     nullptr};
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
    if (!m_window) {
        return;
    }
    spawnDetached("xdg-open", {url});
}

void DesktopHostServices::sendSocial(const std::string& text, const std::string& hashtag,
                                     const std::string& links, const std::string& imagePath) {
    engine::logInfo("host: sendSocial text=\"%s\" hashtag=\"%s\" links=\"%s\" image=%s", text.c_str(),
                    hashtag.c_str(), links.c_str(), imagePath.c_str());
    // The desktop's share sheet: a file beside the saved data that holds what would be shared.
    const std::string path = m_shareDirectory + "share.txt";
    std::ofstream file(path, std::ios::trunc);
    file << text << "\n" << hashtag << "\n" << links << "\n" << imagePath << "\n";
    if (!file) {
        engine::logError("host: cannot write %s", path.c_str());
    }
}

void DesktopHostServices::showLocalNotification(const std::string& text, int delaySeconds, int id) {
    engine::logInfo("host: showLocalNotification id=%d in %d s: %s", id, delaySeconds, text.c_str());
}

void DesktopHostServices::cancelLocalNotification(int id) {
    engine::logInfo("host: cancelLocalNotification id=%d", id);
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

void DesktopHostServices::showMovieAd() {
    engine::logInfo("host: showMovieAd (demo video)");
    m_queue.post(callbackMovieResult, DemoVideoFrames);
}
