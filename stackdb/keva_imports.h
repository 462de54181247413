// What the stack database takes from the program.
//
// The library never links against the program: the program fills one
// KevaImportTable with its thirteen exports (eight functions, five data
// items) and hands it over with _GTN_SETKEVAIMPORTS before it initialises the
// database. Each entry is documented with the program's export ordinal.
// An entry left null makes the library behave as if the service refused:
// a dialog counts as cancelled, a message is not shown, compression is skipped.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stackdb/codec/block_codec.h"
#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "runtime/korvin.h"

// A window of the host window system, as the program's dialog services know it.
using KevaWindow = void*;

// The running dialog as its dialog procedure sees it: the dialog runner fills
// the operations, the procedure calls them with the record it was given.
struct DialogControls {
    KevaWindow window;   // the dialog's own window
    void* runner;        // the runner's state
    intptr_t userData;   // the procedure's own value, 0 at the start
    // Text of a control, as a counted string in the system's character set.
    void (*setItemText)(DialogControls* dialog, uint16_t item, const unsigned char* text);
    // Copies at most `limit` characters of a control's text (destination: limit + 1 bytes).
    void (*getItemText)(DialogControls* dialog, uint16_t item, unsigned char* destination,
                        uint16_t limit);
    // How many characters an edit control takes.
    void (*limitItemText)(DialogControls* dialog, uint16_t item, uint16_t limit);
    void (*focusItem)(DialogControls* dialog, uint16_t item);
    // Ends the modal loop; the runner answers `result`.
    void (*endDialog)(DialogControls* dialog, intptr_t result);
};

// Messages a dialog procedure receives, with the window system's numbers.
inline constexpr uint16_t kDialogMessageClose = 0x0010;   // system menu's Close
inline constexpr uint16_t kDialogMessageInit = 0x0110;    // lParam: the initialisation parameter
inline constexpr uint16_t kDialogMessageCommand = 0x0111; // wParam: the control id
// Standard control ids of dialogs.
inline constexpr uint16_t kDialogItemOk = 1;
inline constexpr uint16_t kDialogItemCancel = 2;

// Answers true when it handled the message.
using DialogProcedure = intptr_t (*)(DialogControls* dialog, uint16_t message, uintptr_t wParam,
                                     intptr_t lParam);

// Ordinals of the entries in the program's export table.
inline constexpr uint16_t kOrdinalScriptAlert = 240;
inline constexpr uint16_t kOrdinalModalDialogBoxParam = 353;
inline constexpr uint16_t kOrdinalGetCurrentStack = 533;
inline constexpr uint16_t kOrdinalModalMessageBox = 932;
inline constexpr uint16_t kOrdinalRegisterUserProperty = 1961;
inline constexpr uint16_t kOrdinalUnregisterUserProperty = 1968;
inline constexpr uint16_t kOrdinalAppGlobals = 36;
inline constexpr uint16_t kOrdinalCardWindowClass = 51;
inline constexpr uint16_t kOrdinalDefaultPartInfoClass = 68;
inline constexpr uint16_t kOrdinalWordCharTable = 1467;
inline constexpr uint16_t kOrdinalTheApplication = 1502;

struct KevaImportTable {
    // 2060 CompressBlock: a new handle with the encoded bytes, null on failure.
    CompressBlockProc compressBlock;
    // 2061 ExpandBlock: expands into the target; kCodecOk when it came out whole.
    ExpandBlockProc expandBlock;
    // 353 ModalDialogBoxParam: (module, dialog template id, owner window,
    // dialog procedure, initialisation parameter) -> the dialog's end result,
    // 0 when cancelled.
    intptr_t (*modalDialogBoxParam)(ModuleHandle module, uint16_t templateId, KevaWindow owner,
                                    DialogProcedure procedure, intptr_t parameter);
    // 932 ModalMessageBox: (owner, zero-terminated text, caption or null,
    // style) -> the button pressed. The library passes no caption and style 0.
    int16_t (*modalMessageBox)(KevaWindow owner, const char* text, const char* caption,
                               uint16_t style);
    // 240 ScriptAlert: shows a counted text in an alert box and waits for the user.
    void (*scriptAlert)(const unsigned char* text);
    // 533 GetCurrentStack: the stack of the current card view, retained; null when none.
    ObjectHandle (*getCurrentStack)();
    // 1961 RegisterUserProperty: (counted name, class id, flag) -> run-time
    // index, negative when the name cannot be entered.
    int16_t (*registerUserProperty)(const unsigned char* name, ClassId classId, uint16_t flag);
    // 1968 UnregisterUserProperty: (counted name, run-time index, class id).
    void (*unregisterUserProperty)(const unsigned char* name, uint16_t index, ClassId classId);

    // 36 AppGlobals: the library reads only the owner-window field (the window
    // that owns dialogs and message boxes) and swaps it while the change-password
    // dialog shows its message, so the table carries that field's address.
    KevaWindow* ownerWindow;
    // 51 CardWindowClass: the variable that holds the card-window class record.
    ClassRecord* const* cardWindowClass;
    // 68 DefaultPartInfoClass: the variable that holds the placeholder info class record.
    ClassRecord* const* defaultPartInfoClass;
    // 1467 WordCharTable: 256 bytes, non-zero for characters that belong to words.
    const uint8_t* wordCharTable;
    // 1502 TheApplication: the variable that holds the application object.
    const ObjectHandle* theApplication;
};

extern "C" {

// Takes a copy of the program's table; null empties it. Called before the
// database is initialised.
void _GTN_SETKEVAIMPORTS(const KevaImportTable* table);

}  // extern "C"

// The table the program handed over (all null before).
const KevaImportTable& KevaImports();
