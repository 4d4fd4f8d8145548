// One frame at 640 x 1136 through the library's JNI entry point, against the same frame as the
// desktop program runs it, on two screens: the still title (both sides step and skip the unchanged
// frame) and the meditation scene with a full field (every frame changes: both draw where it did).
// The JNI side is a JVM in this process that loads libsorahami.so and drives the stand-in activity:
// each iteration is a call into Java that calls nativeFrame with the activity's direct buffer (the
// same buffer each frame, so only what changed is drawn into it). The desktop side is the desktop's
// own frame: the shared game runner's step on a headless renderer, drawn every frame as in a window.
// Both start from the same saved state. The two sides are separate copies of the engine (the library
// keeps its own symbols inside), so they do not disturb each other. Beside them, the entry point's
// own cost: nativeFrame while the game is in the background, which steps and draws nothing.

#include <benchmark/benchmark.h>

#if defined(SORAHAMI_NATIVE_LIBRARY) && defined(SORAHAMI_ASSET_DIR)

#include "FullField.h"
#include "GameRunner.h"
#include "engine/Audio.h"
#include "engine/FileUtils.h"
#include "engine/MessageBox.h"
#include "engine/RecordingAudio.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jni.h>
#include <memory>
#include <string>

namespace {

constexpr int Width = 640;
constexpr int Height = 1136;
// Long enough for the title to settle and the meditation scene's thoughts to fade in.
constexpr int WarmUpFrames = 150;

enum class Screen { Title, Meditation };

// A fresh writable directory whose save opens the screen: the title, or (skipping the title) the
// meditation scene of chapter 4 with every slot of the field taken.
std::string scratchDirectory(const std::string& name, Screen screen) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    if (screen == Screen::Meditation) {
        std::unique_ptr<engine::Store> store = engine::Store::open(path.string());
        for (const char* key : {"FirstPlay", "TitleSkipFlag", "MeisoStart"}) {
            store->setBool(key, true);
        }
        store->setInt("StoryChapter", 4);
        fillTheField(*store);
    }
    return path.string();
}

// The JVM of this process with the library loaded; made once (the invocation API allows no second).
struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass activityClass = nullptr;
};

