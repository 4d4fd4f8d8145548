#pragma once

#include <functional>
#include <jni.h>
#include <string>

// What the library's entry points share.

// A Java string as UTF-8 (a lone surrogate becomes U+FFFD); "" for a null string.
std::string utf8FromJava(JNIEnv* env, jstring text);

// The app's writable directory: where the saved state lives. Opens the store there, closing the one
// open before (its unwritten changes go to disk first).
void openWritableDirectory(const std::string& directory);

// Runs a native callback's work on the game thread (the thread that called nativeStart): at once when
// the caller is that thread, or when no game runs through nativeStart (a host that only called
// nativeInit drives the game itself, on the thread it calls from); from another thread it is queued,
// logged, and runs at the start of the next nativeFrame. `entry` names the callback in the log.
void runOnGameThread(const char* entry, std::function<void()> work);
