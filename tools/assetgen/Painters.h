/*
 * Declares the painting functions, grouped by the part of the game they serve, so that callers
 * need only this header. Apart from one height query, they take the canvas to draw into and a
 * shared context, and return nothing; an extra argument picks a variant or supplies text. The
 * context is passed even to painters that ignore it, which keeps the calls uniform. It is not
 * const, since drawing text goes through the renderer it carries.
 */
#pragma once

#include "PaintKit.h"

// Painters draw one picture each into a canvas already sized by the manifest.
namespace assetgen {

// Story scene
void paintStoryBackground(Canvas& c, PaintContext& ctx, int number);
void paintChapterTitleBg(Canvas& c, PaintContext& ctx);
void paintChapterTitle(Canvas& c, PaintContext& ctx, int chapter);
void paintChapterStartAdvise(Canvas& c, PaintContext& ctx);
void paintBarBase(Canvas& c, PaintContext& ctx);
void paintNextIndicator(Canvas& c, PaintContext& ctx, bool lit);
void paintMenuTab(Canvas& c, PaintContext& ctx);
void paintMenuIcon(Canvas& c, PaintContext& ctx);
void paintLogIcon(Canvas& c, PaintContext& ctx);
void paintCross(Canvas& c, PaintContext& ctx);
void paintAdBand(Canvas& c, PaintContext& ctx);
void paintTalkWindow(Canvas& c, PaintContext& ctx);
void paintSpeakerWindow(Canvas& c, PaintContext& ctx);
void paintSpeakerNames(Canvas& c, PaintContext& ctx);
void paintWhiteChip(Canvas& c, PaintContext& ctx);
void paintChoiceButton(Canvas& c, PaintContext& ctx, bool yes);
void paintChoiceMessage(Canvas& c, PaintContext& ctx, int chapter);
void paintTutorialInfo(Canvas& c, PaintContext& ctx);
void paintTutorialTap(Canvas& c, PaintContext& ctx);

// Figures
void paintCharacter(Canvas& c, PaintContext& ctx, int picture, bool finished);
void paintMaraMask(Canvas& c, PaintContext& ctx, bool finished);
void paintPlayer(Canvas& c, PaintContext& ctx);
// The one function here that draws nothing: it needs neither canvas nor context, so it can be
// called before a canvas exists.
float characterHeight(int picture);

// Meditation scene
void paintMeditationBackground(Canvas& c, PaintContext& ctx, int number);
void paintThought(Canvas& c, PaintContext& ctx, int picture);
void paintWordAtlas(Canvas& c, PaintContext& ctx);
void paintWordHidden(Canvas& c, PaintContext& ctx);
void paintSelectionFrame(Canvas& c, PaintContext& ctx);
void paintMeditationMenu(Canvas& c, PaintContext& ctx);
void paintFeather(Canvas& c, PaintContext& ctx);
void paintLoginButton(Canvas& c, PaintContext& ctx);
void paintBookButton(Canvas& c, PaintContext& ctx);
// The caller supplies the caption, unlike paintLogLabel, which holds its own.
void paintPlate(Canvas& c, PaintContext& ctx, const std::string& text);
void paintShareButton(Canvas& c, PaintContext& ctx);
void paintIconButton(Canvas& c, PaintContext& ctx);
void paintIconMovie(Canvas& c, PaintContext& ctx);
void paintIconBase(Canvas& c, PaintContext& ctx, int icon);
void paintIconCover(Canvas& c, PaintContext& ctx);
void paintIconMax(Canvas& c, PaintContext& ctx);
void paintIconLabel(Canvas& c, PaintContext& ctx);
void paintLevelUp(Canvas& c, PaintContext& ctx);
void paintGauge(Canvas& c, PaintContext& ctx);
void paintGaugeFrame(Canvas& c, PaintContext& ctx);
void paintGaugePlate(Canvas& c, PaintContext& ctx);
void paintClearLogo(Canvas& c, PaintContext& ctx);
void paintFieldHint(Canvas& c, PaintContext& ctx, bool swipe);
void paintHelpArrow(Canvas& c, PaintContext& ctx);
void paintHelpSwipe(Canvas& c, PaintContext& ctx);

// Overlays
void paintBoxButtonBase(Canvas& c, PaintContext& ctx);
// Pass captions in Japanese, since they are looked up through ctx.say. `ink` selects the dark bold
// style. The default for `sameSizeAs` stands only in this declaration; C++ does not allow the
// definition to repeat it.
void paintBands(Canvas& c, PaintContext& ctx, const std::vector<std::string>& captions, float size, bool ink,
                const std::vector<std::string>& sameSizeAs = {});
// The English of paintBands: one caption size for every band (and for those of `sameSizeAs`), a
// caption on two lines where one would be smaller.
void paintEnglishBands(Canvas& c, PaintContext& ctx, const std::vector<std::string>& captions, float size,
                       bool ink, const std::vector<std::string>& sameSizeAs);
// The size is fixed at 34 and not fitted to the canvas, so a longer translation needs a wider
// picture.
void paintLogLabel(Canvas& c, PaintContext& ctx);
void paintLogFrameTop(Canvas& c, PaintContext& ctx);
void paintBox(Canvas& c, PaintContext& ctx);
void paintBoxSelect(Canvas& c, PaintContext& ctx);
// The paper runs from 18 to w - 18 across and from 18 to h - 22 down, with a fold line in the
// middle; contents laid over it should keep to those limits.
void paintBookBase(Canvas& c, PaintContext& ctx);
void paintBookSpace(Canvas& c, PaintContext& ctx);
// Draws the left-pointing arrow only, so a right-pointing one has to be mirrored by whoever shows
// it.
void paintBookArrow(Canvas& c, PaintContext& ctx);
// The rods cover y from 2 to 30 and the same span at the bottom, which leaves the sheet between
// them for contents.
void paintTutorialScroll(Canvas& c, PaintContext& ctx);
// `kind` 0 explains the choices, 1 the meditation and 2 the attachments.
void paintTutorialPage(Canvas& c, PaintContext& ctx, int kind);
void paintTutorialClose(Canvas& c, PaintContext& ctx);

// Front scenes
void paintTitleBackground(Canvas& c, PaintContext& ctx);
void paintTitleLogo(Canvas& c, PaintContext& ctx);
void paintTitleButton(Canvas& c, PaintContext& ctx);
void paintSelectFrame(Canvas& c, PaintContext& ctx, int part);
void paintSelectPlate(Canvas& c, PaintContext& ctx, bool open);
void paintScrollBar(Canvas& c, PaintContext& ctx);
void paintHelpBox(Canvas& c, PaintContext& ctx, bool seen);
void paintTitleBack(Canvas& c, PaintContext& ctx);
void paintOptionBackground(Canvas& c, PaintContext& ctx);
void paintOptionPlate(Canvas& c, PaintContext& ctx);
// The values count up from 0 in this order, so inserting an entry shifts those after it. The
// on/off pairs do not run the same way: NotifyOn comes before NotifyOff, but SkipOff comes before
// SkipOn, so one offset rule cannot serve both.
enum class OptionIcon {
    Sound0,
    Sound1,
    Sound2,
    Sound3,
    NotifyOn,
    NotifyOff,
    SkipOff,
    SkipOn,
    AnimeRough,
    AnimeFinished,
    Review,
    Social,
    Website,
    Apps,
    Hidden,
    // The language's own name, the same in every language so that either reader finds it.
    LanguageJapanese,
    LanguageEnglish,
};
// One function serves all the icons, so a new enumerator also needs its drawing there.
void paintOptionIcon(Canvas& c, PaintContext& ctx, OptionIcon icon);
// A setting's value as a word over a row of `marks` of `markCount` dots (a silhouette, like the icons).
void paintOptionWordIcon(Canvas& c, PaintContext& ctx, const std::string& word, int marks, int markCount);
void paintLongBar(Canvas& c, PaintContext& ctx);
void paintStaffRoll(Canvas& c, PaintContext& ctx, int screen);

// Effects
void paintParticleGlow(Canvas& c, PaintContext& ctx);
void paintParticleSpark(Canvas& c, PaintContext& ctx);

} // namespace assetgen
