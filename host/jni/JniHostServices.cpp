/*
 * Carries the game's requests to static void methods of a Java host class. Each service method
 * only names its Java method and signature; callStatic does the shared work of finding the method,
 * converting the arguments, calling it and clearing what the JVM threw. Texts pass through
 * toModifiedUtf8 on the way. The class reference is obtained once, in the constructor, and without
 * it every call is skipped.
 */
#include "JniHostServices.h"

#include "engine/Log.h"

#include <cstdint>
#include <vector>

namespace {

// NewStringUTF takes modified UTF-8: a character beyond U+FFFF is two 3-byte surrogates, not one
// 4-byte sequence. Game texts are UTF-8, so re-encode those. Each byte that does not belong to a
// well-formed character becomes U+FFFD: handing it to the JVM as it is is undefined behaviour.
// (A NUL, which modified UTF-8 spells differently, cannot occur in a C string.)
std::string toModifiedUtf8(const std::string& utf8, bool& replaced) {
    // Writes one 16-bit unit as three bytes, surrogates included: 0xD83D becomes ED A0 BD.
    auto append3 = [](std::string& out, uint32_t unit) {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    };
    std::string out;
    out.reserve(utf8.size());
    replaced = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        int length = 0;
        uint32_t codePoint = 0;
        // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes
        // to 0, below 0x80, and is refused.
        uint32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        }
        // A length of 0 means a stray continuation byte or an impossible lead byte. The size check
        // comes before the loop so that a sequence cut off at the end of the text is not read past
        // it.
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // Surrogates are not characters of their own in UTF-8, so an encoded one is refused as
        // well.
        valid = valid && codePoint >= minimum && codePoint <= 0x10FFFF &&
                (codePoint < 0xD800 || codePoint > 0xDFFF);
        if (!valid) {
            append3(out, 0xFFFD);
            replaced = true;
            // Skips one byte only, so a good character after a broken one survives: E3 81 41 gives
            // U+FFFD twice, then "A".
            ++i;
            continue;
        }
        if (codePoint > 0xFFFF) {
            // U+1F600 has offset 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
            const uint32_t offset = codePoint - 0x10000;
            append3(out, 0xD800 | (offset >> 10));
            append3(out, 0xDC00 | (offset & 0x3FF));
        } else {
            out.append(utf8, i, length);
        }
        i += length;
    }
    return out;
}

} // namespace

JniHostCalls::JniHostCalls(JavaVM* vm, std::string classPath) : m_vm(vm), m_classPath(std::move(classPath)) {
    JNIEnv* env = attachedEnv();
    if (!env) {
        engine::logError("JNI: host class %s not looked up: this thread is not attached to the JVM; host "
                         "calls are skipped",
                         m_classPath.c_str());
        return;
    }
    jclass found = env->FindClass(m_classPath.c_str());
    if (!found) {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        env->ExceptionClear();
        engine::logError("JNI: host class %s not found; host calls are skipped", m_classPath.c_str());
        return;
    }
    // The local reference ends with the current native call; only a global one stays valid for
    // later calls and other threads.
    m_class = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
}

JniHostCalls::~JniHostCalls() {
    // At the end of the process no thread may be attached any more; the JVM takes the reference with it.
    if (JNIEnv* env = m_class ? attachedEnv() : nullptr) {
        env->DeleteGlobalRef(m_class);
    }
}

// Asks for this thread's environment without attaching the thread; null when it is not attached.
// The result belongs to the calling thread, so it is fetched anew for each use and not stored.
JNIEnv* JniHostCalls::attachedEnv() const {
    JNIEnv* env = nullptr;
    if (!m_vm || m_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return nullptr;
    }
    return env;
}

