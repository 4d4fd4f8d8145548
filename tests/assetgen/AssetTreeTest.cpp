// Checks the asset trees that the build wrote (the `assets` target) against the rules that
// the game's code relies on when it cuts and scales these files.
#include "TreeFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace assetgen_test;

namespace {

const fs::path kAssets(SORAHAMI_ASSET_DIR);
const char* const kSets[] = {"resources-large", "resources-xlarge"};

// Shared by all the tests below: a fatal failure in SetUp keeps GoogleTest from running the test's
// body, so a tree that was never built gives one clear message per test and not a long list of
// missing files.
class AssetTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kAssets / "manifest.txt")) << "build the `assets` target first: " << kAssets;
    }
};

// Checks in two steps: each fixed name must be listed in the manifest, and each listed name must
// exist in both sets. An empty manifest cannot slip through, because the fixed names would then be
// missing.
TEST_F(AssetTree, EveryNameTheGameAsksForIsInBothSets) {
    std::vector<std::string> names = manifestNames(kAssets / "manifest.txt");
    std::set<std::string> listed(names.begin(), names.end());
    // Names the game's code uses with a fixed spelling; the manifest must not lose any.
    const char* fixed[] = {"ad_image.png",
                           "bg_0.jpg",
                           "bg_7.jpg",
                           "btn_dodai.jpg",
                           "btn_next_off.png",
                           "btn_next_on.png",
                           "btn_menu_base.png",
                           "btn_menu_menu.png",
                           "btn_menu_log.png",
                           "btn_menu_batu.png",
                           "talk_window.png",
                           "speaker_window.png",
                           "speaker_name.png",
                           "white_chip.png",
                           "chapter_title_bg.jpg",
                           "chapter_start_advise.png",
                           "select_button_yes.png",
                           "select_button_no.png",
                           "tutorial_info.png",
                           "tutorial_tap.png",
                           "character_5_mask.png",
                           "character_5_mask_rough.png",
                           "meiso_haikei_1.jpg",
                           "meiso_haikei_2.jpg",
                           "meiso_haikei_3.jpg",
                           "meiso_player.png",
                           "meiso_menu.png",
                           "meiso_feather.png",
                           "meiso_menu_login.png",
                           "meiso_menu_book.png",
                           "meiso_book_plate.png",
                           "meiso_menu_share.png",
                           "meiso_samadhi_gauge.png",
                           "meiso_samadhi_frame.png",
                           "meiso_samadhi_plate.png",
                           "meiso_icon.png",
                           "meiso_icon_movie.png",
                           "meiso_icon_base_1.png",
                           "meiso_icon_base_4.png",
                           "meiso_icon_label.png",
                           "meiso_icon_base.png",
                           "meiso_icon_max.png",
                           "meiso_lvup.png",
                           "meiso_end.png",
                           "meiso_nen_0.png",
                           "meiso_nen_8.png",
                           "meiso_nen_word.png",
                           "meiso_tutorial_tap.png",
                           "meiso_tutorial_swipe.png",
                           "meiso_help_arrow.png",
                           "meiso_help_swipe.png",
                           "box_btn_label.png",
                           "box_btn_base.png",
                           "log_label.png",
                           "log_frame_top.png",
                           "meiso_box_menu.png",
                           "meiso_box_icon.png",
                           "meiso_box_select.png",
                           "meiso_book_close.png",
                           "meiso_book_dodai.png",
                           "meiso_book_space.png",
                           "meiso_book_nen.png",
                           "meiso_nen_hatena.png",
                           "meiso_nen_waku.png",
                           "meiso_book_arrow.png",
                           "tutorial_select.png",
                           "tutorial_meiso.png",
                           "tutorial_mara.png",
                           "tutorial_base_scroll.png",
                           "tutorial_close.png",
                           "title_bg.jpg",
                           "title_rogo.png",
                           "title_menu_label.png",
                           "title_menu_button.png",
                           "select_bg_under.jpg",
                           "select_bg_middle.jpg",
                           "select_bg_top.jpg",
                           "select_plate.png",
                           "select_plate_black.png",
                           "select_scrollbar.png",
                           "select_tutorial_name.png",
                           "select_help_box.png",
                           "select_help_box_black.png",
                           "title_back.png",
                           "option_bg.jpg",
                           "option_icon_plate.png",
                           "option_icon_name.png",
                           "option_sound_0.png",
                           "option_sound_3.png",
                           "option_notification_0.png",
                           "option_notification_1.png",
                           "option_icon_skip_0.png",
                           "option_icon_skip_1.png",
                           "option_icon_anime_0.png",
                           "option_icon_anime_1.png",
                           "option_icon_review.png",
                           "option_icon_facebook.png",
                           "option_icon_website.png",
                           "option_icon_app.png",
                           "option_hatena.png",
                           "option_longbar.png",
                           "staff_roll_1.png",
                           "staff_roll_7.png",
                           "chapter_title_0.png",
                           "chapter_title_11.png",
                           "number_text.fnt",
                           "number_text.png",
                           "effect/ring.plist",
                           "effect/sati_vanish.plist",
                           "effect/sati_vanish_red.plist",
                           "se_next_page.mp3",
                           "se_decision.mp3",
                           "se_cancel.mp3",
                           "se_buzzer.mp3",
                           "se_select.mp3",
                           "se_title_select.mp3",
                           "se_open_choice.mp3",
                           "se_select_choice.mp3",
                           "se_open_menu.mp3",
                           "se_open_book.mp3",
                           "se_close_book.mp3",
                           "se_page_book.mp3",
                           "se_delete_sati.mp3",
                           "se_lvup.mp3",
                           "se_heart.mp3",
                           "se_earthquake.mp3",
                           "se_explosion.mp3",
                           "se_damage_mara.mp3",
                           "jin_chapter_title.mp3",
                           "jin_scene_change_1.mp3",
                           "jin_scene_change_2.mp3",
                           "jin_bus_start.mp3",
                           "jin_knock.mp3",
                           "jin_open_door.mp3",
                           "jin_shock_heavy.mp3",
                           "jin_light_on.mp3",
                           "jin_rivier.mp3",
                           "jin_shock_light.mp3",
                           "jin_mara.mp3",
                           "jin_scream.mp3",
                           "jin_shock.mp3",
                           "jin_appear_mara.mp3",
                           "jin_clear_meiso.mp3",
                           "jin_delete_mara.mp3",
                           "bgm_title.mp3",
                           "bgm_1.mp3",
                           "bgm_13.mp3",
                           "bgm_meiso.mp3",
                           "bgm_meiso_mara.mp3",
                           "bgm_battle_mara.mp3"};
    // Numbered pictures stand in the list by a few of their members, such as bg_0.jpg and
    // bg_7.jpg; the numbers between them are checked on disk only if the manifest lists them.
    for (const char* name : fixed) {
        EXPECT_TRUE(listed.count(name)) << name << " missing from the manifest";
    }
    for (const std::string& name : names) {
        for (const char* set : kSets) {
            EXPECT_TRUE(fs::exists(kAssets / set / name)) << set << "/" << name;
        }
    }
}

