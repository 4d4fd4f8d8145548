/*
 * Holds the player's texts in two constant tables, one Japanese and one English, and picks between
 * them by language. A caller names a language to table(), or lets current() take the one in force,
 * and reads its strings through the reference it gets back. Both tables sit in an unnamed
 * namespace, so other sources reach them only through UiText, and since they are const they can be
 * shared freely, with nothing to load first or to free. applyStoreNotices() works the other way
 * round: it pushes five strings of the current language into the store, so a change of language
 * calls for it again.
 */
#include "text/UiText.h"

#include "engine/Store.h"

namespace {

// Designated initialisers have to follow the order of UiTextTable's members. Arrays are read by
// position, so both languages must keep one order: confirmMessage[4] asks about quitting, and
// confirmQuestion[4] goes with it. A book comment sits at 4 x page + thought: page 2, thought 1
// gives entry 9, the one on feeling every corner of the body. Neighbouring literals with no comma
// between them join into one string, as in saveFailedNotice, so a comma lost inside an array would
// still compile, move each later entry one place forward and leave the last one null.
const UiTextTable Japanese = {
    .skipSign = "スキップ中",
    .autoSign = "オート",
    .verse = {"アニッチャー　ヴァタ　サンカーラー", "ウッパーダヴァヤ　ダンミノー",
              "もろもろの作られしものは", "無常であり、生滅するものである",
              "ウパッジトヴァー　ニルッジャンティ", "テーサム　ヴーパサモー　スコー", "生じては滅びる",
              "それらの静まるところに安らぎがある"},

    .bookLocked = "念図鑑は、シナリオ上で出家するまで開けません",
    .movieDuringMara = "執着発生中は、動画広告は再生できません。",
    .movieDuringTutorial = "チュートリアル中は、動画広告は再生できません。",
    .vinayaLocked = "律LVは、シナリオ上で出家するまで選択できません",
    .movieNotReady = "動画広告の取得が完了していません",
    .loginBonusText = "\n今日もゲームを起動してくれて\nありがとうございます。\n\n羽根ペンを1枚プレゼント！",
    .loginBonusTitle = "ログインボーナス",
    .shareText = "「手放す生き方」を学ぼう！\n原始仏教の教えを元にしたADV＆放置系ゲーム",
    .shareHashtag = "#ソラハミ",
    .posted = "投稿しました。",
    .shareBonusText = "\n投稿しました。\n羽根ペンを1枚プレゼント！",
    .shareBonusTitle = "シェアボーナス",
    .reviewBonusText = "\nレビューありがとう！\n羽根ペンを1枚プレゼント！",
    .reviewBonusTitle = "レビューボーナス",

    .yes = "はい",
    .no = "いいえ",
    .confirmMessage = {"タイトルに戻りますか？", "動画広告を見ると\n念を生み出すことができます。",
                       "今シェアすると\n羽根ペンを1枚プレゼント！",
                       "今レビューすると\n羽根ペンを1枚プレゼント！", "ゲームを終了しますか？"},
    .confirmQuestion = {"現在の状況は保存されます", "動画広告を見ますか？", "シェアしますか？",
                        "レビューしますか？", "現在の状況は保存されます"},
    .levelTitle = {"経レベル", "論レベル", "律レベル"},
    .levelDescription = {"経レベルを上げると、念の発生と\nサマーディの上昇が早くなります",
                         "論レベルを上げると、より高度な\n念を生み出せるようになります",
                         "律レベルを上げると、念のランクが\n下がるまでの時間が長くなります"},
    .featherCost = "必要な羽根ペン",
    .levelUpQuestion = "レベルアップしますか？",

    .bookPageDescription = {"執着が生み出す心の乱れ。\nそれが煩悩じゃ。",
                            "瞑想に抵抗しようとする\n心が生み出すもの。\nそれが雑念じゃ。",
                            "身体の感覚と呼吸に関する気づき。\nそれが身随念じゃ。",
                            "心の状態に関する気づき。\nそれが心随念じゃ。",
                            "この世界の成り立ちに関する気づき。\nそれが法随念じゃ。"},
    .bookComment =
        {"得体のしれぬものに対する恐怖。\nまずは冷静になることじゃ。",
         "心のこわばり、緊張・・・\nまだまだ自我に\nとらわれておるようじゃの。",
         "怒りこそ無知の最たるもの。\n自らを正当化することなく\nありのままに物事を観るのじゃ。",
         "不安を感じたとき\nまずはその心に気づきなされ。\nそこからゆっくりと始めるのじゃ。",
         "眠気におそわれるとはのう・・・\n真剣に瞑想をしていない証拠じゃ。",
         "同じ姿勢でいると身体が痺れてくる。\nその痺れにも気づくのじゃ。",
         "瞑想をすると疲れも回復する。\n疲れているからといって\n瞑想できんということはないぞ。",
         "怠けはいかんのう・・・\nそういう考えは\nすぐに追い払うことじゃ。",
         "呼吸に気づくことは瞑想の基本じゃ。\n吸う息と吐く息の\n両方に気づくのじゃ。",
         "精神を集中させて\n身体の隅々の感覚まで気づくのじゃ。",
         "何事も集中力があればうまくいく。\n集中力を維持させるのじゃ。",
         "自分の身体、心、そして周囲の世界。\nそれらをよく観察するのじゃ。",
         "満足を感じたとしても\nそれに執着してはならん。\nその状態にもただ気づくのじゃ。",
         "心の安楽に気づいたようじゃの。\nその調子じゃ。",
         "瞑想で得られる喜び。\nそれは苦の原因に気づき\nそこから離れられる喜びじゃ。",
         "この世界に安定はない。\nじゃが、何が起こっても動じぬ\n心を作ることはできるのじゃ。",
         "全ては因縁によって成り立っておる。\n無関係で存在しているものなど\n何もないのじゃ。",
         "苦しみの原因に気づき\nその苦しみを生み出している\n執着にも気づくのじゃ。",
         "私というものは思い込みにすぎん。\nそんなものは\n実はどこにもないのじゃ。",
         "全てのものは変化しつづける。\n一刻もとどまることなくの。\nその移り変わりを観察するのじゃ。"},
    .bookUnconfirmed = "これはまだ未確認の念じゃの。",

    .samadhiReminder = "サマーディが満タンになった！\n次のシナリオを進めよう！",
    .maraReminder = "執着が現れてしまった！\n執着を追い払え！",
    .appName = "ソラハミ",

    .dataReset = "データの初期化",
    .bonusLocked = "この項目はゲームクリア後に操作できます",
    .resetDialogTitle = "データの初期化",
    .resetDialogText = "すべてのデータを初期化します。よろしいですか？",
    .resetDialogCancel = "キャンセル",
    .resetDialogConfirm = "初期化する",
    .screenshotSaved = "スクリーンショット: ",
    .screenshotFailed = "スクリーンショットを保存できません: ",

    .chapterTitle = {"プロローグ", "第 %d 話", "第 %d 話", "第 %d 話", "第 %d 話", "第 %d 話", "第 %d 話",
                     "第 %d 話", "第 %d 話", "第 %d 話", "第 %d 話", "エピローグ"},
    .chapterSubtitle = {"魅惑の女性とロクサ老師", "初めての瞑想", "執着出現", "出家、そして混乱",
                        "妄想の奴隷", "死体と不浄観", "鎖につながれた虎", "日本から来た女性",
                        "トラウマの理由", "葬儀、そして解放", "本当の魔法", "別れと旅立ち"},
    .lockedSubtitle = "？？？？",
    .lockedNumber = "？",
    .chapterLocked = "この物語はまだ見ることができません",
    .tutorialUnseen = "まだそのチュートリアルは見ていません",

    .acknowledgement =
        "この物語の作成には、以下の書籍を大変参考にさせて頂きました。厚くお礼申し上げます。\n\n\n",
    .authorRole = "著",
    .roleSeparator = " ",
    .bookTitleFormat = "『%s』",
    .publisherFormat = "（%s）",
    .pictureStyleUnlocked = "キャラクターイラストが\n選択できるようになりました！",

    .unsavedTitle = "保存できません",
    .readOnlyNotice = "保存先に書き込めないため、ここから先の進行状況は保存されません。",
    .saveFailedNotice = "端末の空き容量が足りないなどの理由で、進行状況を保存できませんでした"
                        "。空きができしだい、次の保存で記録します。",
    .savingAgainTitle = "保存を再開しました",
    .savingAgainNotice = "進行状況をふたたび保存できるようになりました。",

    .accessibility = "アクセシビリティ",
    .textSizeName = "文字の大きさ",
    .textSizeSteps = {"標準", "大", "特大"},
    .highContrastName = "高コントラスト",
    .reducedMotionName = "動きを減らす",
    .selfVoicingName = "読み上げ",
    .switchOff = "オフ",
    .switchOn = "オン",
    .settingFormat = "%s：%s",
    .closePage = "閉じる",
    .speakerNames = {"サラン", "ロクサ老師", "リーラ", "ウィラ", "ミサキ", "執着", "母"},
};

// The teacher's comments keep his voice: unhurried, a little old-fashioned, no contractions.
const UiTextTable English = {
    .skipSign = "Skipping",
    .autoSign = "Auto",
    .verse = {"Anicca vata sankhara", "uppada-vaya-dhammino", "All made things are impermanent;",
              "they arise and they pass away.", "Uppajjitva nirujjhanti", "tesam vupasamo sukho",
              "Having arisen, they cease;", "where they are stilled, there is peace."},

    .bookLocked = "The book of thoughts opens once you\nhave entered the monastery in the story.",
    .movieDuringMara = "No videos can be played\nwhile Attachment is here.",
    .movieDuringTutorial = "No videos can be played\nduring the tutorial.",
    .vinayaLocked = "The Vinaya level opens once you\nhave entered the monastery in the story.",
    .movieNotReady = "The video has not finished loading yet.",
    .loginBonusText = "\nThank you for coming back\nto the game today.\n\nHere is a feather pen for you!",
    .loginBonusTitle = "Daily Bonus",
    .shareText =
        "Learn the art of letting go!\nA story and idle game drawn from\nthe teachings of early Buddhism",
    .shareHashtag = "#Sorahami",
    .posted = "Posted.",
    .shareBonusText = "\nPosted.\nHere is a feather pen for you!",
    .shareBonusTitle = "Share Bonus",
    .reviewBonusText = "\nThank you for your review!\nHere is a feather pen for you!",
    .reviewBonusTitle = "Review Bonus",

    .yes = "Yes",
    .no = "No",
    .confirmMessage = {"Return to the title?", "Watch a video to bring\nnew thoughts into being.",
                       "Share now and receive\na feather pen!", "Review now and receive\na feather pen!",
                       "Quit the game?"},
    .confirmQuestion = {"Your progress is saved.", "Watch a video?", "Share?", "Write a review?",
                        "Your progress is saved."},
    .levelTitle = {"Sutra Level", "Abhidharma Level", "Vinaya Level"},
    .levelDescription = {"A higher Sutra level makes thoughts\nappear and samadhi rise faster.",
                         "A higher Abhidharma level brings\nforth more advanced thoughts.",
                         "A higher Vinaya level keeps thoughts\nat their rank for longer."},
    .featherCost = "Feather pens needed",
    .levelUpQuestion = "Raise the level?",

    .bookPageDescription =
        {"The unrest that attachment breeds\nin the mind: these are the defilements.",
         "What the mind brings forth\nwhen it resists meditation:\nthese are the distractions.",
         "Awareness of the body's sensations\nand the breath: this is body sati.",
         "Awareness of the states of the mind:\nthis is mind sati.",
         "Awareness of how this world is made:\nthis is dhamma sati."},
    .bookComment =
        {"Fear of what cannot be named.\nFirst of all, be calm.",
         "Stiffness of the mind, tension...\nYou are still held fast\nby the self, it seems.",
         "Anger is the very height of ignorance.\nDo not justify yourself;\nsee things just as they are.",
         "When anxiety comes, first\nnotice that mind of yours.\nBegin slowly from there.",
         "Overcome by drowsiness, are you...\nThat shows you do not\nmeditate in earnest.",
         "Sit long in one posture and the body\ngoes numb. Notice that numbness too.",
         "Meditation restores you from fatigue.\nBeing tired is no reason\nyou cannot meditate.",
         "Sloth will not do...\nWhen such a thought comes,\ndrive it away at once.",
         "Noticing the breath is the root\nof meditation. Notice both\nthe in-breath and the out-breath.",
         "Gather your mind and notice\nthe sensations in every\ncorner of the body.",
         "With focus, all things go well.\nKeep your focus steady.",
         "Your body, your mind,\nand the world around you:\nobserve them closely.",
         "Even when you feel content,\ndo not cling to it.\nSimply notice that state too.",
         "You have noticed the ease\nof the mind, it seems.\nThat is the way.",
         "The joy that meditation brings\nis the joy of seeing\nthe cause of suffering\nand leaving it "
         "behind.",
         "Nothing in this world is stable.\nYet you can make a mind\nthat nothing can shake.",
         "All things arise from causes\nand conditions. Nothing exists\nunconnected to the rest.",
         "Notice the cause of suffering,\nand notice too the attachment\nthat gives rise to it.",
         "What you call \"I\" is only\na belief. In truth it is\nnowhere to be found.",
         "All things keep changing,\nnot resting for a moment.\nObserve how they pass."},
    .bookUnconfirmed = "This thought you have\nnot met yet, it seems.",

    .samadhiReminder = "Your samadhi is full!\nGo on with the story!",
    .maraReminder = "Attachment has appeared!\nDrive Attachment away!",
    .appName = "Sorahami",

    .dataReset = "Reset All Data",
    .bonusLocked = "This option can be changed\nonce you have cleared the game.",
    .resetDialogTitle = "Reset All Data",
    .resetDialogText = "All data will be reset. Are you sure?",
    .resetDialogCancel = "Cancel",
    .resetDialogConfirm = "Reset",
    .screenshotSaved = "Screenshot: ",
    .screenshotFailed = "The screenshot could not be saved: ",

    .chapterTitle = {"Prologue", "Chapter %d", "Chapter %d", "Chapter %d", "Chapter %d", "Chapter %d",
                     "Chapter %d", "Chapter %d", "Chapter %d", "Chapter %d", "Chapter %d", "Epilogue"},
    .chapterSubtitle = {"The Dancer and Master Roksa", "The First Meditation", "Attachment Appears",
                        "Ordination, and Turmoil", "Slave to Fantasy", "The Corpse and Impurity",
                        "The Chained Tiger", "A Woman from Japan", "The Root of the Wound",
                        "The Funeral, and Release", "Real Magic", "Farewell and Departure"},
    .lockedSubtitle = "????",
    .lockedNumber = "?",
    .chapterLocked = "You cannot read this chapter yet.",
    .tutorialUnseen = "You have not seen that tutorial yet.",

    .acknowledgement = "In writing this story we drew greatly on the books below.\nOur heartfelt thanks "
                       "to their authors and translators.\n\n\n",
    .authorRole = "",
    .roleSeparator = ", ",
    .bookTitleFormat = "%s",
    .publisherFormat = "(%s)",
    .pictureStyleUnlocked = "You can now choose\nthe character illustrations!",

    .unsavedTitle = "Cannot Save",
    .readOnlyNotice =
        "The save location cannot be written to, so your progress from here on will not be saved.",
    .saveFailedNotice =
        "Your progress could not be saved, perhaps because the device is out of space. It will "
        "be saved with the next save once there is room.",
    .savingAgainTitle = "Saving Again",
    .savingAgainNotice = "Your progress can be saved again.",

    .accessibility = "Accessibility",
    .textSizeName = "Text size",
    .textSizeSteps = {"Standard", "Large", "Largest"},
    .highContrastName = "High contrast",
    .reducedMotionName = "Reduce motion",
    .selfVoicingName = "Read aloud",
    .switchOff = "Off",
    .switchOn = "On",
    .settingFormat = "%s: %s",
    .closePage = "Close",
    .speakerNames = {"Saran", "Master Roksa", "Leela", "Wira", "Misaki", "Attachment", "Mother"},
};

} // namespace

