#pragma once

namespace engine {
class Store;
}

// Which story pages this save has read, one bit a page: chapter c's pages sit in the int keys
// "ReadPages<c>_0" to "ReadPages<c>_4", 32 pages a key (60 keys at most). Pages and chapters outside
// the story read as unread and are never written.
class ReadPages {
public:
    static constexpr int ChapterCount = 12;
    static constexpr int PagesPerChapter = 150;
    static constexpr int PagesPerKey = 32;
    static constexpr int KeysPerChapter = (PagesPerChapter + PagesPerKey - 1) / PagesPerKey;

    static bool isRead(const engine::Store& store, int chapter, int page);
    // Records the page and flushes, when it was not recorded yet.
    static void markRead(engine::Store& store, int chapter, int page);
    // Forgets every page (a data reset) and flushes.
    static void clear(engine::Store& store);
};
