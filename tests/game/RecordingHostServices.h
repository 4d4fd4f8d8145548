/*
 * Stands in for the app's host services in tests: each override turns its arguments into strings
 * and hands them to record(), which appends one entry to a single list. A test calls install()
 * before the code under test, then compares calls() with the exact list it expects, so order and
 * repeats count too.
 */
#pragma once

#include "app/HostServices.h"

#include <string>
#include <vector>

// Remembers every host request with its arguments, in order.
class RecordingHostServices final : public HostServices {
public:
    // The defaulted equality lets a test compare whole vectors of calls at once. Arguments are
    // positional, in the order of the method's parameters.
    struct Call {
        std::string method;
        std::vector<std::string> arguments;
        bool operator==(const Call&) const = default;
    };

    void showAlert() override { record("showAlert", {}); }
    void launchUrl(const std::string& url) override { record("launchUrl", {url}); }
    void sendSocial(const std::string& text, const std::string& hashtag, const std::string& links,
                    const std::string& imagePath) override {
        record("sendSocial", {text, hashtag, links, imagePath});
    }
    void showLocalNotification(const std::string& text, int delaySeconds, int id) override {
        // Numbers are kept as decimal text, so id 1 is matched as "1".
        record("showLocalNotification", {text, std::to_string(delaySeconds), std::to_string(id)});
    }
    void cancelLocalNotification(int id) override { record("cancelLocalNotification", {std::to_string(id)}); }
    void showIntersAd() override { record("showIntersAd", {}); }
    void hideIntersAd() override { record("hideIntersAd", {}); }
    void showBannerAd(bool large) override { record("showBannerAd", {large ? "true" : "false"}); }
    void hideBannerAd() override { record("hideBannerAd", {}); }
    void showMovieAd() override { record("showMovieAd", {}); }

    const std::vector<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    // Installs a fresh recorder as the shared host and returns it.
    static RecordingHostServices& install() {
        auto host = std::make_unique<RecordingHostServices>();
        // Taken before the move, since the pointer may be empty afterwards. The reference is good
        // only while this recorder stays the shared host.
        RecordingHostServices& ref = *host;
        HostServices::setShared(std::move(host));
        return ref;
    }

private:
    void record(std::string method, std::vector<std::string> arguments) {
        m_calls.push_back({std::move(method), std::move(arguments)});
    }
    std::vector<Call> m_calls;
};
