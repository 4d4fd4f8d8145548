/*
 * Builds one output tree per resource set, plus a manifest listing the names. Content is read
 * first and turned into a list of entries, which worker threads paint into memory. After they are
 * joined, a single thread writes each tree in layers: generated pictures, story files, texts, then
 * the art files, where a later layer replaces an earlier file of the same name. Names written to a
 * tree are collected on the way, and other files found there are deleted at the end.
 */
#include "TreeBuilder.h"

#include "TextRenderer.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// The language folder of a resource set, tried first by the game in English.
constexpr const char* EnglishFolder = "en";

// A file that cannot be opened comes back as empty bytes, without an error.
Bytes readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Regular files under dir, as paths relative to it, sorted.
std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> files;
    // A missing folder counts as empty, so chapter/ and the art folder of a set are optional.
    if (!fs::is_directory(dir)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            std::string rel = fs::relative(entry.path(), dir).generic_string();
            // Skips paths with README anywhere in them and paths that begin with a dot. The test
            // looks at the start of the relative path, so "a/.b" is still listed.
            if (rel.find("README") == std::string::npos && rel[0] != '.') {
                files.push_back(rel);
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TreeBuilder::TreeBuilder(BuildOptions options) : m_Options(std::move(options)) {}

// Compares sizes first, so an existing file is read only when its length already matches. New
// bytes go to a ".part" file beside the target and are renamed over it, so an interrupted write
// leaves the old file whole.
bool TreeBuilder::writeFile(const std::string& path, const Bytes& bytes) {
    fs::path p(path);
    std::error_code ec;
    // The error is not checked here; if the folder is missing, opening the temporary file fails
    // and is reported below.
    fs::create_directories(p.parent_path(), ec);
    if (fs::exists(p) && fs::file_size(p) == bytes.size() && readAll(p) == bytes) {
        return true;
    }
    fs::path temp = p;
    temp += ".part";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", temp.string().c_str());
            return false;
        }
    }
    fs::rename(temp, p, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", p.string().c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool TreeBuilder::run() {
    Content content = Content::read(m_Options.resourcesDir);
    for (const std::string& w : content.warnings()) {
        std::fprintf(stderr, "assetgen: warning: %s\n", w.c_str());
    }
    fs::path resources(m_Options.resourcesDir);
    // The English texts lie over the Japanese ones: what they leave out (the characters' notes that
    // shape the figures) stays as the Japanese file has it.
    const fs::path englishTexts = resources / EnglishFolder / "picture_texts.plist";
    Content english = content;
    if (fs::is_regular_file(englishTexts)) {
        english.overlayTexts(englishTexts.string());
        // The English content began as a copy and carries the warnings printed above, so printing
        // starts after those.
        for (size_t w = content.warnings().size(); w < english.warnings().size(); ++w) {
            std::fprintf(stderr, "assetgen: warning: %s\n", english.warnings()[w].c_str());
        }
    }
    std::vector<AssetEntry> manifest = buildManifest(content);

    // One job per entry and set; entries that are the same in every set run once. A picture that
    // drew text in Japanese is painted again in English by the same worker, right after.
    struct Job {
        size_t entry;
        size_t set;
    };
    std::vector<Job> jobs;
    // With two sets and three entries, one of them the same in every set, this makes 2 + 2 + 1 = 5
    // jobs. A shared entry runs under set 0 and is therefore painted at that set's scale.
    for (size_t e = 0; e < manifest.size(); ++e) {
        for (size_t s = 0; s < m_Options.sets.size(); ++s) {
            if (s > 0 && manifest[e].sameInEverySet) {
                continue;
            }
            jobs.push_back({e, s});
        }
    }
    // Sized before the threads start, so each worker fills the slots of its own jobs without a
    // lock. Reading them by job index later also keeps the output order independent of which
    // thread finishes first.
    std::vector<std::vector<OutputFile>> results(jobs.size());
    std::vector<std::vector<OutputFile>> englishResults(jobs.size());
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        // One renderer per worker and set, made on first use: its scale is fixed and its font
        // handles must stay in one thread.
        std::map<size_t, std::unique_ptr<TextRenderer>> renderers;
        while (true) {
            // fetch_add hands each index to one worker; an index past the end tells that worker to
            // stop.
            size_t j = next.fetch_add(1);
            if (j >= jobs.size()) {
                break;
            }
            const ResourceSet& set = m_Options.sets[jobs[j].set];
            auto& text = renderers[jobs[j].set];
            if (!text) {
                text = std::make_unique<TextRenderer>(set.scale);
            }
            auto started = std::chrono::steady_clock::now();
            PaintContext ctx{set.scale, *text, content, TextLanguage::Japanese};
            // Clears the flag left by the previous job, so the check after painting speaks for
            // this entry alone.
            text->takeUsed();
            results[j] = manifest[jobs[j].entry].make(ctx);
            // Without text the English slot stays empty, and nothing is written for it under the
            // language folder.
            if (text->takeUsed()) {
                PaintContext inEnglish{set.scale, *text, english, TextLanguage::English};
                englishResults[j] = manifest[jobs[j].entry].make(inEnglish);
            }
            if (std::getenv("ASSETGEN_TIMING")) {
                double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                        .count();
                std::fprintf(stderr, "assetgen: %8.1f ms %s (%s%s)\n", ms,
                             manifest[jobs[j].entry].name.c_str(), set.directory.c_str(),
                             englishResults[j].empty() ? "" : ", and in English");
            }
        }
    };
    // A job count of 0 still gets one thread; with none, nothing would be painted.
    unsigned threads = std::max(1u, m_Options.jobs);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    // All results must be complete before the writing below, which reads them without locks.
    for (std::thread& t : pool) {
        t.join();
    }

    bool ok = true;
    fs::path out(m_Options.outputDir);
    std::vector<std::string> chapterFiles = filesUnder(resources / "chapter");
    std::vector<std::string> englishNames;
    for (size_t s = 0; s < m_Options.sets.size(); ++s) {
        const ResourceSet& set = m_Options.sets[s];
        fs::path root = out / set.directory;
        // Names relative to the set's root, with forward slashes, the same form filesUnder
        // returns, so the two can be compared directly.
        std::set<std::string> kept;
        for (size_t j = 0; j < jobs.size(); ++j) {
            bool shared = manifest[jobs[j].entry].sameInEverySet;
            if (jobs[j].set != s && !shared) {
                continue;
            }
            for (const OutputFile& f : results[j]) {
                // The call stands before "&& ok" on purpose: the other way round, one failure
                // would skip all later writes.
                ok = writeFile((root / f.name).string(), f.bytes) && ok;
                kept.insert(f.name);
            }
            // Pages are compared by position. A page with no Japanese counterpart at the same
            // index, or with another name there, is written even if its bytes occur elsewhere.
            for (size_t k = 0; k < englishResults[j].size(); ++k) {
                const OutputFile& f = englishResults[j][k];
                // Only what reads differently: the rest falls back to the Japanese picture.
                if (k < results[j].size() && results[j][k].name == f.name && results[j][k].bytes == f.bytes) {
                    continue;
                }
                const std::string name = std::string(EnglishFolder) + "/" + f.name;
                ok = writeFile((root / name).string(), f.bytes) && ok;
                kept.insert(name);
                // Collected from the first set alone, so a picture painted for several sets is
                // listed once in the manifest.
                if (s == 0) {
                    englishNames.push_back(name);
                }
            }
        }
        for (const std::string& rel : chapterFiles) {
            ok = writeFile((root / "chapter" / rel).string(), readAll(resources / "chapter" / rel)) && ok;
            kept.insert("chapter/" + rel);
        }
        // The game reads the acknowledgement's books from the texts file at run time.
        if (fs::is_regular_file(resources / "picture_texts.plist")) {
            ok = writeFile((root / "picture_texts.plist").string(),
                           readAll(resources / "picture_texts.plist")) &&
                 ok;
            kept.insert("picture_texts.plist");
        }
        if (fs::is_regular_file(englishTexts)) {
            const std::string name = std::string(EnglishFolder) + "/picture_texts.plist";
            ok = writeFile((root / name).string(), readAll(englishTexts)) && ok;
            kept.insert(name);
        }
        fs::path art = resources / "art" / set.directory;
        // Must follow the generated files, so that an art file of the same name wins. One that
        // matches no name so far is still copied and kept; the note just points out a possible
        // misspelling.
        for (const std::string& rel : filesUnder(art)) {
            ok = writeFile((root / rel).string(), readAll(art / rel)) && ok;
            if (!kept.count(rel)) {
                std::fprintf(stderr, "assetgen: note: %s/%s is not a name the game uses\n",
                             set.directory.c_str(), rel.c_str());
            }
            kept.insert(rel);
        }
        // Deletes whatever this run did not write, including a ".part" file left by an interrupted
        // one, so nothing made by hand should be stored in a set's directory. README files and
        // paths starting with a dot are not listed and survive. The list is complete before the
        // first removal, so deleting does not disturb the directory walk.
        for (const std::string& rel : filesUnder(root)) {
            if (!kept.count(rel)) {
                std::error_code ec;
                fs::remove(root / rel, ec);
            }
        }
    }

    // The manifest: every generated name with its reason, then the copied story files.
    std::string text = "# Generated by tools/assetgen into each resource set. name<TAB>reason\n";
    for (const AssetEntry& e : manifest) {
        text += e.name + "\t" + e.why + "\n";
    }
    for (size_t j = 0; j < jobs.size(); ++j) {
        // Starts at 1 because the entry's own line above stands for its first file: an entry with
        // three files adds two "page of" lines. Set 0 is enough, since it has a job for each
        // entry.
        for (size_t k = 1; k < results[j].size(); ++k) {
            if (jobs[j].set == 0) {
                text += results[j][k].name + "\tpage of " + manifest[jobs[j].entry].name + "\n";
            }
        }
    }
    // Names were gathered in job order; sorting makes the list alphabetical.
    std::sort(englishNames.begin(), englishNames.end());
    for (const std::string& name : englishNames) {
        text += name + "\tEnglish text of the picture; the search path tries it first in English\n";
    }
    text += "picture_texts.plist\tauthored texts (the ending reads its reference books), copied unchanged\n";
    if (fs::is_regular_file(englishTexts)) {
        text += std::string(EnglishFolder) + "/picture_texts.plist\tthe English texts, copied unchanged\n";
    }
    for (const std::string& rel : chapterFiles) {
        text += "chapter/" + rel + "\tauthored story file, copied unchanged\n";
    }
    // Lies beside the set directories, outside the clean-up above. It goes through writeFile too,
    // so an unchanged manifest is left untouched.
    ok = writeFile((out / "manifest.txt").string(), Bytes(text.begin(), text.end())) && ok;
    std::fprintf(stderr, "assetgen: %zu names in %zu sets, %zu story files, %zu content files read\n",
                 manifest.size(), m_Options.sets.size(), chapterFiles.size(), content.sources().size());
    return ok;
}

} // namespace assetgen
