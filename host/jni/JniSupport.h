#pragma once

#include <jni.h>
#include <string>

// What the library's entry points share.

// A Java string as UTF-8 (a lone surrogate becomes U+FFFD); "" for a null string.
std::string utf8FromJava(JNIEnv* env, jstring text);

// The app's writable directory: where the saved state lives. Opens the store there, closing the one
// open before (its unwritten changes go to disk first).
void openWritableDirectory(const std::string& directory);
