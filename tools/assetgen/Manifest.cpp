/*
 * Builds the list of pictures, sounds, particle files and the bitmap font that the game needs.
 * Each entry pairs an output name and a reason with a function that makes the bytes, so building
 * the list paints and encodes nothing. The small helpers wrap a painter or synthesiser together
 * with its encoder, and buildManifest calls them once per asset, scene by scene. Numbered
 * backgrounds, characters and choice answers follow the authored content, while the other groups
 * have fixed ranges. A picture's function receives a PaintContext, whose scale sets the pixel
 * size, so the same entry can be run for more than one resource set.
 */
#include "Manifest.h"

#include "BitmapFont.h"
#include "Mp3Encoder.h"
#include "Painters.h"
#include "Particles.h"
#include "SoundBook.h"

#include <cstdio>

namespace assetgen {

namespace {

using Painter = std::function<void(Canvas&, PaintContext&)>;

// Fills one number into a file name pattern: format("bg_%d.jpg", 7) gives "bg_7.jpg". The pattern
// must hold exactly one int conversion, because n is the only argument passed to snprintf.
std::string format(const char* pattern, int n) {
    // Room for 127 characters and the terminator; snprintf cuts a longer name short instead of
    // writing past the end.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

// Sizes are in design units (the 577 x 1024 design resolution); the extra-large set doubles them.
AssetEntry png(std::string name, float w, float h, std::string why, Painter paint) {
    // The lambda owns copies of the name, the size and the painter, because it runs after this
    // helper has returned. The name is needed twice, on the entry and on the output file, so it is
    // copied and not moved; the reason is used once and can be moved. The third field is false for
    // entries whose result depends on ctx.scale, as here, and true for those made the same way for
    // each set.
    return {name, std::move(why), false, [name, w, h, paint](PaintContext& ctx) {
                // The painter works in w x h design units whatever the scale; only the stored
                // pixels grow. A 64 x 44 picture at scale 2 is stored as 128 x 88.
                Canvas c(w, h, ctx.scale);
                paint(c, ctx);
                // PNG keeps the alpha channel, which the overlays, icons and tintable white
                // pictures depend on.
                return std::vector<OutputFile>{{name, encodePng(c)}};
            }};
}

// Works like png() but for pictures that need no transparency. The encoder flattens the canvas on
// black, so an area the painter leaves uncovered comes out black instead of see-through.
AssetEntry jpeg(std::string name, float w, float h, std::string why, Painter paint) {
    return {name, std::move(why), false, [name, w, h, paint](PaintContext& ctx) {
                Canvas c(w, h, ctx.scale);
                paint(c, ctx);
                // The 84 is the JPEG quality shared by the backgrounds and frames; changing it
                // affects the output of each jpeg() entry.
                return std::vector<OutputFile>{{name, encodeJpeg(c, 84)}};
            }};
}

// Cues at 64 kbit/s, music at 48 kbit/s: mono, small, and good enough for placeholders.
AssetEntry cue(std::string stem, std::string why) {
    // The stem serves as both the file name and the key handed to synthCue: "se_cancel" selects
    // the sound and is written as "se_cancel.mp3". Renaming a cue therefore means changing the
    // synthesiser's key as well.
    std::string name = stem + ".mp3";
    return {name, std::move(why), true, [name, stem](PaintContext&) {
                // The context is left unnamed because a sound depends on neither scale nor
                // language, which is why the entry's flag is true.
                return std::vector<OutputFile>{{name, encodeMp3(synthCue(stem), 64)}};
            }};
}

// Takes the full file name, unlike cue(), since the sound is chosen by mood and variation and not
// by the name. Renaming a track here leaves its music unchanged.
AssetEntry music(std::string name, std::string why, Mood mood, int variation) {
    return {name, std::move(why), true, [name, mood, variation](PaintContext&) {
                return std::vector<OutputFile>{{name, encodeMp3(synthMusic(mood, variation), 48)}};
            }};
}

// The texture is only a name passed on to the plist text; the picture itself must have its own
// png() entry.
AssetEntry particles(std::string name, std::string why, ParticleEffect effect, std::string texture) {
    return {name, std::move(why), true, [name, effect, texture](PaintContext&) {
                std::string text = particlePlist(effect, texture);
                // The plist is text, so its characters are copied one for one into the byte vector
                // that OutputFile holds.
                return std::vector<OutputFile>{{name, Bytes(text.begin(), text.end())}};
            }};
}

} // namespace

// Lists the assets in the order of the add calls below. `content` is read here only to learn which
// numbered pictures exist; the painters get their texts later through the context. Lambdas made
// here must capture loop variables and locals by value, because they run after this function has
// returned and a reference would dangle.
std::vector<AssetEntry> buildManifest(const Content& content) {
    std::vector<AssetEntry> m;
    // Takes the entry by value and moves it into the list, so the strings and the function object
    // of a temporary are not copied again.
    auto add = [&m](AssetEntry e) { m.push_back(std::move(e)); };

    // ---- Story scene ---------------------------------------------------------------------
    // Backgrounds are drawn at 0.85 and up from the bottom bar, so they are wider than the
    // screen (768 x 0.85 still covers 577) and tall enough to reach the top on every shape.
    for (int n : content.backgrounds()) {
        // The numbers come from a std::set, so they arrive in ascending order without repeats and
        // no file name is listed twice. An empty set adds no background at all, not even number 0.
        add(jpeg(format("bg_%d.jpg", n), 768, 880,
                 n == 0   ? "story black mask (tinted black) and background 0"
                 : n == 7 ? "story background 7, also the ending's staff-roll backdrop"
                          : "story background used by a script page",
                 [n](Canvas& c, PaintContext& ctx) { paintStoryBackground(c, ctx, n); }));
    }
    // A picture number combines character and face: character 5 with face 1 is 5 + 10 x 1 = 15,
    // giving character_15.png and character_15_rough.png.
    for (int n : content.characterPictures()) {
        // The height depends on the picture and is shared by the finished and rough versions, so
        // the game can swap one for the other without a change of size.
        float h = characterHeight(n);
        add(png(format("character_%d.png", n), 577, h, "finished character picture (chara + 10 x face)",
                [n](Canvas& c, PaintContext& ctx) { paintCharacter(c, ctx, n, true); }));
        // Same painter and number as above; only the last argument differs, false selecting the
        // rough style.
        add(png(format("character_%d_rough.png", n), 577, h,
                "rough character picture, used until the game is cleared",
                [n](Canvas& c, PaintContext& ctx) { paintCharacter(c, ctx, n, false); }));
    }
    // Sized with characterHeight(5) so that the flash has the same canvas as character_5.png and
    // can lie exactly over it. It is listed whether or not the content uses picture 5.
    add(png("character_5_mask.png", 577, characterHeight(5), "flash over Mara's picture when a swipe strikes",
            [](Canvas& c, PaintContext& ctx) { paintMaraMask(c, ctx, true); }));
    // The rough drawing needs its own mask, chosen by false, since the flash has to match the
    // version on screen.
    add(png("character_5_mask_rough.png", 577, characterHeight(5), "strike flash for the rough Mara picture",
            [](Canvas& c, PaintContext& ctx) { paintMaraMask(c, ctx, false); }));
    add(png("talk_window.png", 560, 160, "story and dialogue text window",
            [](Canvas& c, PaintContext& ctx) { paintTalkWindow(c, ctx); }));
    add(png("speaker_window.png", 210, 46, "name plate above the text window",
            [](Canvas& c, PaintContext& ctx) { paintSpeakerWindow(c, ctx); }));
    // Each strip is 210 x 46, the size of speaker_window.png, and the sheet is 46 x 7 = 322 units
    // high. Speaker 2 is the first strip, so speaker s starts at y = (s - 2) x 46; speaker 4
    // starts at 92. The seven strips match the seven names in Content::speakers().
    add(png("speaker_name.png", 210, 46 * 7,
            "7 equal strips: speakers 2 to 8, white so that code can tint strip 5",
            [](Canvas& c, PaintContext& ctx) { paintSpeakerNames(c, ctx); }));
    add(png("white_chip.png", 16, 16, "stretched for flashes, dark masks and veils",
            [](Canvas& c, PaintContext& ctx) { paintWhiteChip(c, ctx); }));
    add(jpeg("btn_dodai.jpg", 768, 100, "story bottom bar base (wide enough at the 3:4 scale)",
             [](Canvas& c, PaintContext& ctx) { paintBarBase(c, ctx); }));
    // The dim and lit indicators share one size and one painter, so switching between them does
    // not move the mark.
    add(png("btn_next_off.png", 64, 44, "next-page indicator, dim",
            [](Canvas& c, PaintContext& ctx) { paintNextIndicator(c, ctx, false); }));
    add(png("btn_next_on.png", 64, 44, "next-page indicator, lit",
            [](Canvas& c, PaintContext& ctx) { paintNextIndicator(c, ctx, true); }));
    add(png("btn_menu_base.png", 132, 72, "menu/log/close tab at the screen edge (mirrored on the right)",
            [](Canvas& c, PaintContext& ctx) { paintMenuTab(c, ctx); }));
    add(png("btn_menu_menu.png", 48, 48, "menu icon on the left tab",
            [](Canvas& c, PaintContext& ctx) { paintMenuIcon(c, ctx); }));
    add(png("btn_menu_log.png", 48, 48, "log icon on the right tab",
            [](Canvas& c, PaintContext& ctx) { paintLogIcon(c, ctx); }));
    add(png("btn_menu_batu.png", 48, 48, "close cross on the overlay's tab",
            [](Canvas& c, PaintContext& ctx) { paintCross(c, ctx); }));
    add(png("ad_image.png", 577, 90, "placeholder behind the banner advertisement",
            [](Canvas& c, PaintContext& ctx) { paintAdBand(c, ctx); }));
    add(jpeg("chapter_title_bg.jpg", 768, 1024, "chapter title card, covers the screen at 0.85",
             [](Canvas& c, PaintContext& ctx) { paintChapterTitleBg(c, ctx); }));
    // Chapters 0 to 11 match the 12 entries of Content::chapterTitles(). Unlike the backgrounds,
    // this range is fixed, so more chapters need both the array and this loop to grow.
    for (int chapter = 0; chapter <= 11; ++chapter) {
        add(png(format("chapter_title_%d.png", chapter), 520, 220,
                "chapter title and subtitle on the title card",
                [chapter](Canvas& c, PaintContext& ctx) { paintChapterTitle(c, ctx, chapter); }));
    }
    add(png("chapter_start_advise.png", 420, 56, "blinking tap hint on the title card",
            [](Canvas& c, PaintContext& ctx) { paintChapterStartAdvise(c, ctx); }));
    add(png("select_button_yes.png", 262, 150, "choice button for yes (right)",
            [](Canvas& c, PaintContext& ctx) { paintChoiceButton(c, ctx, true); }));
    add(png("select_button_no.png", 262, 150, "choice button for no (left)",
            [](Canvas& c, PaintContext& ctx) { paintChoiceButton(c, ctx, false); }));
    // Only chapters in which the content asks a question get an answer picture. The two halves are
    // 120 units high each: yes from y = 0, no from y = 120.
    for (int chapter : content.choiceChapters()) {
        add(png(format("select_message_%d.png", chapter), 240, 240,
                "choice answers: yes in the upper half, no in the lower",
                [chapter](Canvas& c, PaintContext& ctx) { paintChoiceMessage(c, ctx, chapter); }));
    }
    add(png("tutorial_info.png", 380, 96, "first-time hint over the choice and the meditation",
            [](Canvas& c, PaintContext& ctx) { paintTutorialInfo(c, ctx); }));
    add(png("tutorial_tap.png", 260, 64, "blinking button that opens a tutorial page",
            [](Canvas& c, PaintContext& ctx) { paintTutorialTap(c, ctx); }));

    // ---- Meditation scene ------------------------------------------------------------------
    // Backgrounds are centred at scale S, which is 0.75 on 3:4 screens: 768 x 1024 covers them.
    for (int n = 1; n <= 3; ++n) {
        add(jpeg(format("meiso_haikei_%d.jpg", n), 768, 1024, "meditation background (by chapter)",
                 [n](Canvas& c, PaintContext& ctx) { paintMeditationBackground(c, ctx, n); }));
    }
    add(png("meiso_player.png", 360, 380, "the seated player figure; the rings start at its chest",
            [](Canvas& c, PaintContext& ctx) { paintPlayer(c, ctx); }));
    // Nine pictures: 0 is Mara's, 1 to 4 are the centre thoughts and 5 to 8 the side ones. Both
    // groups run through ranks 0 to 3, so pictures 3 and 7 are both rank 2 (3 - 1 and 7 - 5).
    for (int p = 0; p <= 8; ++p) {
        add(png(format("meiso_nen_%d.png", p), 112, 112,
                p == 0   ? "Mara's thought"
                : p <= 4 ? "thought near the centre column, rank = picture - 1"
                         : "thought at the sides, rank = picture - 5",
                [p](Canvas& c, PaintContext& ctx) { paintThought(c, ctx, p); }));
    }
    // Cells are 96 x 36, so the atlas is 384 x 288. The word in column c and row r starts at (96c,
    // 36r); Mara's words therefore begin at (0, 144). Cell size and grid must change together with
    // the code that cuts the atlas.
    add(png("meiso_nen_word.png", 96 * 4, 36 * 8,
            "4 x 8 word atlas: column = type, rows 4-7 of column 0 for Mara",
            [](Canvas& c, PaintContext& ctx) { paintWordAtlas(c, ctx); }));
    // Exactly one atlas cell in size, so it can stand in for a word without any change to the
    // layout.
    add(png("meiso_nen_hatena.png", 96, 36, "word of an undiscovered thought in the book",
            [](Canvas& c, PaintContext& ctx) { paintWordHidden(c, ctx); }));
    add(png("meiso_nen_waku.png", 124, 124, "selection frame in the book",
            [](Canvas& c, PaintContext& ctx) { paintSelectionFrame(c, ctx); }));
    add(png("meiso_menu.png", 130, 56, "meditation menu button",
            [](Canvas& c, PaintContext& ctx) { paintMeditationMenu(c, ctx); }));
    add(png("meiso_feather.png", 128, 128, "feather pen icon",
            [](Canvas& c, PaintContext& ctx) { paintFeather(c, ctx); }));
    add(png("meiso_menu_login.png", 120, 120, "daily login bonus button",
            [](Canvas& c, PaintContext& ctx) { paintLoginButton(c, ctx); }));
    add(png("meiso_menu_book.png", 150, 104, "book button at the left edge, also the book's close button",
            [](Canvas& c, PaintContext& ctx) { paintBookButton(c, ctx); }));
    // The caption is also a key in the phrase table of EnglishPhrases.cpp, where it maps to "Book
    // of Thoughts". The key must match character for character, so a new wording here needs a new
    // entry there.
    add(png("meiso_book_plate.png", 120, 44, "plate on the book button and the book's title",
            [](Canvas& c, PaintContext& ctx) { paintPlate(c, ctx, "念図鑑"); }));
    // Same size and painter as the book's title plate, so either can sit in the same place on the
    // button.
    add(png("meiso_book_close.png", 120, 44, "close mark on the book's close button",
            [](Canvas& c, PaintContext& ctx) { paintPlate(c, ctx, "とじる"); }));
    add(png("meiso_menu_share.png", 112, 104, "share button at the right edge",
            [](Canvas& c, PaintContext& ctx) { paintShareButton(c, ctx); }));
    add(png("meiso_icon.png", 120, 120, "skill icon button (glass over its base)",
            [](Canvas& c, PaintContext& ctx) { paintIconButton(c, ctx); }));
    add(png("meiso_icon_movie.png", 120, 120, "video icon button",
            [](Canvas& c, PaintContext& ctx) { paintIconMovie(c, ctx); }));
    // Files are numbered from 1 but the buttons from 0: meiso_icon_base_3.png belongs to button 2.
    // At 136 units the base is 16 wider than the 120-unit button, which leaves 8 on each side for
    // the halo when both are centred.
    for (int i = 1; i <= 4; ++i) {
        add(png(format("meiso_icon_base_%d.png", i), 136, 136, "emblem and halo behind icon button i - 1",
                [i](Canvas& c, PaintContext& ctx) { paintIconBase(c, ctx, i); }));
    }
    // Reuses the emblem of icon base 1 on a smaller canvas, so a change to that emblem also
    // changes the program's icon.
    add(png("sorahami_icon.png", 128, 128, "the desktop program's icon (installed, not shown in the game)",
            [](Canvas& c, PaintContext& ctx) { paintIconBase(c, ctx, 1); }));
    // Despite the shared name stem, this is not one of the numbered bases: it goes over the
    // button, and so has the button's 120 x 120 size.
    add(png("meiso_icon_base.png", 120, 120, "cover over a maxed or locked icon (tinted black)",
            [](Canvas& c, PaintContext& ctx) { paintIconCover(c, ctx); }));
    add(png("meiso_icon_max.png", 90, 36, "max mark",
            [](Canvas& c, PaintContext& ctx) { paintIconMax(c, ctx); }));
    // Four rows of 30 units, 120 in all, in the order given in the reason: the video label starts
    // at y = 90.
    add(png("meiso_icon_label.png", 64, 30 * 4, "4 rows: 経, 論, 律, 動画",
            [](Canvas& c, PaintContext& ctx) { paintIconLabel(c, ctx); }));
    add(png("meiso_lvup.png", 220, 64, "rising level-up text",
            [](Canvas& c, PaintContext& ctx) { paintLevelUp(c, ctx); }));
    add(png("meiso_samadhi_gauge.png", 250, 28,
            "gauge texture, white so that code tints it (black back, green bar)",
            [](Canvas& c, PaintContext& ctx) { paintGauge(c, ctx); }));
    add(png("meiso_samadhi_frame.png", 250, 28, "gauge frame, same size as the gauge",
            [](Canvas& c, PaintContext& ctx) { paintGaugeFrame(c, ctx); }));
    add(png("meiso_samadhi_plate.png", 150, 34, "gauge caption",
            [](Canvas& c, PaintContext& ctx) { paintGaugePlate(c, ctx); }));
    add(png("meiso_end.png", 480, 170, "clear logo",
            [](Canvas& c, PaintContext& ctx) { paintClearLogo(c, ctx); }));
    add(png("meiso_tutorial_tap.png", 260, 130, "tutorial hint: tap a thought",
            [](Canvas& c, PaintContext& ctx) { paintFieldHint(c, ctx, false); }));
    add(png("meiso_tutorial_swipe.png", 260, 130, "tutorial hint: swipe across thoughts",
            [](Canvas& c, PaintContext& ctx) { paintFieldHint(c, ctx, true); }));
    add(png("meiso_help_arrow.png", 96, 150, "upward swipe arrow, white so that code tints it",
            [](Canvas& c, PaintContext& ctx) { paintHelpArrow(c, ctx); }));
    add(png("meiso_help_swipe.png", 480, 64, "swipe hint of the final battle",
            [](Canvas& c, PaintContext& ctx) { paintHelpSwipe(c, ctx); }));

    // ---- Overlays --------------------------------------------------------------------------
    add(png("box_btn_base.png", 400, 76, "story menu button, white so that code tints it",
            [](Canvas& c, PaintContext& ctx) { paintBoxButtonBase(c, ctx); }));
    // The height is written as band height times band count. The count must equal the number of
    // captions passed to paintBands, or the bands no longer fall on multiples of 60.
    add(png("box_btn_label.png", 380, 60 * 3,
            "3 bands: read from the beginning, back to the title, back to the story selection",
            [](Canvas& c, PaintContext& ctx) {
                // The order of the captions is the order of the bands from the top, and the game
                // picks a band by position. Reordering them would put the wrong text on a button.
                paintBands(c, ctx, {"最初から読む", "タイトルに戻る", "物語選択に戻る"}, 30, false);
            }));
    add(png("log_label.png", 220, 56, "message log header",
            [](Canvas& c, PaintContext& ctx) { paintLogLabel(c, ctx); }));
    add(png("log_frame_top.png", 560, 14, "line under the log header",
            [](Canvas& c, PaintContext& ctx) { paintLogFrameTop(c, ctx); }));
    add(png("meiso_box_menu.png", 500, 300, "confirmation box",
            [](Canvas& c, PaintContext& ctx) { paintBox(c, ctx); }));
    // Same painter as the confirmation box, on a canvas 80 units taller.
    add(png("meiso_box_icon.png", 500, 380, "level-up box",
            [](Canvas& c, PaintContext& ctx) { paintBox(c, ctx); }));
    add(png("meiso_box_select.png", 180, 64, "yes/no button of the boxes",
            [](Canvas& c, PaintContext& ctx) { paintBoxSelect(c, ctx); }));
    add(png("meiso_book_dodai.png", 500, 560, "book of thoughts page",
            [](Canvas& c, PaintContext& ctx) { paintBookBase(c, ctx); }));
    add(png("meiso_book_space.png", 440, 150, "text space of the book",
            [](Canvas& c, PaintContext& ctx) { paintBookSpace(c, ctx); }));
    add(png("meiso_book_nen.png", 360, 50 * 5,
            "5 bands: the families of thoughts, page 0 (Mara's) at the top",
            [](Canvas& c, PaintContext& ctx) {
                // The family names are read from the context when the picture is made, not from
                // the `content` given to buildManifest, so a context holding another language's
                // texts paints its own names. Index 0 is Mara's family and becomes the top band.
                const auto& f = ctx.content.thoughtFamilies();
                paintBands(c, ctx, {f[0], f[1], f[2], f[3], f[4]}, 32, true);
            }));
    add(png("meiso_book_arrow.png", 64, 64, "page arrow pointing back (mirrored for forward)",
            [](Canvas& c, PaintContext& ctx) { paintBookArrow(c, ctx); }));
    add(png("tutorial_base_scroll.png", 540, 780, "scroll behind the tutorial pages",
            [](Canvas& c, PaintContext& ctx) { paintTutorialScroll(c, ctx); }));
    // The page index picks the text: 0 choices, 1 meditation, 2 Mara. Each page is 60 narrower and
    // 80 shorter than the 540 x 780 scroll behind it, leaving margins of 30 and 40 when centred.
    add(png("tutorial_select.png", 480, 700, "tutorial page: choices",
            [](Canvas& c, PaintContext& ctx) { paintTutorialPage(c, ctx, 0); }));
    add(png("tutorial_meiso.png", 480, 700, "tutorial page: meditation",
            [](Canvas& c, PaintContext& ctx) { paintTutorialPage(c, ctx, 1); }));
    add(png("tutorial_mara.png", 480, 700, "tutorial page: Mara",
            [](Canvas& c, PaintContext& ctx) { paintTutorialPage(c, ctx, 2); }));
    add(png("tutorial_close.png", 200, 60, "close button of the tutorial pages",
            [](Canvas& c, PaintContext& ctx) { paintTutorialClose(c, ctx); }));

    // ---- Title, chapter select, options, ending --------------------------------------------
    add(jpeg("title_bg.jpg", 768, 1024, "title background",
             [](Canvas& c, PaintContext& ctx) { paintTitleBackground(c, ctx); }));
    add(png("title_rogo.png", 480, 240, "title logo",
            [](Canvas& c, PaintContext& ctx) { paintTitleLogo(c, ctx); }));
    add(png("title_menu_button.png", 400, 80, "title button, white so that code tints it",
            [](Canvas& c, PaintContext& ctx) { paintTitleButton(c, ctx); }));
    add(png("title_menu_label.png", 380, 64 * 4, "4 bands: start, continue, story selection, options",
            [](Canvas& c, PaintContext& ctx) {
                // Band order from the top, 64 units each: "オプション" is the fourth and starts at y =
                // 192.
                paintBands(c, ctx, {"スタート", "つづきから", "物語選択", "オプション"}, 34, false);
            }));
    // The three frames share a width of 768 and are numbered from the bottom up: 0 lower, 1
    // middle, 2 upper. Their heights add up to 140 + 740 + 100 = 980, the same as option_bg.jpg,
    // so changing one height alters the total.
    add(jpeg("select_bg_under.jpg", 768, 140, "chapter select lower frame",
             [](Canvas& c, PaintContext& ctx) { paintSelectFrame(c, ctx, 0); }));
    add(jpeg("select_bg_middle.jpg", 768, 740, "chapter select backdrop",
             [](Canvas& c, PaintContext& ctx) { paintSelectFrame(c, ctx, 1); }));
    add(jpeg("select_bg_top.jpg", 768, 100, "chapter select upper frame",
             [](Canvas& c, PaintContext& ctx) { paintSelectFrame(c, ctx, 2); }));
    add(png("select_plate.png", 360, 100, "open chapter plate",
            [](Canvas& c, PaintContext& ctx) { paintSelectPlate(c, ctx, true); }));
    add(png("select_plate_black.png", 360, 100, "locked chapter plate",
            [](Canvas& c, PaintContext& ctx) { paintSelectPlate(c, ctx, false); }));
    add(png("select_scrollbar.png", 12, 160, "scroll bar",
            [](Canvas& c, PaintContext& ctx) { paintScrollBar(c, ctx); }));
    // A single caption drawn through paintBands: one band that takes the whole 50-unit height.
    add(png("select_tutorial_name.png", 170, 50, "caption of the tutorial row",
            [](Canvas& c, PaintContext& ctx) { paintBands(c, ctx, {"チュートリアル"}, 30, false); }));
    add(png("select_help_box.png", 44, 44, "seen tutorial button",
            [](Canvas& c, PaintContext& ctx) { paintHelpBox(c, ctx, true); }));
    add(png("select_help_box_black.png", 44, 44, "unseen tutorial button",
            [](Canvas& c, PaintContext& ctx) { paintHelpBox(c, ctx, false); }));
    add(png("title_back.png", 144, 64, "back to the title (chapter select and options)",
            [](Canvas& c, PaintContext& ctx) { paintTitleBack(c, ctx); }));
    add(jpeg("option_bg.jpg", 768, 980, "options background",
             [](Canvas& c, PaintContext& ctx) { paintOptionBackground(c, ctx); }));
    add(png("option_icon_plate.png", 112, 112, "option plate",
            [](Canvas& c, PaintContext& ctx) { paintOptionPlate(c, ctx); }));
    // The options' grid, and the reader's row beside the language: in English one caption size for all.
    const std::vector<std::string> optionNames = {"BGM音量",      "SE音量", "通知",         "タイトル省略",
                                                  "レビュー",     "SNS",    "ウェブサイト", "他のアプリ",
                                                  "イラスト切替", "？？？", "Language"};
    // Kept apart from optionNames because these two captions go into a picture of their own.
    const std::vector<std::string> readerNames = {"文字速度", "オート待ち"};
    // Eleven bands of 36 units, one for each entry of optionNames, counted from 0: "？？？" is band 9
    // at y = 324 and "Language" band 10 at y = 360. Adding a name means raising the factor 11 as
    // well.
    add(png("option_icon_name.png", 110, 36 * 11,
            "11 bands: the option names, band 9 the locked bonus, band 10 the language",
            [optionNames, readerNames](Canvas& c, PaintContext& ctx) {
                // The second list is not painted here; it is passed so that the caption size can
                // take the reader's names into account. Both lists are captured by value because
                // they are locals of buildManifest.
                paintBands(c, ctx, optionNames, 24, false, readerNames);
            }));
    add(png("option_icon_name_reader.png", 110, 36 * 2,
            "2 bands: the reader's option names (text speed, auto wait)",
            [optionNames, readerNames](Canvas& c, PaintContext& ctx) {
                // The mirror image of the call above: the reader's names are painted and the
                // option names only join in the sizing. Both sheets thus work from the same 13
                // captions.
                paintBands(c, ctx, readerNames, 24, false, optionNames);
            }));
    const char* const textSpeeds[] = {"遅い", "普通", "速い", "瞬時"};
    for (int step = 0; step < 4; ++step) {
        // Each lambda captures its own copy of the word, so the four entries stay independent of
        // the loop.
        const std::string word = textSpeeds[step];
        add(png(format("option_text_speed_%d.png", step), 110, 110,
                "text speed step (slow, normal, fast, instant)", [word, step](Canvas& c, PaintContext& ctx) {
                    // Steps count from 0 in the file name but from 1 for the painter: step 0 is
                    // drawn as 1 of 4 and step 3, "瞬時", as 4 of 4.
                    paintOptionWordIcon(c, ctx, word, step + 1, 4);
                }));
    }
    const char* const autoWaits[] = {"短め", "普通", "長め"};
    for (int step = 0; step < 3; ++step) {
        const std::string word = autoWaits[step];
        // As with the text speed, but with three steps: option_auto_wait_2.png shows "長め" as 3 of
        // 3. The array, the loop limit and the final 3 have to agree.
        add(png(
            format("option_auto_wait_%d.png", step), 110, 110, "auto-advance wait step (short, normal, long)",
            [word, step](Canvas& c, PaintContext& ctx) { paintOptionWordIcon(c, ctx, word, step + 1, 3); }));
    }
    // One row per option icon. A local table is enough since these entries differ only in name,
    // icon and reason.
    struct IconName {
        const char* name;
        OptionIcon icon;
        const char* why;
    };
    // The trailing number has no common meaning across the rows: notification 0 is on, while skip
    // 0 is off and anime 0 is the rough style. Check the row before relying on the number as a
    // flag.
    const IconName icons[] = {
        {"option_sound_0.png", OptionIcon::Sound0, "volume step 0 (silhouette, tinted black)"},
        {"option_sound_1.png", OptionIcon::Sound1, "volume step 1"},
        {"option_sound_2.png", OptionIcon::Sound2, "volume step 2"},
        {"option_sound_3.png", OptionIcon::Sound3, "volume step 3"},
        {"option_notification_0.png", OptionIcon::NotifyOn, "notifications on"},
        {"option_notification_1.png", OptionIcon::NotifyOff, "notifications off"},
        {"option_icon_skip_0.png", OptionIcon::SkipOff, "title skip off"},
        {"option_icon_skip_1.png", OptionIcon::SkipOn, "title skip on"},
        {"option_icon_anime_0.png", OptionIcon::AnimeRough, "rough character pictures"},
        {"option_icon_anime_1.png", OptionIcon::AnimeFinished, "finished character pictures"},
        {"option_icon_review.png", OptionIcon::Review, "review link"},
        {"option_icon_facebook.png", OptionIcon::Social, "social page link"},
        {"option_icon_website.png", OptionIcon::Website, "website link"},
        {"option_icon_app.png", OptionIcon::Apps, "other apps link"},
        {"option_hatena.png", OptionIcon::Hidden, "bonus entry before the game is cleared"},
        {"option_language_0.png", OptionIcon::LanguageJapanese,
         "the language entry while the game is in Japanese"},
        {"option_language_1.png", OptionIcon::LanguageEnglish,
         "the language entry while the game is in English"},
    };
    for (const IconName& i : icons) {
        // Copies the enum value out of the row so that the lambda holds no reference into the
        // table, which is gone by the time the picture is painted.
        OptionIcon icon = i.icon;
        add(png(i.name, 110, 110, i.why,
                [icon](Canvas& c, PaintContext& ctx) { paintOptionIcon(c, ctx, icon); }));
    }
    add(png("option_longbar.png", 380, 70, "data reset bar",
            [](Canvas& c, PaintContext& ctx) { paintLongBar(c, ctx); }));
    // Screens count from 1 to 7, matching the seven lists of lines in Content::staffRoll(), which
    // an array indexes from 0.
    for (int n = 1; n <= 7; ++n) {
        add(png(format("staff_roll_%d.png", n), 520, 720, "staff roll screen",
                [n](Canvas& c, PaintContext& ctx) { paintStaffRoll(c, ctx, n); }));
    }

    // ---- Effects and font --------------------------------------------------------------------
    add(png("effect/particle_glow.png", 32, 32, "soft dot of the dissolve bursts",
            [](Canvas& c, PaintContext& ctx) { paintParticleGlow(c, ctx); }));
    add(png("effect/particle_spark.png", 32, 32, "sparkle of the ring",
            [](Canvas& c, PaintContext& ctx) { paintParticleSpark(c, ctx); }));
    // The texture is named without "effect/" because the plist and its picture are in the same
    // folder. The name must match the png() entry above.
    add(particles("effect/ring.plist", "ring spreading from the figure at each beat", ParticleEffect::Ring,
                  "particle_spark.png"));
    add(particles("effect/sati_vanish.plist", "soft burst when a thought dissolves", ParticleEffect::Vanish,
                  "particle_glow.png"));
    // Shares the glow texture with the ordinary burst; only the effect differs, so the red comes
    // from the plist and not from a second picture.
    add(particles("effect/sati_vanish_red.plist", "red burst when Mara's thought dissolves",
                  ParticleEffect::VanishRed, "particle_glow.png"));
    // Written out without a helper because one call returns two files, the .fnt description and
    // its page picture, and the helpers return just one. The page has no entry of its own. The
    // flag is true because the glyphs keep the same pixel size in both resource sets.
    add({"number_text.fnt", "bitmap font for the feather count, levels and rewards (digits, space, ×)", true,
         [](PaintContext& ctx) { return makeNumberFont(ctx, "number_text.fnt", "number_text.png"); }});

    // ---- Sounds: one distinct cue each -------------------------------------------------------
    add(cue("se_next_page", "page turn in the story and dialogue"));
    // From here on the first argument is the synthesiser's key as well as the file stem, so a
    // misspelt stem changes more than the name on disk.
    add(cue("se_decision", "decision (title card, bonuses, data reset)"));
    add(cue("se_cancel", "cancel / close"));
    add(cue("se_buzzer", "refusal"));
    add(cue("se_select", "selection in menus, boxes and the book"));
    add(cue("se_title_select", "title buttons"));
    add(cue("se_open_choice", "a choice appears"));
    add(cue("se_select_choice", "a choice is answered"));
    add(cue("se_open_menu", "an overlay opens"));
    add(cue("se_open_book", "the book or a tutorial opens"));
    add(cue("se_close_book", "the book or a tutorial closes"));
    add(cue("se_page_book", "a book page turns"));
    add(cue("se_delete_sati", "a thought dissolves"));
    add(cue("se_lvup", "icon level-up"));
    add(cue("se_heart", "heartbeat in the final chapter"));
    add(cue("se_earthquake", "earthquake in the final chapter"));
    add(cue("se_explosion", "explosion in the final chapter"));
    add(cue("se_damage_mara", "a swipe strikes Mara"));
    add(cue("jin_chapter_title", "chapter title jingle"));
    add(cue("jin_scene_change_1", "scene transition sound"));
    add(cue("jin_scene_change_2", "radial scene transition sound"));
    add(cue("jin_bus_start", "story cue 101: a bus sets off"));
    add(cue("jin_knock", "story cue 102: knocking"));
    add(cue("jin_open_door", "story cue 103: a door opens"));
    add(cue("jin_shock_heavy", "story cue 104: heavy shock"));
    add(cue("jin_light_on", "story cue 105: a light comes on"));
    // The spelling of the stem is part of the key and the file name, so it has to stay as it is
    // wherever the cue is used.
    add(cue("jin_rivier", "story cue 106: river, looping"));
    add(cue("jin_shock_light", "story cue 108: light shock"));
    add(cue("jin_mara", "story cue 109: Mara"));
    add(cue("jin_scream", "story cue 110: a scream"));
    add(cue("jin_shock", "story cue 111: shock"));
    add(cue("jin_appear_mara", "Mara appears in the meditation"));
    add(cue("jin_clear_meiso", "meditation cleared"));
    add(cue("jin_delete_mara", "Mara's release in the final battle"));

    // ---- Music: calm loops -------------------------------------------------------------------
    add(music("bgm_title.mp3", "title, chapter select and options", Mood::Title, 0));
    // n is both the track number and the variation, so each story track is synthesised from
    // different arguments: n = 4 gives bgm_4.mp3 as Mood::Story, variation 4. Track 13 alone
    // switches to Mood::Ending because it also plays over the ending.
    for (int n = 1; n <= 13; ++n) {
        add(music(format("bgm_%d.mp3", n),
                  n == 13 ? "story music 13, also the ending" : "story music (script bgm)",
                  n == 13 ? Mood::Ending : Mood::Story, n));
    }
    // The tracks outside the numbered series each have a mood of their own, so variation 0 is
    // enough to keep them apart.
    add(music("bgm_meiso.mp3", "meditation", Mood::Meditation, 0));
    add(music("bgm_meiso_mara.mp3", "Mara present (meditation and story bgm 20)", Mood::Mara, 0));
    add(music("bgm_battle_mara.mp3", "final battle", Mood::Battle, 0));
    return m;
}

} // namespace assetgen
