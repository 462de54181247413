// The application object (Tarn): its life, idle time, the change batch of a
// script run, the edit tools and modes, the home stack, the recent files,
// autosave and the idle objects. The property vocabulary is in
// application_properties.cpp, the menu commands in application_commands.cpp.
#include "shell/application.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "graphics/cursors.h"
#include "graphics/visual_effects.h"
#include "objects/card_object.h"
#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/stack_info.h"
#include "objects/stack_object.h"
#include "objects/storage_classes.h"
#include "platform/sys/profile.h"
#include "platform/util/counted_text.h"
#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "platform/util/ticks.h"
#include "script/global_properties.h"
#include "script/library_stacks.h"
#include "script/modification_checks.h"
#include "script/native_variables.h"
#include "script/object_path.h"
#include "script/message_path.h"
#include "script/chunks.h"
#include "script/number_format.h"
#include "script/script_runtime.h"
#include "script/tool_names.h"
#include "script/registries.h"
#include "objects/document_services.h"
#include "script/user_break.h"
#include "shell/application_internal.h"
#include "shell/card_view_operations.h"
#include "shell/startup_settings.h"
#include "shell/undo_manager.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

// Keeps one application object's state and tells the rest of the program when it changes. Setters
// store the new value, then pass through Announce, which opens a change batch during a script run,
// updates the observer and sends the change to the superclass. Idle passes lower the user level to
// what the current stack allows and autosave that stack, while the reset at the end of a script
// run undoes locks and closes the batch. Engine code reaches the object through g_application,
// which Tarn_Init sets and Tarn_Free clears, and reaches windows and menus through the callbacks
// in g_host, which may be null.
ClassRecord* TarnApplicationClass = nullptr;

