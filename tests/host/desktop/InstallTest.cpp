// `cmake --install` of the build into a temporary prefix, and a start of the installed program.
#include "ShellRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up in the callers
// as a failed search or size check and not as an exception.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Width and height of a PNG file; 0 x 0 when it is none.
std::pair<unsigned, unsigned> pngSize(const fs::path& path) {
    const std::string bytes = readFile(path);
    // The size is tested first because the fields below end at byte 24: 8 bytes of signature, 4 of
    // chunk length, 4 of chunk type, then width and height at 4 bytes each. The comparison starts
    // at 1 because the signature's first byte is not a letter.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    // PNG numbers are big-endian. The cast to unsigned char keeps bytes of 0x80 and above from
    // being sign-extended. The bytes 00 00 01 40 give 1 << 8 | 0x40 = 320.
    const auto at = [&](size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
        return unsigned{b[0]} << 24 | unsigned{b[1]} << 16 | unsigned{b[2]} << 8 | unsigned{b[3]};
    };
    return {at(16), at(20)};
}

// Gives each test its own empty directory under /tmp, which holds everything the test installs,
// packs or records and is deleted afterwards, also when an assertion has ended the test early.
class InstallTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // This has to be a writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/sorahami-install-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(InstallTest, InstallsProgramAssetsDesktopEntryAndIconAndTheProgramStartsFromThere) {
    const fs::path prefix = dir / "prefix";
    // The two macros must expand to string literals, because they are joined to their neighbours
    // at compile time. The single quotes keep paths with spaces in one piece for the shell.
    const ProgramRun install = runShell("'" SORAHAMI_CMAKE "' --install '" SORAHAMI_BUILD_DIR "' --prefix '" +
                                        prefix.string() + "'");
    ASSERT_EQ(install.exitCode, 0) << install.output;

    // A game's program lives in games/.
    const fs::path program = prefix / "games/sorahami";
    ASSERT_TRUE(fs::exists(program));
    EXPECT_NE((fs::status(program).permissions() & fs::perms::owner_exec), fs::perms::none);
    const fs::path assets = prefix / "share/sorahami/assets";
    for (const char* file : {"resources-large/bg_1.jpg", "resources-xlarge/bg_1.jpg",
                             "resources-large/chapter/message_1.plist", "resources-large/talk_window.png"}) {
        EXPECT_TRUE(fs::exists(assets / file)) << file;
    }
    const std::string entry = readFile(prefix / "share/applications/sorahami.desktop");
    // The newlines on both sides make a match cover a whole line: "\nExec=sorahami\n" accepts
    // neither TryExec=sorahami nor an Exec line with further arguments. The group header has none,
    // as it may be the first line of the file.
    for (const char* line :
         {"[Desktop Entry]", "\nType=Application\n", "\nExec=sorahami\n", "\nIcon=sorahami\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line << "\n" << entry;
    }
    // Each icon must really have the size its theme directory is named for. A missing or damaged
    // file gives 0 x 0 and fails here too.
    EXPECT_EQ(pngSize(prefix / "share/icons/hicolor/128x128/apps/sorahami.png"), std::make_pair(128u, 128u));
    EXPECT_EQ(pngSize(prefix / "share/icons/hicolor/256x256/apps/sorahami.png"), std::make_pair(256u, 256u));
    // The manual page (gzip -9n), the changelog and the copyright file.
    for (const char* file : {"share/man/man6/sorahami.6.gz", "share/doc/sorahami/changelog.gz"}) {
        const std::string bytes = readFile(prefix / file);
        // A gzip header alone takes ten bytes. Stopping here also keeps the substr calls below
        // within the string, as substr throws when its start lies past the end.
        ASSERT_GT(bytes.size(), 10u) << file;
        EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b") << file << " is not gzip";
        // Bytes 4 to 7 of the header hold the modification time, and zero means none is recorded.
        // The expected value is built by count because a literal would end at its first null byte.
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << file << " has a time stamp";
    }
    // With its output going into a pipe, man starts no pager that would wait for a key.
    const ProgramRun manual =
        runShell("man --warnings -l '" + (prefix / "share/man/man6/sorahami.6.gz").string() + "' | cat");
    // A shell's "not found" for the man command skips the checks of the page, so a machine without
    // man can still run the rest of the test.
    if (manual.output.find("not found") == std::string::npos) {
        EXPECT_EQ(manual.exitCode, 0) << manual.output;
        for (const char* text : {"--data-dir", "--headless", "--script", "Escape", "F11"}) {
            EXPECT_NE(manual.output.find(text), std::string::npos) << text << " missing from\n"
                                                                   << manual.output;
        }
        EXPECT_EQ(manual.output.find("warning"), std::string::npos) << manual.output;
    }
    EXPECT_NE(readFile(prefix / "share/doc/sorahami/copyright").find("Format: https://www.debian.org/"),
              std::string::npos);

    // Started from anywhere, without options or environment naming the assets, it finds its own tree
    // and shows the title.
    const fs::path data = dir / "data";
    const fs::path shot = dir / "title.png";
    // The script ends with quit so that the program exits by itself and runShell has an exit code
    // to return.
    std::ofstream(dir / "script.txt") << "wait 3\nscreenshot " << shot.string() << "\nquit\n";
    // Starting in / keeps a path relative to the build tree from finding the assets by accident,
    // and env -u drops the variable for this run alone.
    const ProgramRun game = runShell("cd / && env -u SORAHAMI_ASSETS '" + program.string() +
                                     "' --headless --frame-size 320x568 --data-dir '" + data.string() +
                                     "' --script '" + (dir / "script.txt").string() + "'");
    ASSERT_EQ(game.exitCode, 0) << game.output;
    // The expected path is canonical, so the comparison also holds where the temporary directory
    // is reached through a symbolic link.
    EXPECT_NE(game.output.find("assets from " + fs::weakly_canonical(assets).string()), std::string::npos)
        << game.output;
    EXPECT_EQ(game.output.find("no picture"), std::string::npos) << game.output;
    // The picture must match the --frame-size given above. If no screenshot was written, the size
    // is 0 x 0 and this fails.
    EXPECT_EQ(pngSize(shot), std::make_pair(320u, 568u));
}

