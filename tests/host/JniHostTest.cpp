// The host protocol in a real JVM: the library calls the Java stand-in of the host activity and
// the stand-in calls the library back. One JVM per process (the invocation API allows no second one),
// started by a global environment before the first test.

#include "Harness.h"
#include "JniHostClass.h"
#include "JniHostServices.h"
#include "JniSpeech.h"
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "engine/FileUtils.h"
#include "engine/MessageBox.h"
#include "engine/NotificationCenter.h"
#include "engine/Store.h"
#include "text/Language.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <jni.h>
#include <string>
#include <thread>
#include <vector>

extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

#if defined(__SANITIZE_ADDRESS__)
// The JVM takes SIGSEGV for its own ends (null checks, safepoint polls): its handler must be the one
// installed, not ASan's.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1";
}
// The JVM lives until the process ends and keeps what it allocated (through os::malloc, and zlib
// streams for the class path's jar); none of it is the game's. Leaks in our own code are still found.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:os::malloc\nleak:os::strdup\nleak:Java_java_util_zip_Inflater_init\n";
}
#endif

namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
// Everything the JVM prints itself (-Xcheck:jni warnings and fatal errors among it).
std::string g_jvmOutput;

extern "C" jint captureJvmOutput(FILE* /*stream*/, const char* format, va_list arguments) {
    char line[2048];
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    g_jvmOutput += line;
    std::fputs(line, stderr);
    return length;
}

// The exported name the JVM derives for a native method of a class (JNI short name).
std::string jniExportName(const std::string& classPath, const std::string& method) {
    std::string name = "Java_";
    for (char c : classPath) {
        if (c == '/') {
            name += '_';
        } else if (c == '_') {
            name += "_1";
        } else if (c == '$') {
            name += "_00024";
        } else {
            name += c;
        }
    }
    return name + "_" + method;
}

struct NativeCallback {
    const char* method;
    const char* signature;
};
constexpr NativeCallback kCallbacks[] = {
    {"callbackAlertResult", "()V"}, {"callbackMovieResult", "()V"},  {"callbackMovieFailed", "()V"},
    {"networkResult", "(Z)V"},      {"callbackPostedSocial", "()V"}, {"nativeInit", "(Ljava/lang/String;)V"},
};

std::u16string javaString(JNIEnv* env, jstring string) {
    const jsize length = env->GetStringLength(string);
    const jchar* chars = env->GetStringChars(string, nullptr);
    std::u16string text(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length));
    env->ReleaseStringChars(string, chars);
    return text;
}

// The calls a stand-in class recorded since the last drain, as "method|argument|...". The class by
// its path (FindClass on this thread), or the class object itself.
std::vector<std::u16string> drainCalls(const char* classPath, jclass hostClass = nullptr) {
    JNIEnv* env = g_env;
    std::vector<std::u16string> calls;
    if (env->PushLocalFrame(8) != JNI_OK) {
        ADD_FAILURE() << "PushLocalFrame failed";
        return calls;
    }
    jclass host = hostClass ? hostClass : env->FindClass(classPath);
    const jmethodID drain =
        host ? env->GetStaticMethodID(host, "drainCalls", "()[Ljava/lang/String;") : nullptr;
    if (!drain) {
        env->ExceptionClear();
        ADD_FAILURE() << classPath << ".drainCalls() not found";
    } else {
        auto recorded = static_cast<jobjectArray>(env->CallStaticObjectMethod(host, drain));
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            ADD_FAILURE() << classPath << ".drainCalls() threw";
            recorded = nullptr;
        }
        for (jsize i = 0; recorded && i < env->GetArrayLength(recorded); ++i) {
            auto call = static_cast<jstring>(env->GetObjectArrayElement(recorded, i));
            calls.push_back(javaString(env, call));
            env->DeleteLocalRef(call);
        }
    }
    env->PopLocalFrame(nullptr);
    return calls;
}

// Runs a static method of the stand-in, as the host does when the player or the system acts.
void callJava(const char* method, const char* signature, jvalue argument = {}) {
    JNIEnv* env = g_env;
    jclass host = env->FindClass(SORAHAMI_JNI_HOST_CLASS);
    ASSERT_NE(host, nullptr);
    const jmethodID id = env->GetStaticMethodID(host, method, signature);
    ASSERT_NE(id, nullptr) << method;
    env->CallStaticVoidMethodA(host, id, &argument);
    const bool threw = env->ExceptionCheck();
    if (threw) {
        env->ExceptionDescribe();
    }
    env->DeleteLocalRef(host);
    EXPECT_FALSE(threw) << method << " threw";
}

