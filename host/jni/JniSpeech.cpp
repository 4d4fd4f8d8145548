/*
 * Hands each utterance to the Java host as a static call, taking a false result to mean the method
 * is missing.
 */
#include "JniSpeech.h"

#include "engine/Log.h"

void JniSpeechService::speak(const std::string& text, const std::string& language) {
    if (m_calls->callStatic("speak", "(Ljava/lang/String;Ljava/lang/String;)V", {text, language})) {
        return;
    }
    // Later utterances still try the call; only the warning is held to one.
    if (!m_missingLogged) {
        m_missingLogged = true;
        engine::logWarning("speech: the host class %s has no speak(String, String); self-voicing is silent",
                           m_calls->classPath().c_str());
    }
}