// Pictures that code cuts into equal horizontal bands: each band holds a caption that does
// not touch the band's edges, so no cut slices through text.
TEST_F(AssetTree, BandsDivideThePicturesExactly) {
    const std::pair<const char*, int> banded[] = {{"speaker_name.png", 7},     {"title_menu_label.png", 4},
                                                  {"box_btn_label.png", 3},    {"option_icon_name.png", 11},
                                                  {"meiso_icon_label.png", 4}, {"meiso_book_nen.png", 5}};
    for (const std::string& set : {std::string(kSets[0]), std::string(kSets[1]),
                                   std::string(kSets[0]) + "/en", std::string(kSets[1]) + "/en"}) {
        for (const auto& [name, bands] : banded) {
            // Only the en folders may lack a picture. The caption test loads four of these six
            // from en without such a way out, so speaker_name.png and meiso_book_nen.png are the
            // two that can really be left out.
            if (set.ends_with("/en") && !fs::exists(kAssets / set / name)) {
                continue; // reads the same in English: the Japanese picture is shown
            }
            Picture p = loadPicture(kAssets / set / name);
            ASSERT_TRUE(p.loaded) << set << "/" << name;
            // Fatal, because the band height comes from this division: 280 pixels in 7 bands give
            // 40 each, while 283 would leave 3 rows at the bottom that no band covers.
            ASSERT_EQ(p.height % bands, 0) << set << "/" << name << " height " << p.height;
            int band = p.height / bands;
            for (int b = 0; b < bands; ++b) {
                int top = b * band, bottom = top + band;
                EXPECT_GT(p.inkIn(0, top, p.width, bottom), 0)
                    << set << "/" << name << " band " << b << " is empty";
                // This and the next check want the first and last pixel row of a band blank. With
                // bands of 40, band 1 covers rows 40 to 79, so a cut between rows 39 and 40 has a
                // blank row on either side.
                EXPECT_EQ(p.inkIn(0, top, p.width, top + 1), 0)
                    << set << "/" << name << " band " << b << " touches its top";
                EXPECT_EQ(p.inkIn(0, bottom - 1, p.width, bottom), 0)
                    << set << "/" << name << " band " << b << " touches its bottom";
            }
        }
    }
}

