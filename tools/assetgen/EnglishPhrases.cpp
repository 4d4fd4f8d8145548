#include "EnglishPhrases.h"

#include "PaintKit.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace assetgen {

namespace {

// Captions in the game's own words, in the glossary of Resources/en/STYLE.md: the thought field's
// terms follow the story (thought, samadhi, Mara, the Book of Thoughts), the skill names are the
// three baskets in Pali (Sutta, Abhidhamma, Vinaya).
const std::map<std::string, const char*>& phrases() {
    static const std::map<std::string, const char*> table = {
        // Title, chapter select, options.
        {"ソラハミ", "Sorahami"},
        {"〜 手放す生き方 〜", "~ The Art of Letting Go ~"},
        {"スタート", "Start"},
        {"つづきから", "Continue"},
        {"物語選択", "Chapters"},
        {"オプション", "Options"},
        {"タイトルへ", "Title"},
        {"チュートリアル", "Tutorials"},
        {"BGM音量", "Music"},
        {"SE音量", "Sound"},
        {"通知", "Reminders"},
        {"タイトル省略", "Skip Title"},
        {"レビュー", "Review"},
        {"ウェブサイト", "Website"},
        {"他のアプリ", "Other Apps"},
        {"イラスト切替", "Art Style"},
        {"文字速度", "Text Speed"},
        {"オート待ち", "Auto Wait"},
        {"遅い", "Slow"},
        {"普通", "Normal"},
        {"速い", "Fast"},
        {"瞬時", "Instant"},
        {"短め", "Short"},
        {"長め", "Long"},
        {"？？？", "???"},
        {"？", "?"},
        {"SNS", "Follow Us"},
        // Story scene.
        {"画面をタップしてください", "Tap the screen"},
        {"広告", "Ad"},
        {"はじめての操作です！", "Your first time!"},
        {"遊び方を見る", "How to play"},
        {"はい", "Yes"},
        {"いいえ", "No"},
        {"最初から読む", "Read from the Start"},
        {"タイトルに戻る", "Back to the Title"},
        {"物語選択に戻る", "Back to the Chapters"},
        {"ログ", "Log"},
        {"とじる", "Close"},
        // Meditation scene.
        {"メニュー", "Menu"},
        {"ログボ", "Daily"},
        {"シェア", "Share"},
        {"念図鑑", "Book of Thoughts"},
        {"言語", "Language"},
        {"サマーディ", "Samadhi"},
        {"瞑想達成", "Meditation Complete"},
        {"サマーディに至りました", "You have reached samadhi"},
        {"念をタップ", "Tap a thought"},
        {"なぞって消そう", "Swipe to dissolve"},
        {"上にスワイプして執着を払え！", "Swipe up to drive Mara away!"},
        // Tutorial pages.
        {"選択肢について", "About Choices"},
        {"物語の途中で、あなたに\n問いかけが出ることがあります。\n\n「はい」か「いいえ」を選ぶと\n物語の流れ"
         "が変わり、\n羽根ペンがもらえることも\nあります。",
         "Now and then the story\nasks you a question.\n\nAnswering “Yes” or “No”\nchanges how the story "
         "goes,\nand may earn you\nfeather pens."},
        {"瞑想のしかた", "How to Meditate"},
        {"座るあなたのまわりに\n念が浮かびます。\n\n念にふれて消すと\nサマーディがたまります。\n指でなぞれば"
         "\nまとめて消せます。\n\nゲージが満ちれば\n物語が進みます。",
         "As you sit, thoughts\nrise up around you.\n\nTouch a thought to dissolve it\nand your samadhi "
         "grows.\nSwipe your finger to\ndissolve many at once.\n\nWhen the gauge is full,\nthe story goes "
         "on."},
        {"執着について", "About Mara"},
        {"放っておいた念は\nやがて執着の念に変わります。\n\n執着の念が増えると\n執着が現れ、景色が赤く染まり"
         "ます。\n\n執着の念を消し続けて\n執着を追い払いましょう。",
         "Thoughts left alone\nturn into Mara’s thoughts.\n\nWhen Mara’s thoughts multiply,\nMara appears\n"
         "and the world turns red.\n\nKeep dissolving Mara’s thoughts\nto drive Mara away."},
    };
    return table;
}

} // namespace

// The result points at a string literal, so it stays valid for the whole run and must not be
// freed. The lookup never adds an entry.
const char* englishPhrase(const std::string& japanese) {
    const auto it = phrases().find(japanese);
    return it == phrases().end() ? nullptr : it->second;
}

namespace {

std::mutex missingMutex;
std::vector<std::string> missing;

// A caption holding anything but ASCII is Japanese; one of two to four capitals is an abbreviation a
// Japanese player reads ("SNS", "BGM") that an English one may not.
bool needsEnglish(const std::string& caption) {
    const bool ascii = std::all_of(caption.begin(), caption.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const bool capitals =
        caption.size() >= 2 && caption.size() <= 4 &&
        std::all_of(caption.begin(), caption.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return !ascii || capitals;
}

} // namespace

std::vector<std::string> captionsWithoutEnglish() {
    const std::lock_guard<std::mutex> lock(missingMutex);
    return missing;
}

std::string PaintContext::say(const std::string& japanese) const {
    if (language == TextLanguage::English) {
        if (const char* english = englishPhrase(japanese)) {
            return english;
        }
        if (!needsEnglish(japanese)) {
            return japanese; // already English (the picture texts' own words)
        }
        const std::lock_guard<std::mutex> lock(missingMutex);
        if (std::find(missing.begin(), missing.end(), japanese) == missing.end()) {
            missing.push_back(japanese);
        }
    }
    return japanese;
}

} // namespace assetgen
