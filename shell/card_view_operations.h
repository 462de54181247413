// The card view's operations kept in its input and command files, which
// the card view's method tables (card_view.cpp) name. The input file holds
// the mouse, keyboard, idle and focus operations; the command file the undo
// actions and the menu commands.
#pragma once
#include <cstdint>
#include <functional>

#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/shell_errors.h"
#include "stackdb/text_search.h"

// ---- card_view_input.cpp
intptr_t VCrd_CardIdle(CardView* self, uint8_t onlyOwners);
intptr_t VCrd_GetClickPoint(CardView* self, PortPoint* point);
intptr_t VCrd_SetFocus(CardView* self, uint8_t flag);
intptr_t VCrd_TabToNextField(CardView* self, ObjectHandle view, uint8_t backwards);
intptr_t VCrd_CommandKeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode);
intptr_t VCrd_Idle(CardView* self);
intptr_t VCrd_KeyPressed(CardView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode);
intptr_t VCrd_MouseAdjust(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_MouseDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_MouseStillDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_MouseUp(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RMouseDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RMouseStillDown(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RMouseUp(CardView* self, PortPoint point, uint32_t press);
intptr_t VCrd_RestoreFocus(CardView* self);
intptr_t VCrd_SpecialKey(CardView* self, uint8_t code, uint16_t modifiers, uint8_t keyCode);

// The mouse captured by the view (or let go): autosave waits meanwhile and
// the window takes the capture.
intptr_t VCrd_SetCapture(CardView* self, uint8_t flag);
// Ends a running move or resize of a part.
void EndCardViewPartDrag(CardView* self);
// The undo action of a part's move or resize (undo manager codes).
intptr_t CardViewUndoPartRect(CardView* self, int16_t code, Handle data);

// ---- card_view_commands.cpp: undo actions (codes of the undo manager:
// 0 remember, 1 undo, 2 redo, 3 discard) and menu commands (mode 0 asks, 1
// performs; argument from the menu command; the last parameter unused).
intptr_t VCrd_UndoNewPart(CardView* self, int16_t code, Handle data);
intptr_t VCrd_UndoDeletePart(CardView* self, int16_t code, Handle data);
intptr_t VCrd_UndoDeleteCard(CardView* self, int16_t code, Handle data);
using CardViewCommand = intptr_t(CardView* self, uint16_t mode, uint32_t argument, void* query);
CardViewCommand VCrd_CmdUndo, VCrd_CmdCut, VCrd_CmdCopy, VCrd_CmdPaste, VCrd_CmdClear, VCrd_CmdDeleteCardComponent,
    VCrd_CmdCopyCard, VCrd_CmdCutCard, VCrd_CmdPasteCard, VCrd_CmdDeleteCard, VCrd_CmdDeleteBackground,
    VCrd_CmdDeleteStack, VCrd_CmdNewCard, VCrd_CmdNewBkgnd, VCrd_CmdNewCardComponent, VCrd_CmdObjectBack,
    VCrd_CmdObjectCloser, VCrd_CmdObjectFarther, VCrd_CmdObjectFront, VCrd_CmdEditInfo, VCrd_CmdEditScript,
    VCrd_CmdNavigate, VCrd_CmdFind, VCrd_CmdFindSame, VCrd_CmdFindSelection, VCrd_CmdSave, VCrd_CmdSaveStackAs,
    VCrd_CmdSaveStackCopy, VCrd_CmdCompactStack, VCrd_CmdPrintCard;

// The window handler the view is shown in (not retained), or null.
ObjectHandle CardViewWindow(CardView* self);
// Where a failed command's pending error is shown (the program installs it).
void SetCardViewErrorReporter(void (*show)());
void ShowCardViewPendingError();
// Sets the pending error to the program's error and shows it.
void ShowCardViewError(int32_t error);

// What the card view's commands ask of the dialogs and windows. The program
// installs the dialogs; tests install doubles. A null dialog is a cancel;
// null window entries use card navigation's own.
struct CardViewServices {
    // The save dialog: the path (counted, 256 bytes) in: proposed, out: the
    // choice; the chosen format's type id (0: the stack's own); flags in:
    // 1 when the result is to be opened, out: bit 0 a new window.
    bool (*saveStackDialog)(unsigned char* path, uint32_t* format, uint16_t* flags);
    // The warning of a deletion, with its title and text ids; true for OK.
    bool (*confirmWarning)(uint16_t titleId, uint16_t textId);
    // The find dialog: the text and where to search (counted, 256 bytes
    // each; an empty restriction searches everywhere) and the option bits.
    bool (*askFindText)(unsigned char* text, unsigned char* restriction, uint16_t* flags);
    // The progress of a conversion to another format.
    bool (*conversionProgress)(uint16_t code, uintptr_t value);
    // Prints the view's image; null: no printer to print on.
    bool (*printCard)(CardView* view);
    int32_t (*goToCardInWindow)(ObjectHandle card, uint16_t flags, ObjectHandle window);
    // Answers the request's card view (retained) when asked, else null.
    ObjectHandle (*openCardRequest)(const CardOpenRequest& request, bool wantView);
    // The find dialog's restriction (script text) into the request's
    // restriction fields: 0, or the error reading it raised; null: none can
    // be read.
    int32_t (*readFindRestriction)(const unsigned char* restriction, FindRequest* request);
};
void SetCardViewServices(const CardViewServices* services);
const CardViewServices& CardViewServicesInUse();

// The clipboard of parts and cards, shared with the script commands. A part
// or a card (with its background) goes on the clipboard, deleted after with
// cut; false when it could not be written. Pasting answers the new object
// (retained), or null when the clipboard holds none, its class is unknown or
// it would be a second canvas; a card goes into the background given, or with
// none into a new one made from the clipboard's background.
bool CopyPartToClipboard(ObjectHandle part, bool cut);
bool CopyCardToClipboard(ObjectHandle card, bool cut);
ObjectHandle PastePartFromClipboard(ObjectHandle card, ObjectHandle background, bool onBackground, int32_t position);
ObjectHandle PasteCardFromClipboard(ObjectHandle stack, int32_t position, ObjectHandle background);

// Find option bits of the card view's find (the find dialog's).
inline constexpr uint16_t kCardFindLiteral = 4;
inline constexpr uint16_t kCardFindCaseSensitive = 8;
inline constexpr uint16_t kCardFindBackwards = 16;
// Finds the text from this card (or the stack's first card) and shows the
// hit; false, with error 164 shown, when there is none.
// A restriction limits the search to the part it names (its restriction
// fields; its name handle stays the caller's).
bool FindTextFromCardView(CardView* self, const unsigned char* text, uint16_t options, bool fromThisCard,
                          const FindRequest* restriction = nullptr);

// ---- card_view_save.cpp: Save As and Save a Copy.
// The steps of putting a copy in another format in place of the stack's own
// open file; tests replace them to fail one at a time. Null: the real ones.
struct StackReplaceSteps {
    bool (*writeCopy)(ObjectHandle stack, uint32_t format, unsigned char* path, bool (*progress)(uint16_t, uintptr_t));
    bool (*renameFile)(const unsigned char* from, const unsigned char* to);
    // Opens the file with the format's driver (retained), or null.
    ObjectHandle (*openStack)(uint32_t format, ClassRecord* stackClass, unsigned char* path);
    // Closes the stack without saving and deletes its file (the reference taken over).
    bool (*deleteStack)(ObjectHandle stack);
};
void SetStackReplaceSteps(const StackReplaceSteps* steps);
// The real steps, for doubles that wrap them.
const StackReplaceSteps& RealStackReplaceSteps();
// Save As (open the result) or Save a Copy.
void SaveStackAs(CardView* self, bool openResult);
// The stack saved in the format in place of its own open file: written to a
// new file, the old file set aside, the new one renamed to the old one's
// path, then the old one deleted; on any failure before the last step the
// old file is back in place and the stack still open. `opened` sees the new
// stack before the old one goes (the window moves to it). The new stack
// (retained), or null with the error pending.
ObjectHandle ReplaceStackInFormat(ObjectHandle stack, uint32_t format, const std::function<void(ObjectHandle)>& opened);