// The atlas is a grid of 32 cells, of which 20 hold a word: all 16 in rows 0 to 3 and the first
// column of rows 4 to 7. The test works both ways, so ink in one of the 12 other cells fails as
// surely as a missing word.
TEST_F(AssetTree, WordAtlasHasFourByEightCellsWithWordsWhereTheGameLooks) {
    for (const char* set : kSets) {
        Picture p = loadPicture(kAssets / set / "meiso_nen_word.png");
        ASSERT_TRUE(p.loaded);
        ASSERT_EQ(p.width % 4, 0);
        ASSERT_EQ(p.height % 8, 0);
        int cw = p.width / 4, ch = p.height / 8;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 4; ++column) {
                // Types 0-3 use column = type, rows 0-3; Mara's words sit in column 0, rows 4-7.
                bool used = row < 4 || column == 0;
                int ink = p.inkIn(column * cw + 1, row * ch + 1, (column + 1) * cw - 1, (row + 1) * ch - 1);
                // Top row and left column only: a word that runs to the right or downwards into
                // another cell shows up on that cell's own left or top edge. With cells of 50 by
                // 30, the cell at column 1, row 2 is tested along y = 60 and x = 50.
                int edge = p.inkIn(column * cw, row * ch, (column + 1) * cw, row * ch + 1) +
                           p.inkIn(column * cw, row * ch, column * cw + 1, (row + 1) * ch);
                EXPECT_EQ(ink > 0, used) << set << " cell column " << column << " row " << row;
                EXPECT_EQ(edge, 0) << set << " word bleeds over the cell edge at column " << column << " row "
                                   << row;
            }
        }
    }
}

// The solid ink (glyphs and outline, not the soft shadow) of a caption inside a box of a picture.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive pixels; right < left when empty
    bool empty() const { return right < left; }
};