namespace {

// Borrowed pointer with no reference count of its own. It is null before Tarn_Init and after
// Tarn_Free, so the functions that use it test it first.
TarnApplication* g_application = nullptr;
ApplicationHost g_host{};

constexpr CountedText kRecentFilesVariable("recentfiles");
constexpr const char* kRecentSection = "recentfiles";
// Autosave counts 60 ticks to the second, as Tarn_SetAutoSave does, so 3600 ticks is one minute.
constexpr uint32_t kDefaultAutoSaveTicks = 3600;
constexpr uint8_t kLibrarySaveEvery = 10;

// With no application the level is scripting, the highest one, whereas SettingsUserModify answers
// false in that case.
int16_t SettingsUserLevel() { return g_application != nullptr ? g_application->userLevel : kUserLevelScripting; }
bool SettingsUserModify() { return g_application != nullptr && g_application->userModify != 0; }
// The table holds functions rather than values, so a later change of userLevel or userModify is
// seen without installing it again. It is static because Tarn_Init hands out its address.
const ModificationSettings kAppModificationSettings = {&SettingsUserLevel, &SettingsUserModify};

// The caller receives a reference of its own and has to release it, unlike with
// TheApplicationObject and App, which return the borrowed pointer.
ObjectHandle EngineApplicationObject() {
    if (g_application != nullptr) Retain(g_application);
    return g_application;
}

// Announces through the superclass (Object's) Changed or SafeChanged.
void AnnounceRaw(TarnApplication* self, Selector how, Selector selector, intptr_t value) {
    // Going straight to the superclass keeps the message out of Tarn_Changed and Tarn_SafeChanged,
    // which call Announce and would otherwise recurse without end.
    SendSuper<ChangedMethod>(TarnApplicationClass, self, how, selector, value);
}

// Common path for a state change. The observer is updated before the superclass announcement and
// sees the real change only, not the OpenChanges message that starts a batch.
void Announce(TarnApplication* self, Selector how, Selector selector, intptr_t value) {
    // The first change while a script runs opens the run's batch.
    if (TopLevelNesting() > 0 && self->changesOpened == 0) {
        // OpenChanges has to go out before the change itself so that the change falls inside the
        // batch. The flag limits this to once per run, and Tarn_ResetIdleState clears it when it
        // closes the batch.
        AnnounceRaw(self, kSelChanged, kSelOpenChanges, 0);
        self->changesOpened = 1;
    }
    if (self->changeObserver != nullptr)
        Send<UpdateMethod>(self->changeObserver, kSelUpdate, self, selector, value);
    AnnounceRaw(self, how, selector, value);
}

}  // namespace
// Changed and SafeChanged sent to the application from outside take the same route as its own
// setters, so they too open the batch and reach the observer.
intptr_t Tarn_Changed(TarnApplication* self, Selector selector, intptr_t value) {
    Announce(self, kSelChanged, selector, value);
    return 0;
}
intptr_t Tarn_SafeChanged(TarnApplication* self, Selector selector, intptr_t value) {
    Announce(self, kSelSafeChanged, selector, value);
    return 0;
}
namespace {

// Frees the array only. The entries hold unretained object pointers, so no object is released
// here.
void FreeIdleObjects(TarnApplication* self) {
    delete[] self->idleObjects;
    self->idleObjects = nullptr;
    self->idleObjectCount = 0;
}

}  // namespace
// Sets the starting state after the superclass has set up its part, and connects the engine last,
// when the fields that its callbacks read have their values.
intptr_t Tarn_Init(TarnApplication* self) {
    SendSuper<OperationMethod>(TarnApplicationClass, self, kSelInit);
    unsigned char language[256] = {0};
    // If the string resource can't be loaded, the language falls back to English, so the handles
    // and the isEnglish flag below always have a name to work from.
    if (!LoadStringResource(language, nullptr, kStringDefaultLanguage)) CStringToPString("English", language);
    self->userLanguage = NewStringHandle(language);
    // A second handle is made instead of sharing the first, because Tarn_Free frees both.
    self->menuLanguage = NewStringHandle(language);
    self->isEnglish = EqualPStringsByMode(language, "English"_counted, 0) ? 1 : 0;
    self->userLanguageIsDefault = 1;
    self->newDocumentStyle = 4;
    self->newDialogStyle = 2;
    self->newPaletteStyle = 7;
    // Gives Tarn_SetEditBkGnd a build tool to switch to when background editing is turned on from
    // the browse tool before any other tool has been used.
    self->oldEditTool = kToolFirstClass;
    self->busyCursorId = DefaultBusyCursorId();
    self->textArrows = 1;
    self->openWithNewWindow = 1;
    self->autoSaveInterval = kDefaultAutoSaveTicks;
    self->backColor = 0x01000000;
    self->foreColor = 0x010000FF;
    self->busyCountdown = 3;
    self->busyCursorDelay = 3;
    self->requestedUserLevel = kUserLevelScripting;
    self->userLevel = kUserLevelScripting;
    self->brush = 8;
    self->lineSize = 1;
    self->multiSpace = 1;
    self->polySides = 4;
    self->pattern = 12;
    self->text = TextAttributes{1, 0, 12, 0, 0x010000FF, 16};
    self->safeCompact = 1;
    self->librarySaveCountdown = kLibrarySaveEvery;
    self->printTextFont = 1;
    self->printTextSize = 12;
    self->printTextHeight = 16;
    self->printScaling = 100;
    self->maxRecentFiles = ProgramSettings().maxRecentFiles;
    self->dialogTitlebar = 1;
    self->timeOut = 1000;
    // An interval of -1 means that no idle object has asked for one, and Tarn_Idle then does its
    // full work on each pass.
    self->idleInterval = -1;
    self->idleCountdown = -1;
    self->volumeLeft = self->volumeRight = 255;
    SetValueEmpty(&self->dialogResult, false);
    // The one application answers the engine from now on.
    g_application = self;
    // These callbacks read g_application, so it is set before they are installed. Tarn_Free goes
    // the other way and removes them before clearing the pointer.
    SetApplicationObjectSource(&EngineApplicationObject);
    SetModificationSettings(&kAppModificationSettings);
    SetExecutionEndHook(&AppResetIdleState);
    return 0;
}
namespace {

}  // namespace
// Releases what the application owns and sets the pointers to null before the superclass frees the
// rest. The change observer and the idle objects were never retained, so they are not released.
intptr_t Tarn_Free(TarnApplication* self) {
    if (self->homeStack != nullptr) {
        // The stack leaves the library list while the application's reference still keeps it
        // alive. Releasing it first could leave the list with a dead object.
        RemoveLibraryStack(self->homeStack);
        Release(self->homeStack);
        self->homeStack = nullptr;
    }
    ReleaseApplicationWindows(self);
    Release(self->popUpMenu);
    Release(self->editTarget);
    self->popUpMenu = self->editTarget = nullptr;
    FreeHandle(self->userLanguage);
    FreeHandle(self->menuLanguage);
    FreeHandle(self->printerName);
    self->userLanguage = self->menuLanguage = self->printerName = nullptr;
    FreeIdleObjects(self);
    DiscardValue(&self->dialogResult);
    // Freeing an application that is not the current one must not disconnect the one the engine is
    // using.
    if (g_application == self) {
        SetExecutionEndHook(nullptr);
        SetApplicationObjectSource(nullptr);
        SetModificationSettings(nullptr);
        g_application = nullptr;
    }
    return SendSuper<OperationMethod>(TarnApplicationClass, self, kSelFree);
}
namespace {

}  // namespace
// Marks what the application refers to during a reference sweep. The change observer and the idle
// objects are not marked here, so being registered with the application does not keep them alive.
intptr_t Tarn_MarkReferences(TarnApplication* self) {
    SendSuper<OperationMethod>(TarnApplicationClass, self, kSelMarkReferences);
    // Testing the mark first skips objects already visited, which saves work and stops the walk
    // from going round in a cycle of references.
    for (ObjectHandle object : {self->base.menuBar, self->editTarget, self->homeStack, self->popUpMenu})
        if (object != nullptr && static_cast<ObjectHeader*>(object)->mark == 0)
            Send<OperationMethod>(object, kSelMarkReferences);
    MarkApplicationWindows(self);
    MarkLibraryStacks();
    MarkUndoReferences();
    return 0;
}
namespace {


// ---- Autosave

void AutoSaveCheck(TarnApplication* self, ObjectHandle stack) {
    // Saves the given stack once the deadline has passed. A deadline of 0 means the clock is not
    // armed, which is why a tick count of 0 is stored as 1 when arming.
    if (self->autoSaveDisabled != 0 || self->autoSaveInterval == 0) return;
    const uint32_t now = GetTicks();
    if (self->autoSaveDeadline == 0) {
        // The first check only arms the clock, so the next one saves.
        self->autoSaveDeadline = now == 0 ? 1 : now;
        return;
    }
    // The signed difference keeps the test right when the tick counter wraps. With a deadline of
    // 0xFFFFFFF0 and now at 0x10 the difference is 32, so the save is due, though a plain
    // comparison would say it is not.
    if (int32_t(now - self->autoSaveDeadline) < 0) return;
    if (Send<intptr_t(int16_t)>(stack, kSelSaveObject, int16_t(0)) == 0 && g_host.showPendingError != nullptr)
        g_host.showPendingError();
    // The next deadline is set even when the save failed, so an error is shown once per interval
    // and not on each idle pass.
    self->autoSaveDeadline = now + self->autoSaveInterval;
    // On every tenth autosave the oldest library stack is saved too. The countdown runs from 10 to
    // 0 and is then refilled.
    if (--self->librarySaveCountdown == 0) {
        self->librarySaveCountdown = kLibrarySaveEvery;
        if (!SaveOldestLibraryStack() && g_host.showPendingError != nullptr) g_host.showPendingError();
    }
}

}  // namespace
// Pushes the deadline back only if it would fall within the next given ticks. With now at 1000 and
// 200 ticks asked, a deadline of 1100 becomes 1300, while one of 1500 stays. An unarmed clock is
// left alone.
intptr_t Tarn_DeferAutoSave(TarnApplication* self, int16_t ticks) {
    if (self->autoSaveInterval == 0) return 0;
    const uint32_t later = GetTicks() + uint32_t(ticks);
    if (self->autoSaveDeadline != 0 && int32_t(later - self->autoSaveDeadline) >= 0) self->autoSaveDeadline += ticks;
    return 0;
}
namespace {

}  // namespace
intptr_t Tarn_DisableAutoSave(TarnApplication* self, uint8_t flag) {
    self->autoSaveDisabled = flag != 0 ? 1 : 0;
    return 0;
}
namespace {

}  // namespace
intptr_t Tarn_SetAutoSave(TarnApplication* self, int32_t seconds) {
    // Seconds become ticks in 64 bits, so the product can't overflow: 60 seconds gives 3600. Zero
    // or a negative number turns autosave off. The upper limit of half the tick range keeps the
    // signed comparison in AutoSaveCheck valid.
    const int64_t ticks = std::clamp<int64_t>(int64_t(seconds) * 60, 0, int64_t(UINT32_MAX / 2));
    self->autoSaveInterval = uint32_t(ticks);
    self->autoSaveDeadline = self->autoSaveInterval == 0 ? 0 : GetTicks() + self->autoSaveInterval;
    return 0;
}
namespace {

// ---- Idle

void ApplyBlindTyping(TarnApplication* self) {
    // Blind typing takes effect only from the authoring level up, so this is called again whenever
    // the user level changes. The blindTyping setting itself is kept, and returns to effect when
    // the level rises.
    SetMessageBoxBlindTyping(self, self->blindTyping != 0 && self->userLevel >= kUserLevelAuthoring);
}

}  // namespace
// One idle pass. Registered objects are updated each time; the level check, error report and idle
// announcement after them run at the pace the interval sets. The result is 1 on each path.
intptr_t Tarn_Idle(TarnApplication* self) {
    // The error dialog lock is lifted only when no error is waiting. With one pending it stays as
    // it was until the report further down.
    if (!HasPendingError()) SetLockErrorDialogs(false);
    for (int32_t i = 0; i < self->idleObjectCount; ++i)
        if ((self->idleObjects[i].mask & kIdleMaskIdle) != 0)
            Send<UpdateMethod>(self->idleObjects[i].object, kSelUpdate, self, kSelIdle, 0);
    // An interval of 0 ends the pass here, so while such an object is registered there is no
    // autosave, level check or idle announcement.
    if (self->idleInterval == 0) return 1;
    if (self->idleInterval > 0) {
        // An interval of 3 lets every third pass through: the countdown goes to 2, then 1, then 0,
        // and the pass that reaches 0 continues. The next pass refills it.
        if (self->idleCountdown == 0) self->idleCountdown = self->idleInterval;
        if (--self->idleCountdown != 0) return 1;
    }
    int16_t stackLevel = kUserLevelScripting;
    if (ObjectHandle stack = GetCurrentStackObject()) {
        // Autosave runs only while no idle object has set an interval.
        if (self->idleInterval == -1) AutoSaveCheck(self, stack);
        stackLevel = int16_t(Send<intptr_t()>(stack, kSelGetUserLevel));
        Release(stack);
    }
    // The effective level is the lower of what was requested and what the current stack allows. A
    // scripting request in a stack limited to typing gives typing, and since the request is kept,
    // the level rises again in another stack. Without a stack the request alone counts.
    const int16_t level = std::min(self->requestedUserLevel, stackLevel);
    if (level != self->userLevel) {
        self->userLevel = level;
        Announce(self, kSelChanged, kSelSetUserLevel, level);
        ApplyBlindTyping(self);
    }
    if (HasPendingError()) ReportPendingError();
    Announce(self, kSelChanged, kSelIdle, 0);
    return 1;
}
namespace {

}  // namespace
// Returns the settings a script may have changed to their idle values. Tarn_Init installs it,
// through AppResetIdleState, as the hook that runs when execution ends.
intptr_t Tarn_ResetIdleState(TarnApplication* self) {
    self->busyCountdown = self->busyCursorDelay;
    self->busyFrame = 0;
    self->dragSpeed = 0;
    self->lockMessages = 0;
    SetScriptNumberFormat(kDefaultNumberFormat);
    Send<intptr_t(int16_t)>(self, kSelSetCursorID, int16_t(10));
    // Effects a script queued and no card change used are dropped, before
    // the unlock below could play them.
    ClearVisualEffects();
    if (self->lockScreenCount > 0) {
        // However deep the locks are nested, setting the count to 1 makes a single unlock reach 0
        // and announce the change once.
        self->lockScreenCount = 1;
        Send<AppFlagMethod>(self, kSelSetLockScreen, uint8_t(0));
    }
    ClearUserBreak();
    SetItemDelimiter(',');
    // Closing the batch comes last because the unlock above goes through Announce and may itself
    // open one. The flag is cleared first, and AnnounceRaw is used because Announce could open a
    // new batch.
    if (self->changesOpened != 0) {
        self->changesOpened = 0;
        AnnounceRaw(self, kSelSafeChanged, kSelResetIdleState, 0);
    }
    return 0;
}
namespace {

// ---- Locks, cursor

}  // namespace
// Locks nest: two locks need two unlocks, and only the one that reaches 0 is announced. Surplus
// unlocks are ignored, and the count stops at INT16_MAX instead of overflowing.
intptr_t Tarn_SetLockScreen(TarnApplication* self, uint8_t flag) {
    if (flag != 0) {
        if (self->lockScreenCount < INT16_MAX) ++self->lockScreenCount;
        return 0;
    }
    if (self->lockScreenCount > 0 && --self->lockScreenCount == 0)
        Announce(self, kSelSafeChanged, kSelSetLockScreen, 0);
    return 0;
}
intptr_t Tarn_GetLockScreen(TarnApplication* self) { return self->lockScreenCount > 0 ? 1 : 0; }
namespace {

}  // namespace
// Returns 1 only when the cursor really changed. A number without a cursor is refused before
// cursorId is touched, so cursorId can be used later to restore the cursor.
intptr_t Tarn_SetCursorID(TarnApplication* self, int16_t id) {
    if (id == self->cursorId) return 0;
    if (CursorIndexOfNumber(id) < 0) return 0;
    SetCursorByNumber(id);
    self->cursorId = id;
    return 1;
}
intptr_t Tarn_GetCursorID(TarnApplication* self) { return self->cursorId; }
namespace {

// ---- Edit tools and modes

bool SendModeMessage(ObjectHandle target, const std::string& line) {
    ObjectHandle object = target;
    if (object == nullptr) object = GetThisCardObject();
    else Retain(object);
    if (object == nullptr) return false;
    MessageRef ref = PathRefOf(object);
    Release(object);
    if (ref.get() == nullptr) return false;
    return SendTopLevelObjectOnlyMessage(ref.get(), line, kSendSystem);
}

// The first byte is the length and the text follows without a terminator, so the bytes 3, a, b, c
// give "abc".
std::string Counted2String(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

}  // namespace
// Turns a mode change into the message line for scripts. For edit tools it reads oldEditTool, so
// Tarn_SetEditTool has to update that field before calling. A tool without a name sends nothing
// and returns 0.
intptr_t Tarn_SendChangeModeMessage(TarnApplication* self, ObjectHandle target, Selector selector, int16_t value) {
    std::string line;
    unsigned char name[256] = {0};
    if (selector == kSelSetEditTool) {
        if (value == kToolBrowse) line = "changemode browse";
        else if (value == kToolPainting) line = "changemode paint";
        else if (self->oldEditTool <= kToolPainting) line = "changemode build";
        else if (GetModeToolName(value, name)) line = "choosetool " + Counted2String(name);
        else return 0;
    } else if (selector == kSelSetPaintTool) {
        if (!GetPaintToolName(value, name)) return 0;
        line = "choosetool " + Counted2String(name);
    } else {
        line = "changemode editbkgnd";
    }
    return SendModeMessage(target, line) ? 1 : 0;
}
namespace {

// Looks the class up on each call and answers false for a null model or while the canvas class
// isn't registered.
bool IsCanvasModel(ObjectHandle model) {
    ClassRecord* canvas = _GTN_GETCLASSPTR(ClassIdOf("Canv"));
    return model != nullptr && canvas != nullptr && _GTN_ISCLASS(model, canvas);
}

// Returns null for a view that doesn't understand GetModel. The callers release the model they
// get.
ObjectHandle ModelOf(ObjectHandle view) {
    if (view == nullptr || !_GTN_UNDERSTANDS(view, SelectorOf("GetModel"))) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, SelectorOf("GetModel")));
}

}  // namespace
intptr_t Tarn_SetEditTool(TarnApplication* self, int16_t tool) {
    if (tool == self->editTool) return 0;
    // A build tool's number is its class id plus kToolFirstClass, so the subtraction finds the
    // class it makes. If the selected object is of another class and the tool is not a canvas one,
    // the selection is dropped. Tarn_SetEditTarget sets the guard to prevent this when the tool is
    // following a new selection.
    if (self->editToolGuard == 0 && tool >= kToolFirstClass && self->editTarget != nullptr) {
        ClassRecord* toolClass = GetClassById(int16_t(tool - kToolFirstClass));
        ClassRecord* canvas = _GTN_GETCLASSPTR(ClassIdOf("Canv"));
        const bool toolIsCanvas = toolClass != nullptr && canvas != nullptr && _GTN_ISSUPERCLASS(toolClass, canvas);
        ObjectHandle model = ModelOf(self->editTarget);
        if (!toolIsCanvas && model != nullptr && ClassOf(model) != toolClass && g_host.currentCardView != nullptr) {
            if (ObjectHandle view = g_host.currentCardView())
                Send<intptr_t(ObjectHandle)>(view, SelectorOf("SetSelectedObject"), nullptr);
        }
        Release(model);
    }
    // Both fields change before anything is announced, since the palette test, Tarn_SetEditBkGnd
    // and the mode message below read them.
    self->oldEditTool = self->editTool;
    self->editTool = tool;
    Announce(self, kSelSafeChanged, kSelSetEditTool, tool);
    for (int32_t i = 0; i < self->idleObjectCount; ++i)
        if ((self->idleObjects[i].mask & kIdleMaskEditTool) != 0)
            Send<UpdateMethod>(self->idleObjects[i].object, kSelUpdate, self, kSelSetEditTool, tool);
    // Background editing can't go on under the browse tool. editTool is already browse here, and
    // turning the flag off never switches tools, so the two methods don't call each other in a
    // loop.
    if (tool == kToolBrowse) Send<AppFlagMethod>(self, kSelSetEditBkGnd, uint8_t(0));
    // The painting tools palette is up while the paint tool is.
    if (tool == kToolPainting || self->oldEditTool == kToolPainting)
        Tarn_ShowPaintBar(self, uint8_t(tool == kToolPainting ? 1 : 0));
    Tarn_SendChangeModeMessage(self, nullptr, kSelSetEditTool, tool);
    return 0;
}
intptr_t Tarn_GetEditTool(TarnApplication* self) { return self->editTool; }
intptr_t Tarn_GetOldEditTool(TarnApplication* self) { return self->oldEditTool; }
intptr_t Tarn_GetInEditMode(TarnApplication* self) { return self->editTool != kToolBrowse ? 1 : 0; }
intptr_t Tarn_GetPaintTool(TarnApplication* self) { return self->paintTool; }
namespace {

}  // namespace
intptr_t Tarn_SetPaintTool(TarnApplication* self, int16_t tool) {
    if (tool == self->paintTool) return 0;
    self->paintTool = tool;
    Announce(self, kSelSafeChanged, kSelSetPaintTool, tool);
    Tarn_SendChangeModeMessage(self, nullptr, kSelSetPaintTool, tool);
    return 0;
}
namespace {

}  // namespace
intptr_t Tarn_SetEditBkGnd(TarnApplication* self, uint8_t flag) {
    const uint8_t on = flag != 0 ? 1 : 0;
    if (on == self->editBkgnd) return 0;
    bool batch = false;
    // Background editing needs a tool other than browse, so the previous one is brought back
    // first. The tool and background changes are put in one batch, under a wait cursor.
    if (on != 0 && self->editTool == kToolBrowse) {
        SetCursorByNumber(kWaitCursorNumber);
        Send<OperationMethod>(self, kSelOpenChanges);
        batch = true;
        Tarn_SetEditTool(self, self->oldEditTool);
        // If the previous tool was browse too, the switch did nothing, and the request is dropped.
        // The batch and the cursor must still be restored before returning.
        if (self->editTool == kToolBrowse) {
            Send<OperationMethod>(self, kSelCloseChanges);
            SetCursorByNumber(self->cursorId);
            return 0;
        }
    }
    self->editBkgnd = on;
    Announce(self, kSelSafeChanged, kSelSetEditBkGnd, on);
    Tarn_SendChangeModeMessage(self, nullptr, kSelSetEditBkGnd, on);
    if (batch) {
        Send<OperationMethod>(self, kSelCloseChanges);
        // The wait cursor was set without changing cursorId, so that field still holds the cursor
        // to put back.
        SetCursorByNumber(self->cursorId);
    }
    return 0;
}
intptr_t Tarn_GetEditBkGnd(TarnApplication* self) { return self->editBkgnd; }
namespace {

}  // namespace
// Makes a view the edit target and lets the tools follow it. A nonzero keepTool leaves the paint
// tool and the canvas flag as they are, but does not stop the edit tool from changing. Returns the
// canvas flag.
intptr_t Tarn_SetEditTarget(TarnApplication* self, ObjectHandle view, uint8_t keepTool) {
    if (view == self->editTarget) return self->editTargetIsCanvas;
    ObjectHandle old = self->editTarget;
    ObjectHandle model = ModelOf(view);
    // Compares the classes of the views, not of their models. Clearing an existing target doesn't
    // count as a change, so the tools stay as they were.
    const bool classChanged = old == nullptr || (view != nullptr && ClassOf(view) != ClassOf(old));
    if (view != nullptr && self->editTool != kToolBrowse && classChanged && model != nullptr && !IsCanvasModel(model)) {
        const int16_t id = GetClassId(ClassOf(model));
        if (id >= 0) {
            // The guard is up only around this call. Without it, Tarn_SetEditTool would see the
            // old target's model differ from the new tool's class and clear the selection being
            // made.
            self->editToolGuard = 1;
            Tarn_SetEditTool(self, int16_t(id + kToolFirstClass));
            self->editToolGuard = 0;
        }
    }
    // The new view is retained before it is stored, and the old one is released only at the end,
    // so both are alive while the change is announced.
    Retain(view);
    self->editTarget = view;
    Announce(self, kSelSafeChanged, kSelSetEditTarget, reinterpret_cast<intptr_t>(view));
    if (keepTool == 0 && classChanged) {
        if (IsCanvasModel(model)) {
            self->editTargetIsCanvas = 1;
            if (self->paintTool == 0) Tarn_SetPaintTool(self, 1);
        } else {
            self->editTargetIsCanvas = 0;
            Tarn_SetPaintTool(self, 0);
        }
    }
    Release(model);
    Release(old);
    return self->editTargetIsCanvas;
}
intptr_t Tarn_GetEditTarget(TarnApplication* self) {
    Retain(self->editTarget);
    return reinterpret_cast<intptr_t>(self->editTarget);
}
namespace {

// ---- User level

}  // namespace
// Levels outside browsing to scripting are ignored. Both the effective and the requested level are
// set, so the new level counts at once, and a later idle pass may lower it to the current stack's
// limit.
intptr_t Tarn_SetUserLevel(TarnApplication* self, int16_t level) {
    if (level < kUserLevelBrowsing || level > kUserLevelScripting) return 0;
    self->userLevel = level;
    if (level == self->requestedUserLevel) return 0;
    self->requestedUserLevel = level;
    // The tool has to fit the new level: browsing and typing allow only the browse tool, and
    // painting also lets an active paint tool stay.
    if (level <= kUserLevelTyping) Tarn_SetEditTool(self, kToolBrowse);
    else if (level == kUserLevelPainting && self->editTool != kToolPainting) Tarn_SetEditTool(self, kToolBrowse);
    ApplyBlindTyping(self);
    Announce(self, kSelChanged, kSelSetUserLevel, level);
    return 0;
}
intptr_t Tarn_GetUserLevel(TarnApplication* self) { return self->userLevel; }
intptr_t Tarn_GetUserModify(TarnApplication* self) { return self->userModify; }
intptr_t Tarn_GetBlindTyping(TarnApplication* self) { return self->blindTyping; }
intptr_t Tarn_GetTextArrows(TarnApplication* self) { return self->textArrows; }
intptr_t Tarn_GetPowerKeys(TarnApplication* self) { return self->powerKeys; }
intptr_t Tarn_GetLockMessages(TarnApplication* self) { return self->lockMessages; }
intptr_t Tarn_GetLockRecent(TarnApplication* self) { return self->lockRecent; }
intptr_t Tarn_GetDragSpeed(TarnApplication* self) { return self->dragSpeed; }
intptr_t Tarn_GetOpenWithNewWindow(TarnApplication* self) { return self->openWithNewWindow; }
intptr_t Tarn_IsHCCompatibility(TarnApplication* self, uint32_t bits) {
    return (self->hcCompatibility & bits) != 0 ? 1 : 0;
}
intptr_t Tarn_SetHCCompatibility(TarnApplication* self, uint32_t bits) {
    SetHCCompatibilityBits(self, bits);
    return 0;
}
namespace {

// ---- Home stack

}  // namespace
// The home stack is also a library stack, so the two are changed together. The application takes
// its own reference, and the caller keeps the one it passed in.
intptr_t Tarn_SetHomeStack(TarnApplication* self, ObjectHandle stack) {
    if (stack == self->homeStack) return 0;
    if (self->homeStack != nullptr) {
        RemoveLibraryStack(self->homeStack);
        Release(self->homeStack);
    }
    self->homeStack = stack;
    if (stack != nullptr) {
        Retain(stack);
        AddLibraryStack(stack, false);
    }
    return 0;
}
intptr_t Tarn_GetHomeStack(TarnApplication* self) {
    Retain(self->homeStack);
    return reinterpret_cast<intptr_t>(self->homeStack);
}
namespace {

}  // namespace
// Returns 1 only if the host opened the card in a window. A missing home stack, card or callback
// gives 0.
intptr_t Tarn_OpenHomeStack(TarnApplication* self, uint8_t noRepeat) {
    if (!FindHomeStack(self, noRepeat != 0)) return 0;
    ObjectHandle card = reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
        self->homeStack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), int32_t(0)));
    if (card == nullptr) return 0;
    const bool opened = g_host.openCardInWindow != nullptr &&
                        g_host.openCardInWindow(card, false, self->newDocumentStyle, kOpenModeHome);
    Release(card);
    return opened ? 1 : 0;
}
namespace {

// ---- Recent files

bool StackPath(ObjectHandle stack, unsigned char* path) {
    path[0] = 0;
    if (stack == nullptr) return false;
    Send<intptr_t(unsigned char*)>(stack, kSelGetPath, path);
    return path[0] != 0;
}

void RebuildRecentMenu() {
    if (g_host.rebuildRecentMenu != nullptr) g_host.rebuildRecentMenu();
}

}  // namespace
intptr_t Tarn_AddRecentFile(TarnApplication* self, ObjectHandle stack) {
    unsigned char path[256];
    if (!StackPath(stack, path)) return 0;
    AddRecentPath(self, path);
    return 0;
}
namespace {

}  // namespace
intptr_t Tarn_RemoveRecentFile(TarnApplication*, ObjectHandle stack) {
    unsigned char path[256];
    if (!StackPath(stack, path)) return 0;
    const int32_t line = FindVariableLine(true, kRecentFilesVariable, path);
    if (line > 0) {
        DeleteVariableLine(true, kRecentFilesVariable, line);
        RebuildRecentMenu();
    }
    return 0;
}
namespace {

// ---- Idle objects

void RecomputeIdleInterval(TarnApplication* self) {
    if (self->idleObjectCount == 0) {
        self->idleInterval = self->idleCountdown = -1;
        return;
    }
    int16_t largest = -1;
    for (int32_t i = 0; i < self->idleObjectCount; ++i) {
        const int16_t interval = self->idleObjects[i].interval;
        if (interval == 0) {
            largest = 0;
            break;
        }
        largest = std::max(largest, interval);
    }
    self->idleInterval = self->idleCountdown = largest;
}

}  // namespace
// The object is not retained, so it has to be removed before it is freed. Duplicates aren't
// checked: an object added twice is updated twice, and each removal takes out one entry. If memory
// runs out, the old list stays intact and 0 is returned.
intptr_t Tarn_AddIdleObject(TarnApplication* self, ObjectHandle object, uint32_t mask, int16_t interval) {
    auto* grown = new (std::nothrow) IdleObjectEntry[size_t(self->idleObjectCount) + 1];
    if (grown == nullptr) return 0;
    std::copy(self->idleObjects, self->idleObjects + self->idleObjectCount, grown);
    grown[self->idleObjectCount] = IdleObjectEntry{object, mask, interval};
    delete[] self->idleObjects;
    self->idleObjects = grown;
    ++self->idleObjectCount;
    // Reaches the same result as RecomputeIdleInterval without a full scan. With 10 in force,
    // adding 5 changes nothing, 20 raises it and 0 takes over. A negative interval leaves the pace
    // alone.
    if (interval >= 0 && self->idleInterval != 0 && (interval == 0 || interval > self->idleInterval))
        self->idleInterval = self->idleCountdown = interval;
    return 1;
}
namespace {

}  // namespace
intptr_t Tarn_RemoveIdleObject(TarnApplication* self, ObjectHandle object) {
    for (int32_t i = 0; i < self->idleObjectCount; ++i) {
        if (self->idleObjects[i].object != object) continue;
        // The later entries move down one place, which std::copy permits because the target starts
        // before the source. The array keeps its size until the next addition replaces it.
        std::copy(self->idleObjects + i + 1, self->idleObjects + self->idleObjectCount, self->idleObjects + i);
        --self->idleObjectCount;
        RecomputeIdleInterval(self);
        return 1;
    }
    return 0;
}
intptr_t Tarn_IsIdleDue(TarnApplication* self) {
    return self->idleCountdown == 0 || self->idleCountdown == -1 ? 1 : 0;
}
namespace {

}  // namespace
// The observer is not retained, so its owner must pass null here before freeing it.
intptr_t Tarn_SetChangeObserver(TarnApplication* self, ObjectHandle observer) {
    self->changeObserver = observer;
    return 0;
}
namespace {

// ---- Resets and text attributes

}  // namespace
// Repeats the painting values of Tarn_Init, so a changed default has to be changed in both places.
// The text color is left alone, and nothing is announced.
intptr_t Tarn_ResetPainting(TarnApplication* self) {
    self->brush = 8;
    self->lineSize = 1;
    self->multiSpace = 1;
    self->polySides = 4;
    self->pattern = 12;
    self->text.font = 1;
    self->text.size = 12;
    self->text.style = 0;
    self->text.height = 16;
    self->text.align = 0;
    self->multiple = self->centered = self->filled = self->grid = 0;
    return 0;
}
namespace {

}  // namespace
intptr_t Tarn_ResetPrinting(TarnApplication* self) {
    self->printMargins = PortRect{0, 0, 0, 0};
    self->printTextFont = 1;
    self->printTextSize = 12;
    self->printTextStyle = 0;
    self->printTextAlign = 0;
    self->printTextHeight = 16;
    self->printOrientation = 0;
    self->printScaling = 100;
    return 0;
}
namespace {

}  // namespace
// Copies only the fields named in the mask; the others in the structure are not read and may be
// unset. The mask is also the announced value, so receivers know which attributes were set.
intptr_t Tarn_SetTextAttributes(TarnApplication* self, uint32_t mask, TextAttributes* attributes) {
    if ((mask & kTextAttrFont) != 0) self->text.font = attributes->font;
    if ((mask & kTextAttrStyle) != 0) self->text.style = attributes->style;
    if ((mask & kTextAttrSize) != 0) self->text.size = attributes->size;
    if ((mask & kTextAttrColor) != 0) self->text.color = attributes->color;
    if ((mask & kTextAttrAlign) != 0) self->text.align = attributes->align;
    if ((mask & kTextAttrHeight) != 0) self->text.height = attributes->height;
    Announce(self, kSelChanged, kSelSetTextAttributes, intptr_t(mask));
    return 0;
}
// Ignores the requested mask, copies the whole structure and returns the set of attributes the
// application supports.
intptr_t Tarn_GetTextAttributes(TarnApplication* self, uint32_t, TextAttributes* attributes) {
    *attributes = self->text;
    return kAppTextAttributes;
}
namespace {

// Stores the class record that the SendSuper calls in the methods above start from, so it has to
// run before any instance gets a message.
intptr_t Tarn_InitClass(ClassRecord* classRecord) {
    TarnApplicationClass = classRecord;
    InternApplicationPropertyWords();
    return 0;
}

// Quit of the generic application, then the library stacks go and the
// recent files are written.
}  // namespace
intptr_t Tarn_Quit(TarnApplication* self) {
    SendSuper<OperationMethod>(TarnApplicationClass, self, kSelQuit);
    RemoveAllLibraryStacks();
    // The library list has just been emptied as a whole, so the home stack needs only its release
    // here, not RemoveLibraryStack.
    if (self->homeStack != nullptr) {
        Release(self->homeStack);
        self->homeStack = nullptr;
    }
    // A quit before startup has finished leaves the stored list as it was, since the list in
    // memory may not have been read yet.
    if (StartupComplete()) WriteRecentFiles(self);
    return 0;
}
namespace {

}  // namespace
intptr_t Tarn_Run(TarnApplication* self) {
    SendSuper<OperationMethod>(TarnApplicationClass, self, kSelRun);
    RunTarnApplication(self);
    return 0;
}
namespace {

// Tarn_Idle and Tarn_InitClass never send on to the superclass; the other methods bound here do,
// so its part still runs.
const MethodBinding kTarnOverrides[] = {
    Bind<&Tarn_Init>(kSelInit),
    Bind<&Tarn_Free>(kSelFree),
    Bind<&Tarn_Idle>(kSelIdle),
    Bind<&Tarn_Changed>(kSelChanged),
    Bind<&Tarn_SafeChanged>(kSelSafeChanged),
    Bind<&Tarn_MarkReferences>(kSelMarkReferences),
    Bind<&Tarn_InitClass>(kSelInitClass),
    Bind<&Tarn_Run>(kSelRun),
    Bind<&Tarn_Quit>(kSelQuit),
};

}  // namespace