// The reference points at a table that lives as long as the program, so it can be kept, and so can
// the char pointers read from it. A kept reference stays with its language, though: after a
// switch, texts read through it are still the old ones until table() or current() is asked again.
// The two tables agree in their placeholders too, which lets a caller format without knowing the
// language: settingFormat takes two strings in both, and chapterTitle has "%d" in entries 1 to 10
// but not in 0 and 11. A changed translation has to keep this.
const UiTextTable& UiText::table(GameLanguage language) {
    // Only English is tested for, and whatever else comes in gets the Japanese table. So the
    // result is a real table for any value of the enum, and no caller has to check it. The other
    // side of this is that a third language would show Japanese without an error until it has a
    // table and a branch of its own here.
    return language == GameLanguage::English ? English : Japanese;
}

// The store is handed its texts ahead of time and does not ask for them when it has something to
// tell. They are those of the language in force at the moment of this call, so the call belongs
// after the language is first set and again after each change; without the second one the store
// would go on with the earlier language while the rest of the screen, reading current(), has moved
// to the new one. Calling it twice for the same language passes the same strings again.
void UiText::applyStoreNotices() {
    // The table is looked up once and all five strings are read from it, so a title and the notice
    // under it come from the same language. Asking current() for each string would give the same
    // result only as long as the language stayed put between the calls.
    const UiTextTable& texts = current();
    // The braces are filled by position, and the five values all have the type const char*, so two
    // of them swapped would compile and put a text in the wrong place. The order is the title for
    // progress that is not kept, its read-only notice, its failed-save notice, then the title and
    // the notice for saving that works again. The strings are literals and stay valid until the
    // program ends, so the pointers hold up even if they are read long after this call.
    engine::Store::setPlayerNotices({texts.unsavedTitle, texts.readOnlyNotice, texts.saveFailedNotice,
                                     texts.savingAgainTitle, texts.savingAgainNotice});
}
