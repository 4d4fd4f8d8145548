#pragma once

#include "app/HostServices.h"
#include "engine/MessageBox.h"

#include <initializer_list>
#include <jni.h>
#include <memory>
#include <string>

// The host activity class, found once and held by a global reference: FindClass looks in the class
// loader of the Java code that called into native code, and on a thread attached later (which has
// none) only in the system class loader, which does not know the application's classes on Android.
// Made in JNI_OnLoad, the class is the application's. Calls must come from a thread attached to the
// JVM.
class JniHostCalls {
public:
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

    // classPath as FindClass takes it, e.g. "app/sorahami/HostActivity"; looked up on this thread.
    JniHostCalls(JavaVM* vm, std::string classPath);
    ~JniHostCalls();
    JniHostCalls(const JniHostCalls&) = delete;
    JniHostCalls& operator=(const JniHostCalls&) = delete;

    // Calls the static void method; false when it was not called (no class, no such method, a
    // thread the JVM does not know, an argument the JVM could not take). A missing method is silent.
    bool callStatic(const char* method, const char* signature, std::initializer_list<Argument> arguments);
    const std::string& classPath() const { return m_classPath; }
    bool hasClass() const { return m_class != nullptr; }

private:
    JNIEnv* attachedEnv() const;

    JavaVM* m_vm;
    std::string m_classPath;
    jclass m_class = nullptr; // a global reference
};

// HostServices inside a JVM: each request calls the static void method of the same name on the
// host activity class. A method the class lacks is skipped without a word, so older hosts keep
// working.
class JniHostServices final : public HostServices {
public:
    // hostClass is a class path as FindClass takes it, looked up now on this thread.
    JniHostServices(JavaVM* vm, std::string hostClass);
    explicit JniHostServices(std::shared_ptr<JniHostCalls> calls);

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

    const std::string& hostClass() const { return m_calls->classPath(); }

private:
    std::shared_ptr<JniHostCalls> m_calls;
};

// The platform message box of a JVM host: the host class's static showMessageBox(String text,
// String title), which shows the box and returns at once. A host without it gets the text in the log.
class JniMessageBox final : public engine::MessageBox {
public:
    explicit JniMessageBox(std::shared_ptr<JniHostCalls> calls) : m_calls(std::move(calls)) {}
    void show(const std::string& text, const std::string& title) override;

private:
    std::shared_ptr<JniHostCalls> m_calls;
};