const ClassRegistration kTarnApplicationRegistration = {
    &TarnApplicationClass, kCommandHandlerClassDataSize, sizeof(TarnApplication),
    kTarnApplicationOperations, kTarnOverrides, &Tarn_InitClass, nullptr,
};

// ---- Shared with the other application files

void AnnounceApplicationChange(TarnApplication* self, bool safe, Selector selector, intptr_t value) {
    Announce(self, safe ? kSelSafeChanged : kSelChanged, selector, value);
}

void ApplyApplicationBlindTyping(TarnApplication* self) { ApplyBlindTyping(self); }

// Looks for the home stack once and remembers that it did. With noRepeat, a failed search is not
// tried again; without it, each call searches anew until a stack is found.
bool FindHomeStack(TarnApplication* self, bool noRepeat) {
    if (self->homeStack != nullptr) return true;
    if (noRepeat && self->homeSearched != 0) return false;
    self->homeSearched = 1;
    unsigned char folder[256];
    // The folder of the current stack is searched, or the current directory if there is none. If
    // both fail, the names are tried without a folder.
    if (!CurrentStackFolder(folder) && !_GTN_GETCURRENTDIR(folder)) folder[0] = 0;
    const int16_t mode = ProgramSettings().readOnlyHome ? kOpenReadOnly : kOpenReadWrite;
    for (const unsigned char* name : self->homeNames) {
        if (name[0] == 0) continue;
        unsigned char path[512];
        // Joining changes the path in place, so each name starts from a new copy of the folder.
        // The first stack that opens ends the search.
        CopyPString(folder, path);
        if (!_GTN_JOINPATH(path, name)) continue;
        ObjectHandle stack = OpenStackAt(path, mode);
        if (stack == nullptr) continue;
        Tarn_SetHomeStack(self, stack);
        // Tarn_SetHomeStack has taken its own reference, so the one from opening is given back.
        Release(stack);
        break;
    }
    // Names that failed to open may leave an error behind. It is cleared so that a missing home
    // stack isn't reported later as a failure of something else.
    SetUtilityError(0, nullptr);
    return self->homeStack != nullptr;
}

