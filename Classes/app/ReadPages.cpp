/*
 * Keeps the story's read marks as bits in integer keys of the store it is handed, with no state of
 * its own, so each call works on what earlier calls wrote there.
 */
#include "app/ReadPages.h"

#include "engine/Store.h"

#include <cstdint>
#include <string>

namespace {

bool inStory(int chapter, int page) {
    return chapter >= 0 && chapter < ReadPages::ChapterCount && page >= 0 &&
           page < ReadPages::PagesPerChapter;
}

std::string keyFor(int chapter, int word) {
    return "ReadPages" + std::to_string(chapter) + "_" + std::to_string(word);
}

// Page 70 is 70 % 32 = 6, so bit 6 of word 70 / 32 = 2. The unsigned one keeps bit 31 (page 31)
// clear of the sign.
uint32_t bitFor(int page) {
    return uint32_t{1} << (page % ReadPages::PagesPerKey);
}

} // namespace

bool ReadPages::isRead(const engine::Store& store, int chapter, int page) {
    if (!inStory(chapter, page)) {
        return false;
    }
    const auto word = static_cast<uint32_t>(store.getInt(keyFor(chapter, page / PagesPerKey)));
    return (word & bitFor(page)) != 0;
}

void ReadPages::markRead(engine::Store& store, int chapter, int page) {
    if (!inStory(chapter, page) || isRead(store, chapter, page)) {
        return;
    }
    const std::string key = keyFor(chapter, page / PagesPerKey);
    const auto word = static_cast<uint32_t>(store.getInt(key)) | bitFor(page);
    store.setInt(key, static_cast<int32_t>(word));
    store.flush();
}

void ReadPages::clear(engine::Store& store) {
    for (int chapter = 0; chapter < ChapterCount; ++chapter) {
        for (int word = 0; word < KeysPerChapter; ++word) {
            // Words without a mark are not written; the flush below runs even when nothing was
            // cleared.
            if (store.getInt(keyFor(chapter, word)) != 0) {
                store.setInt(keyFor(chapter, word), 0);
            }
        }
    }
    store.flush();
}
