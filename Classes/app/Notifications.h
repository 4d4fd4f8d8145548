#pragma once

// Every scene notification of the game, in one place. A notification is its name alone: posters
// write what observers need to the store or DataManager before posting. Observers are scenes,
// which register in their constructors and remove all their observers in their destructors;
// layers, DataManager and the host callbacks only post.
namespace Notification {

inline constexpr const char* SaveSatiStatus = "SaveSatiStatus";
inline constexpr const char* CalcuSamadhiMaxTime = "CalcuSamadhiMaxTime";
inline constexpr const char* CalcuMaraAppearTime = "CalcuMaraAppearTime";
inline constexpr const char* ProcessPassageTime = "ProcessPassageTime";
inline constexpr const char* AddGaugeRing = "AddGaugeRing";
inline constexpr const char* AddGaugeSati0 = "AddGaugeSati0";
inline constexpr const char* AddGaugeSati1 = "AddGaugeSati1";
inline constexpr const char* AddGaugeSati2 = "AddGaugeSati2";
inline constexpr const char* AddGaugeSati3 = "AddGaugeSati3";
inline constexpr const char* RedTintMara = "RedTintMara";
inline constexpr const char* ResetTintMara = "ResetTintMara";
inline constexpr const char* CheckScenario = "CheckScenario";
inline constexpr const char* EndText = "EndText";
inline constexpr const char* KilledMara = "KilledMara";
inline constexpr const char* LvupIcon = "LvupIcon";
inline constexpr const char* CloseBox = "CloseBox";
inline constexpr const char* SelectedMenu = "SelectedMenu";
inline constexpr const char* SelectedRestart = "SelectedRestart";
inline constexpr const char* SelectedMovie = "SelectedMovie";
inline constexpr const char* MovieResult = "MovieResult";
inline constexpr const char* MovieCancel = "MovieCancel";
inline constexpr const char* SelectedShare = "SelectedShare";
// Posted by callbackPostedSocial(), when the host reports a completed share.
inline constexpr const char* PostedSocial = "PostedSocial";
inline constexpr const char* SelectedReview = "SelectedReview";
inline constexpr const char* DataAllInit = "DataAllInit";
// YES in the title's box that asks before the game ends (where the back key is Escape).
inline constexpr const char* SelectedQuit = "SelectedQuit";
// The options entry of the story's menu or the meditation's: the options open over the scene.
inline constexpr const char* SelectedOptions = "SelectedOptions";
// The accessibility page has closed; its settings may have changed.
inline constexpr const char* AccessibilityChanged = "AccessibilityChanged";
// The keyboard or gamepad focus moved; Accessibility::focusedCaption() holds the focused button's caption.
inline constexpr const char* FocusChanged = "FocusChanged";

// The names each scene observes, in the order it registers them.
inline constexpr const char* AdvSceneObserves[] = {CloseBox, SelectedMenu, SelectedRestart, SelectedOptions,
                                                   AccessibilityChanged};
inline constexpr const char* GameSceneObserves[] = {
    SaveSatiStatus, CalcuSamadhiMaxTime, CalcuMaraAppearTime, ProcessPassageTime,
    AddGaugeRing,   RedTintMara,         ResetTintMara,       AddGaugeSati0,
    AddGaugeSati1,  AddGaugeSati2,       AddGaugeSati3,       SelectedMenu,
    SelectedMovie,  SelectedShare,       SelectedReview,      LvupIcon,
    CloseBox,       CheckScenario,       KilledMara,          EndText,
    PostedSocial,   MovieResult,         MovieCancel,         SelectedOptions};
inline constexpr const char* OptionSceneObserves[] = {DataAllInit};
inline constexpr const char* TitleSceneObserves[] = {SelectedQuit};

} // namespace Notification