// What `--target package` runs: a .deb of the same install, depending on the libraries it links.
TEST_F(InstallTest, PackageIsADebWithTheProgramItsAssetsAndItsRealDependencies) {
    const ProgramRun pack = runShell(
        "'" SORAHAMI_CPACK "' --config '" SORAHAMI_BUILD_DIR "/CPackConfig.cmake' -B '" + dir.string() + "'");
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    fs::path deb;
    // The package is found by its extension, so the test need not know the rest of the file name.
    // The path stays empty when there is none, which the assertion below catches.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path();
        }
    }
    ASSERT_FALSE(deb.empty()) << pack.output;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(deb.filename().string().rfind("sorahami_", 0), 0u) << deb;
    const ProgramRun depends = runShell("dpkg-deb -f '" + deb.string() + "' Depends");
    ASSERT_EQ(depends.exitCode, 0) << depends.output;
    // Searching for the bare package name leaves room for a version condition after it.
    for (const char* package :
         {"libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0", "libsdl2-ttf-2.0-0", "libsqlite3-0",
          "libpugixml1v5", "libfontconfig1", "fonts-noto-cjk"}) {
        EXPECT_NE(depends.output.find(package), std::string::npos) << package << " in " << depends.output;
    }
    const ProgramRun files = runShell("dpkg-deb -c '" + deb.string() + "'");
    // The paths start with ./usr because dpkg-deb lists members relative to the root, and the
    // package installs under /usr and not under the temporary prefix of the other test.
    for (const char* file :
         {"./usr/games/sorahami", "./usr/share/applications/sorahami.desktop",
          "./usr/share/man/man6/sorahami.6.gz", "./usr/share/doc/sorahami/copyright",
          "./usr/share/doc/sorahami/changelog.gz", "./usr/share/icons/hicolor/256x256/apps/sorahami.png",
          "./usr/share/sorahami/assets/resources-large/bg_1.jpg"}) {
        EXPECT_NE(files.output.find(file), std::string::npos) << file;
    }

    // The copyright file is machine-readable and licenses the program, the content and the font glyphs.
    const ProgramRun copyright = runShell("dpkg-deb --fsys-tarfile '" + deb.string() +
                                          "' | tar -xOf - ./usr/share/doc/sorahami/copyright");
    ASSERT_EQ(copyright.exitCode, 0) << copyright.output;
    for (const char* line : {"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
                             "License: Expat", "License: CC-BY-4.0", "License: OFL-1.1"}) {
        EXPECT_NE(copyright.output.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(copyright.output.find("All rights reserved"), std::string::npos);

    // Debian's own checks find no error and no warning (informational tags are allowed).
    // ./test installs lintian (tools/debian-packages.txt): a machine without it has missed that step.
    ASSERT_EQ(runShell("command -v lintian").exitCode, 0) << "lintian is not installed";
    // A display limit of 0 lists every tag, so a failure shows the complete report.
    const ProgramRun lint =
        runShell("lintian --tag-display-limit 0 --fail-on error,warning '" + deb.string() + "'");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    std::istringstream lines(lint.output);
    // Besides the exit code, each error or warning line is reported as a failure of its own, which
    // names the tag directly.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
    }
}

} // namespace