void AddRecentPath(TarnApplication* self, const unsigned char* path) {
    const int32_t line = FindVariableLine(true, kRecentFilesVariable, path);
    if (line == 1) return;
    if (line > 1) {
        DeleteVariableLine(true, kRecentFilesVariable, line);
    } else {
        if (self->maxRecentFiles <= 0) {
            // Only the newest path is kept.
            while (CountVariableLines(true, kRecentFilesVariable) > 0) DeleteVariableLine(true, kRecentFilesVariable, 1);
        }
        while (CountVariableLines(true, kRecentFilesVariable) > 0 &&
               CountVariableLines(true, kRecentFilesVariable) >= self->maxRecentFiles) {
            DeleteVariableLine(true, kRecentFilesVariable, CountVariableLines(true, kRecentFilesVariable));
        }
    }
    PrependVariableLine(true, kRecentFilesVariable, path);
    RebuildRecentMenu();
}

// Reads file1, file2 and so on up to the limit and stops at the first empty entry. Appending keeps
// the stored order, with file1 as the newest.
void ReadRecentFiles(TarnApplication* self) {
    for (int n = 1; n <= self->maxRecentFiles; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "file%d", n);
        char value[256] = {0};
        win::GetPrivateProfileString(kRecentSection, key, "", value, sizeof value, kSettingsFileName);
        if (value[0] == 0) break;
        unsigned char counted[256];
        CStringToPString(value, counted);
        // Paths keep their letter case: on this system it names another file.
        if (FindVariableLine(true, kRecentFilesVariable, counted) == 0)
            AppendVariableLine(true, kRecentFilesVariable, counted);
    }
    RebuildRecentMenu();
}