// The arguments must match the signature in number, order and type, because the JVM reads each
// jvalue by the signature alone. True means the method was entered, even if it threw. No exception
// raised here is left pending on return.
bool JniHostCalls::callStatic(const char* method, const char* signature,
                              std::initializer_list<Argument> arguments) {
    if (!m_class) {
        return false;
    }
    JNIEnv* env = attachedEnv();
    if (!env) {
        engine::logError(
            "JNI: %s not called: this thread is not attached to the JVM (host calls belong on the "
            "main thread)",
            method);
        return false;
    }
    jclass hostClass = m_class;
    const jmethodID id = env->GetStaticMethodID(hostClass, method, signature);
    if (!id) {
        // A host without this service: the NoSuchMethodError must not stay pending.
        env->ExceptionClear();
        return false;
    }

    std::vector<jvalue> values;
    std::vector<jstring> strings;
    values.reserve(arguments.size());
    bool converted = true;
    for (const Argument& argument : arguments) {
        jvalue value{};
        switch (argument.kind) {
        case Argument::Kind::String: {
            bool replaced = false;
            const std::string text = toModifiedUtf8(*argument.text, replaced);
            if (replaced) {
                engine::logWarning(
                    "JNI: %s: a text argument is not valid UTF-8; bad bytes are sent as U+FFFD", method);
            }
            // The JVM makes its own string from these bytes, so text may go at the end of this
            // case. Null means that an exception is pending.
            value.l = env->NewStringUTF(text.c_str());
            if (!value.l) {
                converted = false;
            } else {
                strings.push_back(static_cast<jstring>(value.l));
            }
            break;
        }
        case Argument::Kind::Int:
            value.i = argument.number;
            break;
        case Argument::Kind::Bool:
            value.z = argument.number ? JNI_TRUE : JNI_FALSE;
            break;
        }
        // The break inside the switch leaves only the switch. This one ends the loop, as no
        // further string may be made while the exception is pending.
        if (!converted) {
            break;
        }
        values.push_back(value);
    }

    bool called = false;
    if (!converted) {
        env->ExceptionClear();
        engine::logError("JNI: %s not called: the JVM could not make a string argument", method);
    } else {
        // Set whatever the method does: a showMessageBox that throws still counts as called, so
        // its text is not logged as well.
        called = true;
        env->CallStaticVoidMethodA(hostClass, id, values.data());
        if (env->ExceptionCheck()) {
            // The host's failure is the host's: report it and keep the game running.
            engine::logError("JNI: host method %s%s threw; the exception follows on stderr", method,
                             signature);
            env->ExceptionDescribe();
            env->ExceptionClear();
        }
    }
    // Runs after a failed conversion too. Local references otherwise last until the thread returns
    // to Java, and would pile up over many calls made within one native call.
    for (jstring string : strings) {
        env->DeleteLocalRef(string);
    }
    return called;
}

JniHostServices::JniHostServices(JavaVM* vm, std::string hostClass)
    : m_calls(std::make_shared<JniHostCalls>(vm, std::move(hostClass))) {}

// Sharing the calls object lets the services and the message box use one class lookup and one
// global reference.
JniHostServices::JniHostServices(std::shared_ptr<JniHostCalls> calls) : m_calls(std::move(calls)) {}

void JniMessageBox::show(const std::string& text, const std::string& title) {
    // Text goes before title, as the Java method takes them; both are strings, so a swap would go
    // unnoticed. The log line keeps the message from being lost when the call was not made.
    if (!m_calls->callStatic("showMessageBox", "(Ljava/lang/String;Ljava/lang/String;)V", {text, title})) {
        engine::logWarning("message box [%s]: %s (the host shows no message box)", title.c_str(),
                           text.c_str());
    }
}

void JniHostServices::showAlert() {
    m_calls->callStatic("showAlert", "()V", {});
}

void JniHostServices::launchUrl(const std::string& url) {
    m_calls->callStatic("launchUrl", "(Ljava/lang/String;)V", {url});
}

void JniHostServices::sendSocial(const std::string& text, const std::string& hashtag,
                                 const std::string& links, const std::string& imagePath) {
    // Arguments hold pointers to these strings, which is enough because callStatic converts them
    // before it returns.
    m_calls->callStatic("sendSocial",
                        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                        {text, hashtag, links, imagePath});
}

void JniHostServices::showLocalNotification(const std::string& text, int delaySeconds, int id) {
    // Delay and id are both ints, so only this order tells the Java side which is which.
    m_calls->callStatic("showLocalNotification", "(Ljava/lang/String;II)V", {text, delaySeconds, id});
}

void JniHostServices::cancelLocalNotification(int id) {
    m_calls->callStatic("cancelLocalNotification", "(I)V", {id});
}
void JniHostServices::showIntersAd() {
    m_calls->callStatic("showIntersAd", "()V", {});
}
void JniHostServices::hideIntersAd() {
    m_calls->callStatic("hideIntersAd", "()V", {});
}
void JniHostServices::showBannerAd(bool large) {
    // A bool picks the Bool kind of Argument, which fills the field that "Z" makes the JVM read.
    m_calls->callStatic("showBannerAd", "(Z)V", {large});
}
void JniHostServices::hideBannerAd() {
    m_calls->callStatic("hideBannerAd", "()V", {});
}
void JniHostServices::showMovieAd() {
    m_calls->callStatic("showMovieAd", "()V", {});
}