Ink inkOf(const Picture& p, int x0, int y0, int x1, int y1) {
    // Starts inside out, so that the first solid pixel sets all four sides through min and max.
    // For a box from 0 to 10 across, left begins at 10 and right at -1; if no pixel qualifies they
    // stay so, and empty() is true.
    Ink ink{x1, y1, x0 - 1, y0 - 1};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (p.at(x, y) >= 160) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// Each cell is checked by itself for blank top and bottom rows, width and centring, and a one-line
// caption also leaves behind the height at which its letters start. After all the boxes of a row,
// the spread of those heights tells whether one size was used, across pictures as well as within
// one.
TEST_F(AssetTree, EnglishCaptionsSeenSideBySideShareOneSizeAndStayInsideTheirRoom) {
    // A row: captions a player sees side by side, in equal bands (or cells) of pictures, and the width
    // (design units, centred in the band, outline included) that each may take: an option's name
    // stays under its plate, a skill's name ends before its level number, a thought's word stays
    // inside its orb (a chord of 68 units through the word's line).
    struct Box {
        const char* picture;
        int columns, rows;
        std::vector<std::pair<int, int>> cells; // (column, row) used; empty: every band
    };
    struct Row {
        const char* what;
        std::vector<Box> boxes;
        // Zero means no limit of its own: the caption may then fill its cell but for two pixels.
        float roomUnits;
    };
    std::vector<std::pair<int, int>> words;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            words.push_back({column, row});
        }
    }
    for (int row = 4; row < 8; ++row) {
        words.push_back({0, row});
    }
    const Row rowsToCheck[] = {
        {"the options' grid",
         {{"option_icon_name.png", 1, 11, {}}, {"option_icon_name_reader.png", 1, 2, {}}},
         104},
        {"the skill buttons", {{"meiso_icon_label.png", 1, 4, {}}}, 54},
        {"the thoughts' words", {{"meiso_nen_word.png", 4, 8, words}}, 64},
        {"the title menu", {{"title_menu_label.png", 1, 4, {}}}, 0},
        {"the story menu", {{"box_btn_label.png", 1, 3, {}}}, 0},
    };
    for (const char* set : kSets) {
        // Design units to pixels: a room of 104 units is 104 pixels in resources-large and 208 in
        // resources-xlarge.
        const int scale = std::string(set) == "resources-xlarge" ? 2 : 1;
        for (const Row& row : rowsToCheck) {
            SCOPED_TRACE(std::string(set) + ": " + row.what);
            // Where the tallest letters start, above the middle of their band: at one size the same
            // for every caption of a row (each starts with a capital) but for two units that letters
            // rising above the capitals (k, l) and rounding take; a caption a few sizes smaller
            // starts lower.
            std::vector<std::pair<std::string, int>> tops;
            for (const Box& box : row.boxes) {
                const Picture p = loadPicture(kAssets / set / "en" / box.picture);
                ASSERT_TRUE(p.loaded) << box.picture;
                const int cw = p.width / box.columns, ch = p.height / box.rows;
                std::vector<std::pair<int, int>> cells = box.cells;
                // An empty list stands for a single column of bands; a box with more columns has
                // to name its cells.
                if (cells.empty()) {
                    for (int band = 0; band < box.rows; ++band) {
                        cells.push_back({0, band});
                    }
                }
                for (const auto& [column, band] : cells) {
                    const std::string where = std::string(box.picture) + " cell " + std::to_string(column) +
                                              "," + std::to_string(band);
                    const Ink ink = inkOf(p, column * cw, band * ch, (column + 1) * cw, (band + 1) * ch);
                    ASSERT_FALSE(ink.empty()) << where << " is empty";
                    // Both bounds are inclusive, so these two checks ask for a blank first and
                    // last row: in band 1 of height 40 the ink must lie in rows 41 to 78.
                    EXPECT_GT(ink.top, band * ch) << where << " touches its top";
                    EXPECT_LT(ink.bottom, (band + 1) * ch - 1) << where << " touches its bottom";
                    const float room = row.roomUnits > 0 ? row.roomUnits * static_cast<float>(scale)
                                                         : static_cast<float>(cw - 2);
                    EXPECT_LE(static_cast<float>(ink.right - ink.left + 1), room)
                        << where << " is wider than its room";
                    // Compares the middle of the ink with the middle of the cell, allowing 2
                    // pixels in resources-large and 3 in resources-xlarge. Ink from 10 to 107 in a
                    // first cell 120 wide has its middle at 118 / 2 = 59 against 60, which passes.
                    EXPECT_LE(std::abs((ink.left + ink.right + 1) / 2 - (column * cw + cw / 2)), scale + 1)
                        << where << " is not centred";
                    // A caption broken onto two lines reaches higher: its first line is compared below.
                    if (ink.bottom - ink.top + 1 < ch * 6 / 10) {
                        // Only ink less tall than six tenths of the band gets here, 23 pixels at
                        // most in a band of 40. The value is negative when the letters start above
                        // the middle: with ink.top 92 in band 2 it is 92 - 80 - 20 = -8.
                        tops.push_back({where, ink.top - band * ch - ch / 2});
                    }
                }
            }
            // On an empty list minmax_element returns the end, which the lines below would
            // dereference. This also fails a row in which no caption is short enough to be
            // compared.
            ASSERT_FALSE(tops.empty());
            // Rows count downwards, so "lowest" is the smallest offset and therefore the caption
            // that starts highest in its band. Offsets of -8 and -6 pass in either set; -8 and -5
            // fail in resources-large but pass in resources-xlarge, where the limit is 4.
            const auto [lowest, highest] = std::minmax_element(
                tops.begin(), tops.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            EXPECT_LE(highest->second - lowest->second, 2 * scale)
                << lowest->first << " starts " << lowest->second << " px from its middle, " << highest->first
                << " " << highest->second << ": not one size";
        }
    }
}

