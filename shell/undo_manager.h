// The one level of undo: the last action can be undone, redone, undone
// again. The manager does not know what an action changed; it keeps the
// object that performed it and the object's method that knows how to undo
// it, hands that method a data handle for what it needs, and calls it with a
// code for each step of the action's life.
//
// Besides the default record, further records can be added so that a context
// with an undo history of its own makes its record current while it is
// active; the program itself uses only the default record.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "runtime/call.h"

// Codes handed to an undo method.
inline constexpr int16_t kUndoBegin = 0;      // just remembered: store what undo needs
inline constexpr int16_t kUndoUndo = 1;
inline constexpr int16_t kUndoRedo = 2;
inline constexpr int16_t kUndoDiscard = 3;    // dropped: release what the handle refers to
inline constexpr int16_t kUndoContinue = 4;   // the same action is being extended

// The signature of an undo method after the receiver.
using UndoMethod = intptr_t(int16_t code, Handle data);

struct UndoRecord {
    UndoRecord* next;        // the next record of the list, null at the end
    ObjectHandle target;     // retained; null while nothing is pending
    Selector selector;       // the target's method that undoes the action
    uint8_t undone;          // 1: the next step redoes
    Handle data;             // owned by the record; empty while nothing is pending
    uint16_t mayContinue;    // the next RememberUndo of the same action extends it
    ObjectHandle window;     // the active window handler when remembered; not retained
};

// What the manager needs of the window handlers, installed by them: the
// active window handler (not retained) and its activation. Both may be null.
struct UndoWindowServices {
    ObjectHandle (*activeWindow)();
    void (*activate)(ObjectHandle windowHandler);
};
void SetUndoWindowServices(UndoWindowServices services);

// Makes (target, selector) the pending action; answers the method's answer
// to begin (or to continue). A null target only clears the record.
intptr_t RememberUndo(ObjectHandle target, Selector selector);
// Undoes or redoes the pending action, alternately.
void UndoRedo();
// The next RememberUndo of the same target and selector extends this action.
void MarkUndoContinuable();
void DiscardCurrentUndo();
// Drops the pending action when it was remembered in that window.
void DiscardUndoOfWindow(ObjectHandle windowHandler);
// Drops the pending action of every record whose target is the object.
void DiscardUndoOfObject(ObjectHandle object);
// Stores the active window handler in the current record.
void RememberUndoWindow();
// The current record's target, retained for the caller, or null.
ObjectHandle GetUndoTarget();
// With no current record, true only for a null object.
bool IsUndoTarget(ObjectHandle object);
// With no current record, true only for selector 0.
bool IsUndoSelector(Selector selector);
// Whether the pending action's next step is a redo (false with none pending).
bool IsUndoUndone();

// A new empty record linked in right after the default record; null when
// memory is short.
UndoRecord* AddUndoRecord();
// Null makes the default record current; answers the record made current.
UndoRecord* SetCurrentUndoRecord(UndoRecord* record);
// Any record but the default one; the default becomes current when it was.
void DeleteUndoRecord(UndoRecord* record);
// At shutdown: drops the pending action and frees the default record.
void FreeUndoRecords();
// Sends MarkReferences to every record's target and window not yet marked.
void MarkUndoReferences();