class JvmEnvironment : public testing::Environment {
public:
    void SetUp() override {
        std::string classPath = std::string("-Djava.class.path=") + SORAHAMI_HOST_STANDIN_JAR;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&captureJvmOutput)},
        };
        JavaVMInitArgs arguments{};
        arguments.version = JNI_VERSION_1_8;
        arguments.nOptions = static_cast<jint>(std::size(options));
        arguments.options = options;
        arguments.ignoreUnrecognized = JNI_FALSE;
        void* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, &env, &arguments), JNI_OK) << "cannot start a JVM";
        g_env = static_cast<JNIEnv*>(env);

        ASSERT_GE(JNI_OnLoad(g_vm, nullptr), JNI_VERSION_1_6);

        // A test program is not a library the JVM loaded, so bind the natives by hand, to the
        // functions found under the names the JVM itself would look for.
        jclass host = g_env->FindClass(SORAHAMI_JNI_HOST_CLASS);
        ASSERT_NE(host, nullptr) << "stand-in " << SORAHAMI_JNI_HOST_CLASS << " is not on the class path";
        std::vector<JNINativeMethod> natives;
        for (const NativeCallback& callback : kCallbacks) {
            void* function =
                dlsym(RTLD_DEFAULT, jniExportName(SORAHAMI_JNI_HOST_CLASS, callback.method).c_str());
            if (function) {
                natives.push_back(
                    {const_cast<char*>(callback.method), const_cast<char*>(callback.signature), function});
            }
        }
        if (!natives.empty()) {
            ASSERT_EQ(g_env->RegisterNatives(host, natives.data(), static_cast<jint>(natives.size())),
                      JNI_OK);
        }
        g_env->DeleteLocalRef(host);
    }
};

[[maybe_unused]] testing::Environment* const g_jvmEnvironment =
    testing::AddGlobalTestEnvironment(new JvmEnvironment);

class JniHostTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_env, nullptr) << "no JVM";
        HostServices::setShared(std::make_unique<JniHostServices>(g_vm, SORAHAMI_JNI_HOST_CLASS));
        drainCalls(SORAHAMI_JNI_HOST_CLASS);
        engine::NotificationCenter::instance().clearPostedNames();
        g_jvmOutput.clear();
    }
    void TearDown() override {
        // -Xcheck:jni reports misuse (a pending exception, a wrong argument type, piling local
        // references) on the JVM's output instead of failing the call.
        EXPECT_EQ(g_jvmOutput, "");
        EXPECT_FALSE(g_env && g_env->ExceptionCheck()) << "a Java exception was left pending";
        HostServices::setShared(nullptr);
    }

    harness::Harness m_harness;
};

TEST_F(JniHostTest, CallbacksAreExportedUnderTheJniNamesOfTheHostClass) {
    for (const NativeCallback& callback : kCallbacks) {
        const std::string name = jniExportName(SORAHAMI_JNI_HOST_CLASS, callback.method);
        EXPECT_NE(dlsym(RTLD_DEFAULT, name.c_str()), nullptr) << name << " is not exported";
    }
}