// The yes and no texts of one choice share a picture, one above the other, cut at half its height.
// Names are gathered from the top level of resources-large and each is then loaded from both sets,
// so a picture absent from resources-xlarge fails here.
TEST_F(AssetTree, ChoicePicturesHoldTwoStackedTexts) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(kAssets / "resources-large")) {
        std::string name = entry.path().filename().string();
        if (name.rfind("select_message_", 0) != 0) {
            continue;
        }
        ++seen;
        for (const char* set : kSets) {
            Picture p = loadPicture(kAssets / set / name);
            ASSERT_TRUE(p.loaded) << name;
            ASSERT_EQ(p.height % 2, 0) << name;
            int half = p.height / 2;
            EXPECT_GT(p.inkIn(0, 0, p.width, half), 0) << set << "/" << name << " upper (yes) half";
            EXPECT_GT(p.inkIn(0, half, p.width, p.height), 0) << set << "/" << name << " lower (no) half";
            // Looks at the last row of the upper half and the first of the lower: at height 120
            // these are rows 59 and 60.
            EXPECT_EQ(p.inkIn(0, half - 1, p.width, half + 1), 0)
                << set << "/" << name << " text crosses the cut";
        }
    }
    // With no picture found, the loop would pass without having checked anything.
    EXPECT_GT(seen, 0);
}

// Walks resources-large with its subfolders, so the en pictures are compared as well, and expects
// each one in resources-xlarge at the same relative path with both sides doubled: 100 by 40
// becomes 200 by 80.
TEST_F(AssetTree, ExtraLargePicturesHaveTwiceThePixels) {
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kAssets / "resources-large")) {
        std::string ext = entry.path().extension().string();
        std::string rel = fs::relative(entry.path(), kAssets / "resources-large").generic_string();
        if ((ext != ".png" && ext != ".jpg") || rel.rfind("chapter/", 0) == 0) {
            continue;
        }
        Picture a = loadPicture(entry.path());
        Picture b = loadPicture(kAssets / "resources-xlarge" / rel);
        ASSERT_TRUE(a.loaded && b.loaded) << rel;
        // The bitmap font keeps its pixel size: its labels are scaled by the content scale factor.
        int factor = rel == "number_text.png" ? 1 : 2;
        EXPECT_EQ(b.width, a.width * factor) << rel;
        EXPECT_EQ(b.height, a.height * factor) << rel;
        ++compared;
    }
    EXPECT_GT(compared, 150);
}

// Splits one line of the font description into its name=value pairs. The line page id=0
// file="number_text.png" gives id as 0 and file without its quotes, while the first word has no
// equals sign and is left out. Splitting is on white space, so a quoted value must not contain
// any; a name that comes twice keeps its last value.
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::istringstream in(line);
    std::string token;
    while (in >> token) {
        size_t eq = token.find('=');
        if (eq != std::string::npos) {
            std::string value = token.substr(eq + 1);
            if (!value.empty() && value.front() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            out[token.substr(0, eq)] = value;
        }
    }
    return out;
}

