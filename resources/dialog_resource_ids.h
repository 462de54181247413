// The ids of the dialogs' texts and templates in the program's resources
// (dialog_strings.cpp, dialog_templates.cpp).
#pragma once
#include <cstdint>

// Dialog templates are resources of this kind, in their text form.
inline constexpr uint16_t kDialogTemplateKind = 5;

// Strings.
inline constexpr uint16_t kStrEnterNewPassword = 8;
inline constexpr uint16_t kStrColorPatternTitle = 39;
inline constexpr uint16_t kStrTextColorTitle = 163;
inline constexpr uint16_t kStrSampleText = 200;
inline constexpr uint16_t kStrOpenStackTitle = 2001;
inline constexpr uint16_t kStrSaveStackTitle = 2002;
inline constexpr uint16_t kStrNewStackTitle = 2003;
inline constexpr uint16_t kStrImportTitle = 2004;
inline constexpr uint16_t kStrFileOpenTitle = 2005;
inline constexpr uint16_t kStrExportTitle = 2006;
inline constexpr uint16_t kStrResourceFileTitle = 2007;
inline constexpr uint16_t kStrFilesWord = 2010;         // " Files "
inline constexpr uint16_t kStrAllFilesFilter = 2011;    // bar-separated pair
inline constexpr uint16_t kStrIconFilesFilter = 2012;
inline constexpr uint16_t kStrCursorFilesFilter = 2013;
inline constexpr uint16_t kStrUntitledStack = 2014;
inline constexpr uint16_t kStrWhereIs = 2031;
inline constexpr uint16_t kStrFindWhatLabel = 2050;
inline constexpr uint16_t kStrReplaceWithLabel = 2051;
inline constexpr uint16_t kStrFindInLabel = 2099;
inline constexpr uint16_t kStrBreakThirdButton = 2060;
inline constexpr uint16_t kStrBreakButton = 2061;
inline constexpr uint16_t kStrContinueButton = 2062;
inline constexpr uint16_t kStrFindTitle = 2075;
inline constexpr uint16_t kStrReplaceTitle = 2076;
inline constexpr uint16_t kStrAskTitle = 2077;
inline constexpr uint16_t kStrAnswerTitle = 2078;
inline constexpr uint16_t kStrAlertTitle = 2079;
inline constexpr uint16_t kStrConfirmTitle = 2080;
inline constexpr uint16_t kStrPasswordTitle = 2081;
inline constexpr uint16_t kStrMessageTitle = 2082;
inline constexpr uint16_t kStrCancelRequested = 2083;
inline constexpr uint16_t kStrConvertBkgnd = 2090;
inline constexpr uint16_t kStrConvertCard = 2091;
inline constexpr uint16_t kStrConvertResource = 2092;

// Templates.
inline constexpr uint16_t kDlgWarning = 2100;
inline constexpr uint16_t kDlgOpenFile = 2101;
inline constexpr uint16_t kDlgError = 2102;
inline constexpr uint16_t kDlgErrorWithInfo = 2103;
inline constexpr uint16_t kDlgContinueWithoutSaving = 2104;
inline constexpr uint16_t kDlgFont = 2106;
inline constexpr uint16_t kDlgColor = 2107;
inline constexpr uint16_t kDlgRecent = 2108;
inline constexpr uint16_t kDlgConverting = 2109;
inline constexpr uint16_t kDlgAnswer1 = 2150;
inline constexpr uint16_t kDlgAnswer2 = 2151;
inline constexpr uint16_t kDlgAnswer3 = 2152;
inline constexpr uint16_t kDlgAsk = 2153;
inline constexpr uint16_t kDlgAskPassword = 2154;
inline constexpr uint16_t kDlgFind = 2155;
inline constexpr uint16_t kDlgReplace = 2156;
// The card view's Find: the Find dialog with a field naming where to search.
inline constexpr uint16_t kDlgFindIn = 2190;
inline constexpr uint16_t kDlgBrushShape = 2158;
inline constexpr uint16_t kDlgLineSize = 2159;
inline constexpr uint16_t kDlgPolygonShape = 2160;
inline constexpr uint16_t kDlgPrinting = 2105;   // 1001 the status text, 2 Cancel
inline constexpr uint16_t kDlgAnswer1Plain = 2162;
inline constexpr uint16_t kDlgAnswer2Plain = 2163;
inline constexpr uint16_t kDlgAnswer3Plain = 2164;
inline constexpr uint16_t kDlgAskPlain = 2165;
inline constexpr uint16_t kDlgAskPasswordPlain = 2166;

// Registers every template above as a resource of the program.
void RegisterDialogTemplates();

// The icon selector's presets (preset n is resource 999 + n of this kind)
// and the strips of 24-pixel images they show (control_images.cpp).
inline constexpr uint16_t kIconSelectPresetKind = 16;
inline constexpr uint16_t kPresetLineSizes = 1000;       // preset 1: sizes 1 to 6
inline constexpr uint16_t kPresetBrushShapes = 1001;     // preset 2: the 32 brushes
inline constexpr uint16_t kPresetPolygonShapes = 1002;   // preset 3: 3, 4, 5, 6 and 8 sides
inline constexpr uint16_t kPresetColorButtons = 1003;    // preset 4: the four colour slots as buttons
inline constexpr uint16_t kPresetColorSlots = 1004;      // preset 5: colours and pattern
inline constexpr uint16_t kPresetColorMode = 1005;       // preset 6: the colour-mode toggle
// The painting tools palette's images: tool n is bitmap 1075 + n, the shape
// tools 10 to 15 with their filled look as a second image.
inline constexpr uint16_t kPaintToolImageBase = 1075;
void RegisterControlImages();