TEST_F(JniHostTest, EveryLauncherCallReachesItsJavaMethodWithItsArgumentsInOrder) {
    const std::string imagePath = m_harness.dataDirectory() + "/screenshot.jpg";
    const std::u16string imagePath16(imagePath.begin(), imagePath.end()); // a temp path is ASCII

    NativeLauncher::showAlert();
    NativeLauncher::launchUrl("https://sorahami.example/review");
    NativeLauncher::sendSocial(
        "「手放す生き方」を学ぼう！\n原始仏教の教えを元にしたADV＆放置系ゲーム", "#ソラハミ",
        "iOS https://sorahami.example/i\nAndroid https://sorahami.example/a", imagePath.c_str());
    NativeLauncher::LocalNotification("サマーディが満タンになった！\n次のシナリオを進めよう！", 3600, 2);
    NativeLauncher::LocalNotification("執着が現れてしまった！\n執着を追い払え！", 0, 1);
    NativeLauncher::stopLocalNotification(1);
    NativeLauncher::stopLocalNotification(2);
    NativeLauncher::showIntersAd();
    NativeLauncher::hideIntersAd();
    NativeLauncher::showBannerAd(true);
    NativeLauncher::showBannerAd(false);
    NativeLauncher::hideBannerAd();
    NativeLauncher::showMovieAd();
    // No host call for these four.
    NativeLauncher::loadIntersAd();
    NativeLauncher::loadMovieAd();
    NativeLauncher::responseOn();
    NativeLauncher::responseOff();
    // A character beyond the basic plane arrives whole; each byte that is not UTF-8 (here a stray byte
    // and a cut-off character) arrives as U+FFFD.
    NativeLauncher::launchUrl("https://sorahami.example/🙏?念=執着");
    NativeLauncher::launchUrl("broken\xff\xe3\x81text");
    NativeLauncher::launchUrl(nullptr);

    const std::vector<std::u16string> expected = {
        u"showAlert",
        u"launchUrl|https://sorahami.example/review",
        u"sendSocial|「手放す生き方」を学ぼう！\n原始仏教の教えを元にしたADV＆放置系ゲーム|#ソラハミ"
        u"|iOS https://sorahami.example/i\nAndroid https://sorahami.example/a|" +
            imagePath16,
        u"showLocalNotification|サマーディが満タンになった！\n次のシナリオを進めよう！|3600|2",
        u"showLocalNotification|執着が現れてしまった！\n執着を追い払え！|0|1",
        u"cancelLocalNotification|1",
        u"cancelLocalNotification|2",
        u"showIntersAd",
        u"hideIntersAd",
        u"showBannerAd|true",
        u"showBannerAd|false",
        u"hideBannerAd",
        u"showMovieAd",
        u"launchUrl|https://sorahami.example/🙏?念=執着",
        u"launchUrl|broken\uFFFD\uFFFD\uFFFDtext",
        u"launchUrl|",
    };
    EXPECT_EQ(drainCalls(SORAHAMI_JNI_HOST_CLASS), expected);
    EXPECT_TRUE(m_harness.logged("not valid UTF-8"));

    // The game calls from a thread that stays in native code for its whole life, so nothing frees
    // local references for it: each call must drop its own. -Xcheck:jni warns once a frame holds
    // more than its capacity (plus a margin of 32), which these calls would pass if they kept any.
    ASSERT_EQ(g_env->PushLocalFrame(8), JNI_OK);
    constexpr int kRepeats = 20;
    for (int i = 0; i < kRepeats; ++i) {
        NativeLauncher::sendSocial("テキスト", "#ソラハミ", "links", "/tmp/screenshot.jpg");
    }
    g_env->PopLocalFrame(nullptr);
    EXPECT_EQ(drainCalls(SORAHAMI_JNI_HOST_CLASS).size(), size_t{kRepeats});
}

TEST_F(JniHostTest, CallbacksFromJavaHaveTheirEffectsInTheLibrary) {
    engine::NotificationCenter& center = engine::NotificationCenter::instance();
    std::vector<size_t> boxesWhenCancelled;
    int observer = 0;
    center.addObserver(
        &observer, [&] { boxesWhenCancelled.push_back(m_harness.messageBox().shown().size()); },
        Notification::MovieCancel);

    callJava("playerConfirmedAlert", "()V");
    EXPECT_EQ(center.postedNames(), std::vector<std::string>{"DataAllInit"});
    center.clearPostedNames();

    callJava("movieWatched", "()V");
    EXPECT_EQ(center.postedNames(), std::vector<std::string>{"MovieResult"});
    center.clearPostedNames();

    callJava("movieFailed", "()V");
    EXPECT_EQ(center.postedNames(), std::vector<std::string>{"MovieCancel"});
    const std::vector<engine::RecordingMessageBox::Shown> box = {{"", "動画広告の取得が完了していません"}};
    EXPECT_EQ(m_harness.messageBox().shown(), box);
    EXPECT_EQ(boxesWhenCancelled, std::vector<size_t>{1})
        << "the box must be shown before MovieCancel is posted";
    center.removeAllObservers(&observer);
    center.clearPostedNames();

    callJava("shareSent", "()V");
    EXPECT_EQ(center.postedNames(), std::vector<std::string>{"PostedSocial"});
    center.clearPostedNames();

    callJava("networkChanged", "(Z)V", jvalue{.z = JNI_FALSE});
    m_harness.reopenStore();
    EXPECT_TRUE(m_harness.store().getBool("NetWorkError")) << "not written or not flushed";
    callJava("networkChanged", "(Z)V", jvalue{.z = JNI_TRUE});
    m_harness.reopenStore();
    EXPECT_TRUE(m_harness.store().contains("NetWorkError"));
    EXPECT_FALSE(m_harness.store().getBool("NetWorkError"));
    EXPECT_TRUE(center.postedNames().empty());

    for (const char* line :
         {"JNI: callbackAlertResult", "JNI: callbackMovieResult", "JNI: callbackMovieFailed",
          "JNI: networkResult(false)", "JNI: networkResult(true)", "JNI: callbackPostedSocial"}) {
        EXPECT_TRUE(m_harness.logged(line)) << line;
    }
}

