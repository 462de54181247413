// What the application's source files share among themselves.
#pragma once
#include <cstdint>

#include "objects/component_info.h"
#include "shell/application.h"
#include "shell/card_view.h"
#include "shell/component_view.h"
#include "stackdb/keva_constants.h"

// Declares the functions and constants through which the application's sources call each other.
// Each operation takes the application object first and returns intptr_t, so that it can be bound
// to a selector and its result cast back to a handle, number or truth value. The menu commands
// share one signature of mode, argument and check pointer. Helpers that are called directly and
// not by selector use plain types such as bool or void. State is mostly in the TarnApplication
// passed in; functions without that parameter, such as the startup flag's, work on something
// outside it.
struct ChunkList;

// Program strings the application reads.
inline constexpr uint16_t kStringHomeName = 1;          // the first home-stack name
inline constexpr uint16_t kStringDefaultLanguage = 2;   // "English"

// Stack open modes and card open modes.
inline constexpr int16_t kOpenModeCommandLine = 1;
// Used for a step in either direction through the card history, back by the Back command and
// forward by the card views' keys.
inline constexpr int16_t kOpenModeBack = 6;
inline constexpr int16_t kOpenModeHome = 7;

// application.cpp: the operations the table binds.
intptr_t Tarn_Changed(TarnApplication* self, Selector selector, intptr_t value);
intptr_t Tarn_SafeChanged(TarnApplication* self, Selector selector, intptr_t value);
intptr_t Tarn_Init(TarnApplication* self);
intptr_t Tarn_Free(TarnApplication* self);
intptr_t Tarn_MarkReferences(TarnApplication* self);
intptr_t Tarn_DeferAutoSave(TarnApplication* self, int16_t ticks);
intptr_t Tarn_DisableAutoSave(TarnApplication* self, uint8_t flag);
intptr_t Tarn_SetAutoSave(TarnApplication* self, int32_t seconds);
intptr_t Tarn_Idle(TarnApplication* self);
intptr_t Tarn_ResetIdleState(TarnApplication* self);
// Callers pass a flag, but the object keeps a count, lockScreenCount.
intptr_t Tarn_SetLockScreen(TarnApplication* self, uint8_t flag);
intptr_t Tarn_GetLockScreen(TarnApplication* self);
intptr_t Tarn_SetCursorID(TarnApplication* self, int16_t id);
intptr_t Tarn_GetCursorID(TarnApplication* self);
intptr_t Tarn_SendChangeModeMessage(TarnApplication* self, ObjectHandle target, Selector selector, int16_t value);
// Tool 0 means no edit tool: the toggle command sends 0 to leave edit mode and the value of
// oldEditTool to return to it.
intptr_t Tarn_SetEditTool(TarnApplication* self, int16_t tool);
intptr_t Tarn_GetEditTool(TarnApplication* self);
intptr_t Tarn_GetOldEditTool(TarnApplication* self);
intptr_t Tarn_GetInEditMode(TarnApplication* self);
intptr_t Tarn_GetPaintTool(TarnApplication* self);
intptr_t Tarn_SetPaintTool(TarnApplication* self, int16_t tool);
intptr_t Tarn_SetEditBkGnd(TarnApplication* self, uint8_t flag);
intptr_t Tarn_GetEditBkGnd(TarnApplication* self);
// The object holds a retained reference to its edit target.
intptr_t Tarn_SetEditTarget(TarnApplication* self, ObjectHandle view, uint8_t keepTool);
intptr_t Tarn_GetEditTarget(TarnApplication* self);
intptr_t Tarn_SetUserLevel(TarnApplication* self, int16_t level);
intptr_t Tarn_GetUserLevel(TarnApplication* self);
intptr_t Tarn_GetUserModify(TarnApplication* self);
intptr_t Tarn_GetBlindTyping(TarnApplication* self);
intptr_t Tarn_GetTextArrows(TarnApplication* self);
intptr_t Tarn_GetPowerKeys(TarnApplication* self);
intptr_t Tarn_GetLockMessages(TarnApplication* self);
intptr_t Tarn_GetLockRecent(TarnApplication* self);
intptr_t Tarn_GetDragSpeed(TarnApplication* self);
intptr_t Tarn_GetOpenWithNewWindow(TarnApplication* self);
// The bits are the kHc masks joined together; kHcFind with kHcGo is 0x2 + 0x4 = 0x6.
intptr_t Tarn_IsHCCompatibility(TarnApplication* self, uint32_t bits);
intptr_t Tarn_SetHCCompatibility(TarnApplication* self, uint32_t bits);
// The home stack is held retained and also serves as a library stack.
intptr_t Tarn_SetHomeStack(TarnApplication* self, ObjectHandle stack);
intptr_t Tarn_GetHomeStack(TarnApplication* self);
// Answers 0 on failure and leaves the error pending, so the caller has to show it, as the Home
// command does.
intptr_t Tarn_OpenHomeStack(TarnApplication* self, uint8_t noRepeat);
// Takes the stack object, whereas AddRecentPath below takes a path.
intptr_t Tarn_AddRecentFile(TarnApplication* self, ObjectHandle stack);
intptr_t Tarn_RemoveRecentFile(TarnApplication*, ObjectHandle stack);
// The mask joins kIdleMaskEditTool (1) and kIdleMaskIdle (2), so 3 asks for both. The list does
// not retain the object, so it must be removed with RemoveIdleObject before it is freed.
intptr_t Tarn_AddIdleObject(TarnApplication* self, ObjectHandle object, uint32_t mask, int16_t interval);
intptr_t Tarn_RemoveIdleObject(TarnApplication* self, ObjectHandle object);
intptr_t Tarn_IsIdleDue(TarnApplication* self);
// The observer is not retained, so whoever sets it must keep it alive for as long as it is set.
intptr_t Tarn_SetChangeObserver(TarnApplication* self, ObjectHandle observer);
intptr_t Tarn_ResetPainting(TarnApplication* self);
intptr_t Tarn_ResetPrinting(TarnApplication* self);
// The mask picks the attributes. The application's full set is 111 = 1 + 2 + 4 + 8 + 32 + 64, six
// bits, with 16 left out because the application has no such attribute.
intptr_t Tarn_SetTextAttributes(TarnApplication* self, uint32_t mask, TextAttributes* attributes);
intptr_t Tarn_GetTextAttributes(TarnApplication* self, uint32_t, TextAttributes* attributes);
intptr_t Tarn_Quit(TarnApplication* self);
intptr_t Tarn_Run(TarnApplication* self);
// The bound is part of the declaration, so files including this know the table's size at compile
// time; it has to change together with the table.
extern const MethodBinding kTarnApplicationOperations[211];
int16_t GetPrintMethodSwitch();
void SetPrintMethodSwitch(int16_t value);
void AnnounceApplicationChange(TarnApplication* self, bool safe, Selector selector, intptr_t value);
void ApplyApplicationBlindTyping(TarnApplication* self);
// True when there is a home stack to go to; the Home command's query rests on this answer.
bool FindHomeStack(TarnApplication* self, bool noRepeat);
void AddRecentPath(TarnApplication* self, const unsigned char* path);
void ReadRecentFiles(TarnApplication* self);
void WriteRecentFiles(TarnApplication* self);
// The mode is one of the open modes above.
ObjectHandle OpenStackAt(const unsigned char* path, int16_t mode);