// Reads the description, then the picture it names, and checks the glyph boxes against that
// picture. Attributes stay text until they are used; a missing one reads as an empty string, on
// which std::stoi throws, and GoogleTest reports that as a failure.
TEST_F(AssetTree, NumberFontHoldsEveryGlyphTheGamePrints) {
    for (const char* set : kSets) {
        std::ifstream in(kAssets / set / "number_text.fnt");
        ASSERT_TRUE(in) << set;
        std::string line, pageFile;
        int scaleW = 0, scaleH = 0;
        std::map<int, std::map<std::string, std::string>> chars;
        while (std::getline(in, line)) {
            auto f = fields(line);
            // The space at the end of these prefixes matters: without it, a line that begins with
            // chars would be taken for a glyph.
            if (line.rfind("common ", 0) == 0) {
                scaleW = std::stoi(f["scaleW"]);
                scaleH = std::stoi(f["scaleH"]);
            } else if (line.rfind("page ", 0) == 0) {
                pageFile = f["file"];
            } else if (line.rfind("char ", 0) == 0) {
                chars[std::stoi(f["id"])] = f;
            }
        }
        Picture page = loadPicture(kAssets / set / pageFile);
        ASSERT_TRUE(page.loaded) << pageFile;
        EXPECT_EQ(page.width, scaleW);
        EXPECT_EQ(page.height, scaleH);
        // Digits for counts and levels, space from "%2d"/"%3d" padding, × for rewards.
        for (int id : {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 32, 0xD7}) {
            ASSERT_TRUE(chars.count(id)) << set << " glyph " << id;
            auto& c = chars[id];
            int x = std::stoi(c["x"]), y = std::stoi(c["y"]), w = std::stoi(c["width"]),
                h = std::stoi(c["height"]);
            EXPECT_GT(std::stoi(c["xadvance"]), 0) << id;
            // Fatal, so that the ink count below stays inside the picture: a box at x 120 and 9
            // wide needs a page of at least 129.
            ASSERT_LE(x + w, page.width) << id;
            ASSERT_LE(y + h, page.height) << id;
            if (id != ' ') {
                EXPECT_GT(page.inkIn(x, y, x + w, y + h), 0) << set << " glyph " << id << " is blank";
            }
        }
    }
}

// A particle file is a property list: one dict in which each key element is followed by the
// element with its value. The test flattens it into a map of texts, checks that the expected names
// are there, and then tests the few values on which the effect's kind, end and visibility depend.
TEST_F(AssetTree, ParticleFilesAreGravityEmittersWithTheirTextures) {
    const char* keys[] = {"maxParticles",
                          "angle",
                          "angleVariance",
                          "duration",
                          "blendFuncSource",
                          "blendFuncDestination",
                          "startColorRed",
                          "startColorGreen",
                          "startColorBlue",
                          "startColorAlpha",
                          "startColorVarianceRed",
                          "finishColorRed",
                          "finishColorAlpha",
                          "startParticleSize",
                          "startParticleSizeVariance",
                          "finishParticleSize",
                          "finishParticleSizeVariance",
                          "sourcePositionx",
                          "sourcePositiony",
                          "sourcePositionVariancex",
                          "sourcePositionVariancey",
                          "speed",
                          "speedVariance",
                          "gravityx",
                          "gravityy",
                          "particleLifespan",
                          "particleLifespanVariance",
                          "emitterType",
                          "radialAcceleration",
                          "tangentialAcceleration",
                          "rotationStart",
                          "rotationEnd",
                          "textureFileName"};
    for (const char* set : kSets) {
        for (const char* name :
             {"effect/ring.plist", "effect/sati_vanish.plist", "effect/sati_vanish_red.plist"}) {
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_file((kAssets / set / name).c_str())) << name;
            std::map<std::string, std::string> values;
            pugi::xml_node dict = doc.child("plist").child("dict");
            for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
                values[k.text().get()] = k.next_sibling().text().get();
            }
            for (const char* key : keys) {
                // Not fatal, so each absent name is reported before the number conversions below,
                // which throw on an empty text.
                EXPECT_TRUE(values.count(key)) << name << " lacks " << key;
            }
            EXPECT_EQ(values["emitterType"], "0") << name;
            // A finite emission, so the effect removes itself when done.
            EXPECT_GT(std::stod(values["duration"]), 0.0) << name;
            // An emitter gives off maxParticles / particleLifespan particles a second, so this is
            // about how many it emits in all: 50 particles with a life of 0.5 s, emitted for 0.2
            // s, make 50 / 0.5 * 0.2 = 20, above the 10 required.
            EXPECT_GT(std::stod(values["maxParticles"]) / std::stod(values["particleLifespan"]) *
                          std::stod(values["duration"]),
                      10.0)
                << name << " emits too few particles to be seen";
            // The texture is named relative to the particle file, so it is looked for in the same
            // folder.
            EXPECT_TRUE(fs::exists(kAssets / set / "effect" / values["textureFileName"])) << name;
        }
    }
}