TEST_F(JniHostTest, TheStartUpCallOpensTheSavedStateInTheDirectoryTheHostNames) {
    const std::string storeBefore = engine::Store::shared().path();
    const std::string writableBefore = engine::FileUtils::instance().writablePath();
    // Without a directory nothing changes: the game keeps the store it has.
    callJava("nativeInit", "(Ljava/lang/String;)V", jvalue{.l = nullptr});
    jstring empty = g_env->NewStringUTF("");
    callJava("nativeInit", "(Ljava/lang/String;)V", jvalue{.l = empty});
    g_env->DeleteLocalRef(empty);
    EXPECT_TRUE(m_harness.logged("JNI: nativeInit without a writable directory"));
    EXPECT_EQ(engine::Store::shared().path(), storeBefore);
    EXPECT_EQ(engine::FileUtils::instance().writablePath(), writableBefore);

    // A character beyond the basic plane must reach the file system as UTF-8, not as the JVM's
    // modified UTF-8 (two encoded surrogates).
    const std::string directory = m_harness.dataDirectory() + "/files 🙏念";
    const std::u16string directory16 =
        std::u16string(m_harness.dataDirectory().begin(), m_harness.dataDirectory().end()) + u"/files 🙏念";
    jstring path = g_env->NewString(reinterpret_cast<const jchar*>(directory16.data()),
                                    static_cast<jsize>(directory16.size()));
    callJava("nativeInit", "(Ljava/lang/String;)V", jvalue{.l = path});
    EXPECT_EQ(engine::Store::shared().path(), directory + "/save.sqlite3");
    EXPECT_TRUE(engine::Store::shared().isPersistent());
    EXPECT_TRUE(std::filesystem::exists(directory + "/save.sqlite3"));
    EXPECT_EQ(engine::FileUtils::instance().writablePath(), directory + "/");

    // Called again (the activity made anew), the open store is closed before the file is read again,
    // so a value not flushed yet is not lost.
    engine::Store::shared().setInt("ChapterNum", 7);
    callJava("nativeInit", "(Ljava/lang/String;)V", jvalue{.l = path});
    g_env->DeleteLocalRef(path);
    EXPECT_EQ(engine::Store::shared().getInt("ChapterNum"), 7);
    EXPECT_EQ(engine::Store::shared().pendingCount(), size_t{0});
}

TEST_F(JniHostTest, WhatTheHostCannotTakeIsSkippedAndTheGameGoesOn) {
    // A host class without showLocalNotification: that call does nothing, and the next calls work.
    HostServices::setShared(
        std::make_unique<JniHostServices>(g_vm, SORAHAMI_HOST_STANDIN_WITHOUT_NOTIFICATIONS));
    const size_t linesBefore = m_harness.logLines().size();
    NativeLauncher::LocalNotification("サマーディが満タンになった！\n次のシナリオを進めよう！", 60, 2);
    EXPECT_EQ(m_harness.logLines().size(), linesBefore) << "a missing method is skipped silently";
    EXPECT_FALSE(g_env->ExceptionCheck()) << "NoSuchMethodError left pending";
    NativeLauncher::stopLocalNotification(2);
    NativeLauncher::hideBannerAd();
    const std::vector<std::u16string> received = {u"cancelLocalNotification|2", u"hideBannerAd"};
    EXPECT_EQ(drainCalls(SORAHAMI_HOST_STANDIN_WITHOUT_NOTIFICATIONS), received);

    // No host class at all: reported once, nothing called.
    HostServices::setShared(std::make_unique<JniHostServices>(g_vm, "app/sorahami/NoSuchActivity"));
    NativeLauncher::showAlert();
    NativeLauncher::showMovieAd();
    EXPECT_TRUE(m_harness.logged("host class app/sorahami/NoSuchActivity not found"));
    EXPECT_EQ(m_harness.logLines().size(), linesBefore + 1);

    // A thread the JVM does not know cannot call Java: reported, not called.
    HostServices::setShared(std::make_unique<JniHostServices>(g_vm, SORAHAMI_JNI_HOST_CLASS));
    std::thread([] { NativeLauncher::showIntersAd(); }).join();
    EXPECT_TRUE(m_harness.logged("showIntersAd not called: this thread is not attached"));
    EXPECT_TRUE(drainCalls(SORAHAMI_JNI_HOST_CLASS).empty());
}