// application_run.cpp: start-up of the application and the start stacks.
void RunTarnApplication(TarnApplication* self);
// One flag for the whole program, since neither function takes an application.
bool StartupComplete();
void SetStartupComplete(bool complete);
// Opens the first card of the stack at the path; false with the error shown.
bool OpenStackByPath(TarnApplication* self, const unsigned char* path, bool readOnly, bool newWindow);

// application_properties.cpp
void InternApplicationPropertyWords();
void SetHCCompatibilityBits(TarnApplication* self, uint32_t bits);
// The bits are kParserStackWord (1) and kParserPropertyThe (2); 3 sets both.
void SetScriptParserFlagBits(TarnApplication* self, int16_t bits);
// Takes the same request and chunks as the host's window property entries, so a request can be
// passed on to them unchanged.
intptr_t Tarn_SetPropertyById(TarnApplication* self, int32_t request, ChunkList* chunks);
intptr_t Tarn_GetPropertyById(TarnApplication* self, int32_t request, ChunkList* chunks);

// application_windows.cpp: the palette windows the application owns.
void ReleaseApplicationWindows(TarnApplication* self);
// The palette windows have no field in TarnApplication, so marking and releasing them needs these
// functions besides the handling of the object's own fields.
void MarkApplicationWindows(TarnApplication* self);
void SetMessageBoxBlindTyping(TarnApplication* self, bool on);
// The result is a window handle as an integer, 0 when there is none. The menu commands use it
// without releasing it.
intptr_t Tarn_GetMessageWindow(TarnApplication* self);
intptr_t Tarn_GetToolBoxWindow(TarnApplication* self);
// A flag of 1 shows the window and 0 hides it; the menu command passes the opposite of the present
// state.
intptr_t Tarn_ShowMessageBox(TarnApplication* self, uint8_t flag);
intptr_t Tarn_GetPaintBarWindow(TarnApplication* self);
intptr_t Tarn_ShowPaintBar(TarnApplication* self, uint8_t flag);
intptr_t Tarn_EnablePaintBar(TarnApplication* self, uint8_t flag);
intptr_t Tarn_GetColorPatternWindow(TarnApplication* self);
intptr_t Tarn_ShowColorPatternBox(TarnApplication* self, uint8_t flag);
intptr_t Tarn_EnableColorPatternBox(TarnApplication* self, uint8_t flag);
bool ColorPatternBoxVisible(TarnApplication* self);
// Stands here with its window, though its body is among the menu commands.
intptr_t Tarn_CmdShowColorPatternBox(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);

// application_commands.cpp: the menu commands.
intptr_t Tarn_CmdAbout(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdOpenStack(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdNewStack(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdGoBack(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdGoHome(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdLargeView(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdShowMessageBox(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdToggleEditBkGnd(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdToggleEditTool(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
intptr_t Tarn_CmdPowerKeys(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
// The argument selects the help context; a value without one of its own opens context 0.
intptr_t Tarn_CmdHelp(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
// The argument is the position in the recent files, starting at 1.
intptr_t Tarn_CmdOpenRecentFile(TarnApplication* self, uint16_t mode, uint32_t argument, void* check);
// The printer property's choice (a counted-string handle; empty or null: the
// printer the system had) handed to the print job.
void SelectPrinterName(Handle name);