Jvm& jvm() {
    static Jvm* made = [] {
        auto* j = new Jvm;
        std::string classPath = std::string("-Djava.class.path=") + SORAHAMI_HOST_STANDIN_JAR;
        JavaVMOption options[] = {{classPath.data(), nullptr}, {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs arguments{};
        arguments.version = JNI_VERSION_1_8;
        arguments.nOptions = 2;
        arguments.options = options;
        void* env = nullptr;
        if (JNI_CreateJavaVM(&j->vm, &env, &arguments) != JNI_OK) {
            return j;
        }
        j->env = static_cast<JNIEnv*>(env);
        jclass type = j->env->FindClass(SORAHAMI_STANDIN_ACTIVITY_CLASS);
        if (!type) {
            std::fprintf(stderr, "JniFrameBench: no stand-in activity class\n");
            return j;
        }
        j->activityClass = static_cast<jclass>(j->env->NewGlobalRef(type));
        const jmethodID load =
            j->env->GetStaticMethodID(j->activityClass, "loadLibrary", "(Ljava/lang/String;)V");
        j->env->CallStaticVoidMethod(j->activityClass, load, j->env->NewStringUTF(SORAHAMI_NATIVE_LIBRARY));
        return j;
    }();
    return *made;
}

// A stand-in activity of the JVM, started on the screen, until it is destroyed.
class JavaActivity {
public:
    explicit JavaActivity(Screen screen) {
        m_env = jvm().env;
        m_class = jvm().activityClass;
        if (!m_env || !m_class) {
            return;
        }
        const jmethodID make =
            m_env->GetMethodID(m_class, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
        const std::string writable = scratchDirectory(
            screen == Screen::Title ? "sorahami-bench-jni" : "sorahami-bench-jni-meditation", screen);
        jobject activity = m_env->NewObject(m_class, make, m_env->NewStringUTF(SORAHAMI_ASSET_DIR),
                                            m_env->NewStringUTF(writable.c_str()));
        if (m_env->ExceptionCheck() || !activity) {
            fail("the stand-in activity did not start");
            return;
        }
        m_activity = m_env->NewGlobalRef(activity);
        m_drawFrame = m_env->GetMethodID(m_class, "onDrawFrame", "()I");
        call("onCreate", "()Z");
        call("onResume", "()V");
        m_env->CallVoidMethod(m_activity, m_env->GetMethodID(m_class, "onSurfaceChanged", "(II)V"), Width,
                              Height);
        for (int i = 0; i < WarmUpFrames; ++i) {
            drawFrame();
        }
        m_ready = !m_env->ExceptionCheck();
    }
    ~JavaActivity() {
        if (m_activity) {
            call("onDestroy", "()V");
            m_env->DeleteGlobalRef(m_activity);
        }
    }
    JavaActivity(const JavaActivity&) = delete;
    JavaActivity& operator=(const JavaActivity&) = delete;

    bool ready() const { return m_ready; }
    int drawFrame() { return m_env->CallIntMethod(m_activity, m_drawFrame); }
    void call(const char* method, const char* signature) {
        const jmethodID id = m_env->GetMethodID(m_class, method, signature);
        if (signature[2] == 'Z') {
            m_env->CallBooleanMethod(m_activity, id);
        } else {
            m_env->CallVoidMethod(m_activity, id);
        }
    }

private:
    void fail(const char* why) {
        if (m_env->ExceptionCheck()) {
            m_env->ExceptionDescribe();
        }
        std::fprintf(stderr, "JniFrameBench: %s\n", why);
    }

    JNIEnv* m_env = nullptr;
    jclass m_class = nullptr;
    jobject m_activity = nullptr;
    jmethodID m_drawFrame = nullptr;
    bool m_ready = false;
};

void BM_JniFrame(benchmark::State& state, Screen screen) {
    JavaActivity activity(screen);
    if (!activity.ready()) {
        state.SkipWithError("the JVM or the library did not start");
        return;
    }
    for (auto _ : state) {
        if (activity.drawFrame() != 1) {
            state.SkipWithError("nativeFrame drew nothing");
            return;
        }
    }
}

void BM_JniEntryWithoutFrame(benchmark::State& state) {
    JavaActivity activity(Screen::Title);
    if (!activity.ready()) {
        state.SkipWithError("the JVM or the library did not start");
        return;
    }
    activity.call("onPause", "()V");
    for (auto _ : state) {
        benchmark::DoNotOptimize(activity.drawFrame());
    }
    activity.call("onResume", "()V");
}

// The desktop program's headless frame: the same services it installs, its renderer, its runner.
void BM_DesktopFrame(benchmark::State& state, Screen screen) {
    engine::FileUtils::instance().setWritablePath(scratchDirectory(
        screen == Screen::Title ? "sorahami-bench-desktop" : "sorahami-bench-desktop-meditation", screen));
    engine::FileUtils::instance().setResourceRoot(SORAHAMI_ASSET_DIR);
    engine::Store::setShared(engine::Store::open(engine::FileUtils::instance().writablePath()));
    engine::Audio::setShared(
        std::make_unique<engine::RecordingAudio>(engine::RecordingAudio::Calls::Dropped));
    engine::MessageBox::setShared(std::make_unique<engine::RecordingMessageBox>());
    {
        std::unique_ptr<engine::SdlRenderer> renderer =
            engine::SdlRenderer::createHeadless({static_cast<float>(Width), static_cast<float>(Height)});
        GameRunner game;
        if (!renderer || !game.launch({static_cast<float>(Width), static_cast<float>(Height)},
                                      engine::Platform::Android, renderer.get())) {
            state.SkipWithError("the game did not launch");
            return;
        }
        // As in a window: every frame drawn (headless, the program draws only for screenshots).
        engine::Director::instance().setDrawing(engine::Director::Drawing::EveryFrame);
        for (int i = 0; i < WarmUpFrames; ++i) {
            game.frame();
        }
        renderer->resetStats();
        for (auto _ : state) {
            game.frame();
        }
        state.counters["framesDrawn"] = static_cast<double>(renderer->stats().framesDrawn);
        state.counters["framesDrawnInPart"] = static_cast<double>(renderer->stats().framesDrawnInPart);
        game.end();
    }
    engine::Store::setShared(nullptr);
}

} // namespace

BENCHMARK_CAPTURE(BM_DesktopFrame, title, Screen::Title)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_JniFrame, title, Screen::Title)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_DesktopFrame, meditation, Screen::Meditation)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_JniFrame, meditation, Screen::Meditation)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JniEntryWithoutFrame)->Unit(benchmark::kMicrosecond);

#endif

BENCHMARK_MAIN();