TEST_F(JniHostTest, SelfVoicingSpeaksThroughTheHostsSpeakMethodInTheGamesLanguage) {
    SpeechService::setShared(
        std::make_unique<JniSpeechService>(std::make_shared<JniHostCalls>(g_vm, SORAHAMI_JNI_HOST_CLASS)));
    DataManager::sharedDataManager()->firstPlayProcess();
    engine::Store::shared().setBool(Accessibility::SelfVoicingKey, true);
    const std::string lines[] = {"念に気づいたら、追いかけず、押しのけず、", "そっと触れて、手放す。"};
    Accessibility::speakPage(3, lines, 2);
    Language::set(GameLanguage::English);
    const std::string english[] = {"When you notice a thought, do not chase it", "or push it away."};
    Accessibility::speakPage(3, english, 2);
    Language::set(GameLanguage::Japanese);
    EXPECT_EQ(drainCalls(SORAHAMI_JNI_HOST_CLASS),
              (std::vector<std::u16string>{
                  u"speak|ロクサ老師。念に気づいたら、追いかけず、押しのけず、そっと触れて、手放す。|ja",
                  u"speak|Master Roksa. When you notice a thought, do not chase it or push it away.|en"}));

    // Off: the host hears nothing.
    engine::Store::shared().setBool(Accessibility::SelfVoicingKey, false);
    Accessibility::speak("はい");
    EXPECT_TRUE(drainCalls(SORAHAMI_JNI_HOST_CLASS).empty());

    // An older host without the method: told once, and the game goes on.
    engine::Store::shared().setBool(Accessibility::SelfVoicingKey, true);
    SpeechService::setShared(std::make_unique<JniSpeechService>(
        std::make_shared<JniHostCalls>(g_vm, SORAHAMI_HOST_STANDIN_WITHOUT_NOTIFICATIONS)));
    Accessibility::speak("一つ目");
    Accessibility::speak("二つ目");
    EXPECT_FALSE(g_env->ExceptionCheck()) << "NoSuchMethodError left pending";
    const auto told =
        std::count_if(m_harness.logLines().begin(), m_harness.logLines().end(), [](const std::string& line) {
            return line.find("self-voicing is silent") != std::string::npos;
        });
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(drainCalls(SORAHAMI_HOST_STANDIN_WITHOUT_NOTIFICATIONS).empty());
    SpeechService::setShared(nullptr);
}

TEST_F(JniHostTest, TheMessageBoxReachesTheHostBeforeTheVideoIsCancelled) {
    engine::MessageBox::setShared(
        std::make_unique<JniMessageBox>(std::make_shared<JniHostCalls>(g_vm, SORAHAMI_JNI_HOST_CLASS)));
    std::vector<std::u16string> callsWhenCancelled;
    int observer = 0;
    engine::NotificationCenter::instance().addObserver(
        &observer, [&] { callsWhenCancelled = drainCalls(SORAHAMI_JNI_HOST_CLASS); },
        Notification::MovieCancel);
    callJava("movieFailed", "()V");
    engine::NotificationCenter::instance().removeAllObservers(&observer);
    EXPECT_EQ(callsWhenCancelled,
              std::vector<std::u16string>{u"showMessageBox|動画広告の取得が完了していません|"});

    // A host without the method: the text goes to the log rather than nowhere.
    engine::MessageBox::setShared(std::make_unique<JniMessageBox>(
        std::make_shared<JniHostCalls>(g_vm, SORAHAMI_HOST_STANDIN_WITHOUT_NOTIFICATIONS)));
    engine::MessageBox::shared().show("動画広告の取得が完了していません", "");
    EXPECT_TRUE(
        m_harness.logged("message box []: 動画広告の取得が完了していません (the host shows no message box)"));
    EXPECT_TRUE(drainCalls(SORAHAMI_HOST_STANDIN_WITHOUT_NOTIFICATIONS).empty());
}

