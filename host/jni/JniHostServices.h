#pragma once

#include "HostServices.h"

#include <initializer_list>
#include <jni.h>
#include <string>

// HostServices inside a JVM: each request calls the static void method of the same name on the
// host activity class. A method the class lacks is skipped without a word, so older hosts keep
// working. Calls must come from a thread attached to the JVM (the game's main thread).
class JniHostServices final : public HostServices {
public:
    // hostClass is a class path as FindClass takes it, e.g. "app/sorahami/HostActivity".
    JniHostServices(JavaVM* vm, std::string hostClass);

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

    const std::string& hostClass() const { return m_hostClass; }

private:
    // One argument of a host method, in the order of its signature.
    struct Argument {
        enum class Kind { String, Int, Bool };
        Kind kind;
        const std::string* text = nullptr;
        jint number = 0;

        Argument(const std::string& value) : kind(Kind::String), text(&value) {}
        Argument(int value) : kind(Kind::Int), number(value) {}
        Argument(bool value) : kind(Kind::Bool), number(value ? 1 : 0) {}
    };

    // The whole protocol of a call: find the method, convert the strings, call, drop the local references.
    void callStatic(const char* method, const char* signature, std::initializer_list<Argument> arguments);
    JNIEnv* attachedEnv() const;

    JavaVM* m_vm;
    std::string m_hostClass;
    bool m_reportedMissingClass = false;
};
