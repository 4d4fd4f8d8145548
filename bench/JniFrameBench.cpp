// One frame of the title at 640 x 1136 through the library's JNI entry point, against the same
// frame as the desktop program runs it. The JNI side is a JVM in this process that loads
// libsorahami.so and drives the stand-in activity: each iteration is a call into Java that calls
// nativeFrame with the activity's direct buffer. The desktop side is the desktop's own frame: the
// shared game runner's step on a headless renderer, drawn every frame as in a window. The two sides are separate copies of the
// engine (the library keeps its own symbols inside), so they do not disturb each other.
// Beside them, the entry point's own cost: nativeFrame while the game is in the background, which
// steps and draws nothing.

#include <benchmark/benchmark.h>

#if defined(SORAHAMI_NATIVE_LIBRARY) && defined(SORAHAMI_ASSET_DIR)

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
constexpr int WarmUpFrames = 100;

std::string scratchDirectory(const char* name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

// The stand-in activity in a JVM of this process, started on the title.
class JavaActivity {
public:
    JavaActivity() {
        std::string classPath = std::string("-Djava.class.path=") + SORAHAMI_HOST_STANDIN_JAR;
        JavaVMOption options[] = {{classPath.data(), nullptr}, {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs arguments{};
        arguments.version = JNI_VERSION_1_8;
        arguments.nOptions = 2;
        arguments.options = options;
        void* env = nullptr;
        if (JNI_CreateJavaVM(&m_vm, &env, &arguments) != JNI_OK) {
            return;
        }
        m_env = static_cast<JNIEnv*>(env);
        jclass type = m_env->FindClass(SORAHAMI_STANDIN_ACTIVITY_CLASS);
        if (!type) {
            fail("no stand-in activity class");
            return;
        }
        m_class = static_cast<jclass>(m_env->NewGlobalRef(type));
        const jmethodID load = m_env->GetStaticMethodID(m_class, "loadLibrary", "(Ljava/lang/String;)V");
        m_env->CallStaticVoidMethod(m_class, load, m_env->NewStringUTF(SORAHAMI_NATIVE_LIBRARY));
        const jmethodID make =
            m_env->GetMethodID(m_class, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
        jobject activity =
            m_env->NewObject(m_class, make, m_env->NewStringUTF(SORAHAMI_ASSET_DIR),
                             m_env->NewStringUTF(scratchDirectory("sorahami-bench-jni").c_str()));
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

    JavaVM* m_vm = nullptr;
    JNIEnv* m_env = nullptr;
    jclass m_class = nullptr;
    jobject m_activity = nullptr;
    jmethodID m_drawFrame = nullptr;
    bool m_ready = false;
};

JavaActivity& javaActivity() {
    static JavaActivity* activity = new JavaActivity; // the JVM cannot be destroyed and made again
    return *activity;
}

void BM_JniFrame(benchmark::State& state) {
    JavaActivity& activity = javaActivity();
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
    JavaActivity& activity = javaActivity();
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
void BM_DesktopFrame(benchmark::State& state) {
    engine::FileUtils::instance().setWritablePath(scratchDirectory("sorahami-bench-desktop"));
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
        for (auto _ : state) {
            game.frame();
        }
    }
    engine::Store::setShared(nullptr);
}

} // namespace

BENCHMARK(BM_DesktopFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JniFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JniEntryWithoutFrame)->Unit(benchmark::kMicrosecond);

#endif

BENCHMARK_MAIN();
