#pragma once

#include "text/Language.h"

#include <cstddef>

// The texts that code shows the player (boxes, message boxes, reminders, notices, markers, the
// book's comments, the select screen's chapter names), one table per language. Log lines are not
// here: they stay in Japanese. Every member is a non-null string; "%d" marks where a number goes.
struct UiTextTable {
    // Story scene.
    const char* skipSign;
    const char* autoSign;
    // A rollback refused at the first page it may reach; the chapter select's way into the branch
    // not taken.
    const char* rollbackFloor;
    const char* otherAnswer;
    // The speakers' names as their plates show them, for speakers 2 to 8 (the history's names).
    const char* speakerName[7];
    // The options' entry for skipping unread pages, and the menus' way into the options.
    const char* skipUnreadName;
    const char* optionsEntry;
    // The verse of chapter 9 page 11, line by line.
    const char* verse[8];

    // Meditation scene: refusals.
    const char* bookLocked;
    const char* movieDuringMara;
    const char* movieDuringTutorial;
    const char* vinayaLocked;
    const char* movieNotReady;
    // Bonuses.
    const char* loginBonusText;
    const char* loginBonusTitle;
    const char* shareText;
    const char* shareHashtag;
    const char* posted;
    const char* shareBonusText;
    const char* shareBonusTitle;
    const char* reviewBonusText;
    const char* reviewBonusTitle;

    // Boxes over the meditation: yes/no answers, confirmations (message, question) by kind, and the
    // level-up box of each skill (title, description).
    const char* yes;
    const char* no;
    const char* confirmMessage[5];
    const char* confirmQuestion[5];
    const char* levelTitle[3];
    const char* levelDescription[3];
    const char* featherCost;
    const char* levelUpQuestion;

    // The book of thoughts: one description per page and one comment per thought (4 x page + thought).
    const char* bookPageDescription[5];
    const char* bookComment[20];
    const char* bookUnconfirmed;

    // Reminders while away.
    const char* samadhiReminder;
    const char* maraReminder;
    const char* appName;

    // Options and the data reset dialog.
    const char* dataReset;
    const char* bonusLocked;
    const char* resetDialogTitle;
    const char* resetDialogText;
    const char* resetDialogCancel;
    const char* resetDialogConfirm;
    // The desktop's screenshot key: the notice, followed by the file's path.
    const char* screenshotSaved;
    const char* screenshotFailed;

    // Chapter select: title (with "%d" for the number) and subtitle of each chapter.
    const char* chapterTitle[12];
    const char* chapterSubtitle[12];
    const char* lockedSubtitle;
    const char* lockedNumber;
    const char* chapterLocked;
    const char* tutorialUnseen;

    // Ending.
    const char* acknowledgement;
    const char* authorRole;
    const char* roleSeparator;   // between an author and the role
    const char* bookTitleFormat; // "%s" for the title
    const char* publisherFormat; // "%s" for the publisher
    const char* pictureStyleUnlocked;

    // The save notices (told once when progress cannot be kept, and once when it can again).
    const char* unsavedTitle;
    const char* readOnlyNotice;
    const char* saveFailedNotice;
    const char* savingAgainTitle;
    const char* savingAgainNotice;

    // The desktop: a second program started on a save that one already plays on.
    const char* alreadyRunning;
    // Accessibility: the options' bar and the page's title, each setting's name, its values, the
    // line a row shows ("%s" the name, then "%s" the value), and the page's way out.
    const char* accessibility;
    const char* textSizeName;
    const char* textSizeSteps[3];
    const char* highContrastName;
    const char* reducedMotionName;
    const char* selfVoicingName;
    const char* switchOff;
    const char* switchOn;
    const char* settingFormat;
    const char* closePage;

    // What each button drawn as a picture says to a voice when the focus comes to it: the words painted
    // into its picture, or what its icon stands for. The title's entries by caption band (start,
    // continue, chapters, options); the way back to the title; the options' names by entry (the bonus
    // once unlocked); what a voice says of a picture still showing "？？？" (the locked bonus; a thought
    // not met yet in the book);
    // the story menu's entries by caption band (read again, back to the title, back to the chapters).
    const char* titleEntry[4];
    const char* titleBack;
    const char* optionName[12];
    const char* hiddenCaption;
    const char* unmetCaption;
    const char* storyMenuEntry[3];
    // A chapter plate ("%s" the title, then "%s" the subtitle) and a tutorial button ("%d" its number).
    const char* chapterPlateFormat;
    const char* tutorialButtonFormat;
    // The tabs at the screen's edges (menu, log, and the overlays' close), the button that opens a
    // tutorial page and the page's close button.
    const char* menuTab;
    const char* logTab;
    const char* closeTab;
    const char* howToPlay;
    // The meditation's controls: the daily bonus, share, the book, each icon (the three skills, the
    // video), and the book's page arrows (back, forward).
    const char* loginButton;
    const char* shareButton;
    const char* bookButton;
    const char* iconName[4];
    const char* bookArrow[2];
    // The question's answers by chapter (yes, then no); chapter 0 asks nothing and keeps plain yes/no.
    const char* choiceAnswer[12][2];
    // Each thought of the book as its orb shows it (4 x page + thought, page 0 Mara's).
    const char* bookWord[20];
};

class UiText {
public:
    static const UiTextTable& table(GameLanguage language);
    // The table of the current language.
    static const UiTextTable& current() { return table(Language::current()); }
    // Hands the current language's save notices to the store, which shows them.
    static void applyStoreNotices();
};