void WriteRecentFiles(TarnApplication* self) {
    // The limit applies here too, so a path kept in memory under a limit of 0 is not written.
    const int32_t count = std::min<int32_t>(CountVariableLines(true, kRecentFilesVariable), self->maxRecentFiles);
    for (int32_t n = 1; n <= count; ++n) {
        unsigned char counted[256];
        if (!GetVariableLine(true, kRecentFilesVariable, n, counted)) continue;
        char key[16];
        std::snprintf(key, sizeof key, "file%d", int(n));
        char value[256];
        PStringToCString(counted, value);
        win::WritePrivateProfileString(kRecentSection, key, value, kSettingsFileName);
    }
}

// Returns null while the stack class isn't registered. FindHomeStack releases the stack it gets
// from here.
ObjectHandle OpenStackAt(const unsigned char* path, int16_t mode) {
    if (StackClass == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(
        SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, uint32_t(0), mode, path));
}

void SetApplicationHost(const ApplicationHost* host) {
    // The callbacks are copied, so the caller's structure needn't outlive the call. Passing null
    // clears them all, which is why each use in these methods tests its callback first.
    g_host = host != nullptr ? *host : ApplicationHost{};
    // The card views show a failed save's error where the application does.
    SetCardViewErrorReporter(g_host.showPendingError);
    if (host == nullptr) RemoveCardViewServices();
}
const ApplicationHost& TheApplicationHost() { return g_host; }

ObjectHandle TheApplicationObject() { return g_application; }
TarnApplication* App() { return g_application; }

// Goes through a message send and not a direct call, so a subclass that overrides idle is
// respected. With no application it does nothing, as does AppResetIdleState.
void AppIdle() {
    if (g_application != nullptr) Send<OperationMethod>(g_application, kSelIdle);
}
void AppResetIdleState() {
    if (g_application != nullptr) Send<OperationMethod>(g_application, kSelResetIdleState);
}
int16_t AppUserLevel() { return SettingsUserLevel(); }