// The host class under a class loader of its own, as an application's classes are on Android.
// FindClass sees it only from Java code of that loader; a thread attached later sees the system
// class loader, which here knows another class of the same name (the stand-in on the class path).
jclass g_loaderHost = nullptr;

// Bound to a native method of the loader's class: runs where JNI_OnLoad runs on a device.
void JNICALL makeHostServicesHere(JNIEnv*, jclass) {
    HostServices::setShared(std::make_unique<JniHostServices>(g_vm, SORAHAMI_JNI_HOST_CLASS));
}

jclass hostClassUnderItsOwnLoader(JNIEnv* env) {
    std::string binaryName = SORAHAMI_JNI_HOST_CLASS;
    std::replace(binaryName.begin(), binaryName.end(), '/', '.');
    if (env->PushLocalFrame(16) != JNI_OK) {
        return nullptr;
    }
    // Each step checks for an exception before the next JNI call, as -Xcheck:jni wants.
    const auto failed = [env] {
        if (!env->ExceptionCheck()) {
            return false;
        }
        env->ExceptionDescribe();
        env->ExceptionClear();
        return true;
    };
    jobject loaded = nullptr;
    do {
        jclass fileClass = env->FindClass("java/io/File");
        jclass uriClass = env->FindClass("java/net/URI");
        jclass urlClass = env->FindClass("java/net/URL");
        jclass loaderClass = env->FindClass("java/net/URLClassLoader");
        if (failed()) {
            break;
        }
        jobject file =
            env->NewObject(fileClass, env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V"),
                           env->NewStringUTF(SORAHAMI_HOST_STANDIN_JAR));
        if (failed()) {
            break;
        }
        jobject uri = env->CallObjectMethod(file, env->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;"));
        if (failed()) {
            break;
        }
        jobject url = env->CallObjectMethod(uri, env->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;"));
        if (failed()) {
            break;
        }
        jobjectArray urls = env->NewObjectArray(1, urlClass, url);
        if (failed()) {
            break;
        }
        // No parent: the loader defines the stand-in itself instead of handing it to the system loader.
        jobject loader = env->NewObject(
            loaderClass, env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V"),
            urls, nullptr);
        if (failed()) {
            break;
        }
        jobject found = env->CallObjectMethod(
            loader, env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;"),
            env->NewStringUTF(binaryName.c_str()));
        if (!failed()) {
            loaded = env->NewGlobalRef(found);
        }
    } while (false);
    env->PopLocalFrame(nullptr);
    return static_cast<jclass>(loaded);
}

TEST_F(JniHostTest, AThreadAttachedLaterReachesTheHostClassFoundAtStartUp) {
    if (!g_loaderHost) {
        g_loaderHost = hostClassUnderItsOwnLoader(g_env);
    }
    ASSERT_NE(g_loaderHost, nullptr);
    jclass systemHost = g_env->FindClass(SORAHAMI_JNI_HOST_CLASS);
    ASSERT_FALSE(g_env->IsSameObject(systemHost, g_loaderHost)) << "two classes of the same name";
    g_env->DeleteLocalRef(systemHost);

    // The start-up: the loader's class calls into native code, which makes the host services there.
    JNINativeMethod start{const_cast<char*>("callbackAlertResult"), const_cast<char*>("()V"),
                          reinterpret_cast<void*>(&makeHostServicesHere)};
    ASSERT_EQ(g_env->RegisterNatives(g_loaderHost, &start, 1), JNI_OK);
    g_env->CallStaticVoidMethod(g_loaderHost,
                                g_env->GetStaticMethodID(g_loaderHost, "playerConfirmedAlert", "()V"));
    ASSERT_FALSE(g_env->ExceptionCheck());
    drainCalls(SORAHAMI_JNI_HOST_CLASS, g_loaderHost);

    std::thread([] {
        JNIEnv* env = nullptr;
        JavaVMAttachArgs arguments{JNI_VERSION_1_6, const_cast<char*>("game thread"), nullptr};
        ASSERT_EQ(g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &arguments), JNI_OK);
        NativeLauncher::showIntersAd();
        NativeLauncher::showBannerAd(true);
        g_vm->DetachCurrentThread();
    }).join();
    const std::vector<std::u16string> expected = {u"showIntersAd", u"showBannerAd|true"};
    EXPECT_EQ(drainCalls(SORAHAMI_JNI_HOST_CLASS, g_loaderHost), expected);
    EXPECT_TRUE(drainCalls(SORAHAMI_JNI_HOST_CLASS).empty()) << "the calls went to another class";
}

} // namespace