// MPEG-1 Layer III frames: sync, mono, and a length in frames of 1152 samples.
struct Mp3Info {
    bool valid = false;
    bool mono = true;
    double seconds = 0;
};

// Walks from header to header, each frame's length giving the place of the next. The bytes must be
// frames from first to last: a tag in front or behind, or a header without a usable rate, leaves
// valid false. Up to 3 bytes left at the end are ignored, and a last frame cut short still counts.
Mp3Info scanMp3(const Bytes& b) {
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    Mp3Info info;
    size_t i = 0;
    int frames = 0, rate = 0;
    while (i + 4 <= b.size()) {
        // The bits tested are the sync, MPEG-1 and Layer III. The mask leaves out the lowest bit,
        // which only tells whether a checksum follows, so both 0xFA and 0xFB are accepted.
        if (b[i] != 0xFF || (b[i + 1] & 0xFE) != 0xFA) {
            return frames > 0 ? info : Mp3Info{};
        }
        int bitrate = kbps[b[i + 2] >> 4] * 1000;
        rate = rates[(b[i + 2] >> 2) & 3];
        if (bitrate == 0 || rate == 0) {
            return Mp3Info{};
        }
        // The top two bits are the channel mode, where 3 is a single channel; one frame of another
        // mode makes the whole file not mono.
        info.mono = info.mono && ((b[i + 3] >> 6) == 3);
        // A frame holds 1152 samples, and 1152 / 8 = 144 turns bits into bytes; the last term is
        // the padding bit. At 128000 bits a second and 44100 Hz the length is 417 bytes, or 418
        // with padding. It includes the header, so i lands on the next one.
        size_t length = static_cast<size_t>(144 * bitrate / rate + ((b[i + 2] >> 1) & 1));
        i += length;
        ++frames;
    }
    info.valid = frames > 0;
    // Uses the last frame's rate for the whole file, so the rate must not change within it. At
    // 44100 Hz, 383 frames give 383 * 1152 / 44100, about 10.0 seconds.
    info.seconds = rate ? frames * 1152.0 / rate : 0;
    return info;
}

// Scans the sounds of resources-large and asks for the same bytes in resources-xlarge, so one scan
// stands for both. Names beginning with bgm_ are music and must last 8 to 17 seconds; any other
// mp3 is a cue of at most 8.
TEST_F(AssetTree, SoundsAreMonoMp3OfSensibleLength) {
    int music = 0, cues = 0;
    for (const auto& entry : fs::directory_iterator(kAssets / "resources-large")) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".mp3") {
            continue;
        }
        Bytes bytes = readFile(entry.path());
        Mp3Info info = scanMp3(bytes);
        ASSERT_TRUE(info.valid) << name;
        EXPECT_TRUE(info.mono) << name;
        if (name.rfind("bgm_", 0) == 0) {
            ++music;
            EXPECT_GE(info.seconds, 8.0) << name;
            EXPECT_LE(info.seconds, 17.0) << name;
        } else {
            ++cues;
            EXPECT_LE(info.seconds, 8.0) << name;
        }
        EXPECT_EQ(readFile(kAssets / "resources-xlarge" / name), bytes)
            << name << " differs between the sets";
    }
    // Exact numbers, so adding or dropping a sound means changing them here. The 34 cues match the
    // 18 se_ and 16 jin_ names in the manifest test's fixed list, while only 6 of the 17 pieces of
    // music are named there.
    EXPECT_EQ(music, 17);
    EXPECT_EQ(cues, 34);
}

// Adds up both sets with their subfolders. The limit is 40 million bytes for the two together, in
// thousands and not in units of 1024; the manifest lies beside the sets and is not counted.
TEST_F(AssetTree, BothTreesFitTheSizeBudget) {
    uintmax_t total = 0;
    for (const char* set : kSets) {
        for (const auto& entry : fs::recursive_directory_iterator(kAssets / set)) {
            if (entry.is_regular_file()) {
                total += entry.file_size();
            }
        }
    }
    EXPECT_LE(total, 40u * 1000u * 1000u) << total << " bytes";
}

} // namespace
