// The undo records and the steps of an action's life.
#include "shell/undo_manager.h"

#include <new>

namespace {

// Keeps the pending action in a linked list of records whose head, the default record, is created
// on first use. RememberUndo discards what the current record held, stores the new target and
// selector, and calls the target's method with the begin code; UndoRedo later calls that same
// method with undo and redo in turn. While an action is pending the record holds one retain on the
// target, which DiscardUndo gives back. All state is in these file-level variables, so the calls
// depend on which record is current.
UndoRecord* g_default = nullptr;   // head of the list
// Set together with g_default, so it is null only while no records exist.
UndoRecord* g_current = nullptr;
UndoWindowServices g_windows = {nullptr, nullptr};

UndoRecord* NewRecord() {
    auto* record = new (std::nothrow) UndoRecord{};
    if (record == nullptr) return nullptr;
    // The data handle exists for the record's whole life; discarding an action only shrinks it to
    // 0 bytes, so the next one reuses it.
    record->data = AllocHandle(0);
    if (record->data == nullptr) {
        delete record;
        return nullptr;
    }
    return record;
}

void FreeRecord(UndoRecord* record) {
    FreeHandle(record->data);
    delete record;
}

// False only when the default record cannot be allocated; a later call then tries again.
bool EnsureUndoRecords() {
    if (g_default == nullptr) {
        g_default = NewRecord();
        g_current = g_default;
    }
    return g_current != nullptr;
}

intptr_t CallUndo(UndoRecord* record, int16_t code) {
    return Send<UndoMethod>(record->target, record->selector, code, record->data);
}

void DiscardUndo(UndoRecord* record) {
    if (record == nullptr || record->target == nullptr) return;
    // The method runs while target and data are still in place, since it may need the data to
    // release what it refers to.
    CallUndo(record, kUndoDiscard);
    ResizeHandle(record->data, 0);
    // The record is emptied before the release. Should Release lead back here, the null target
    // check returns at once instead of releasing twice.
    ObjectHandle target = record->target;
    record->target = nullptr;
    record->window = nullptr;
    record->mayContinue = 0;
    Release(target);
}

void Mark(ObjectHandle object) {
    // A nonzero mark means the object was already visited; skipping it ends the walk where
    // references form a cycle.
    if (object != nullptr && static_cast<ObjectHeader*>(object)->mark == 0)
        Send<OperationMethod>(object, kSelMarkReferences);
}

}  // namespace

void SetUndoWindowServices(UndoWindowServices services) { g_windows = services; }

intptr_t RememberUndo(ObjectHandle target, Selector selector) {
    if (!EnsureUndoRecords()) return 0;
    UndoRecord* record = g_current;
    // Continuing leaves mayContinue set, so further calls with the same pair keep extending the
    // action until it is discarded or replaced.
    if (record->mayContinue != 0 && target != nullptr && selector == record->selector &&
        target == record->target)
        return CallUndo(record, kUndoContinue);
    DiscardUndo(record);
    if (target == nullptr) return 0;
    Retain(target);
    record->target = target;
    record->selector = selector;
    record->undone = 0;
    record->mayContinue = 0;
    // DiscardUndo cleared the window, so it is stored anew before the method hears the begin code.
    RememberUndoWindow();
    return CallUndo(record, kUndoBegin);
}

void UndoRedo() {
    if (!EnsureUndoRecords()) return;
    UndoRecord* record = g_current;
    if (record->target == nullptr) return;
    if (record->window != nullptr && g_windows.activate != nullptr) g_windows.activate(record->window);
    // The step may remember a new action (or drop this one); the record is
    // read again afterwards.
    ObjectHandle target = record->target;
    // This extra retain keeps the target alive through the step, even if the step discards the
    // record and its own retain.
    Retain(target);
    CallUndo(record, record->undone != 0 ? kUndoRedo : kUndoUndo);
    // With undone 0 the step is kUndoUndo and the flag becomes 1; the next call sends kUndoRedo
    // and returns it to 0. If the step changed the target, the flag belongs to another action and
    // stays as it is.
    if (record->target == target) record->undone = record->undone != 0 ? 0 : 1;
    Release(target);
}

void MarkUndoContinuable() {
    if (EnsureUndoRecords()) g_current->mayContinue = 1;
}

void DiscardCurrentUndo() {
    if (EnsureUndoRecords()) DiscardUndo(g_current);
}

void DiscardUndoOfWindow(ObjectHandle windowHandler) {
    if (!EnsureUndoRecords()) return;
    if (g_current->target != nullptr && g_current->window == windowHandler) DiscardUndo(g_current);
}

void DiscardUndoOfObject(ObjectHandle object) {
    if (object == nullptr) return;
    for (UndoRecord* record = g_default; record != nullptr; record = record->next)
        if (record->target == object) DiscardUndo(record);
}

void RememberUndoWindow() {
    if (!EnsureUndoRecords()) return;
    g_current->window = g_windows.activeWindow != nullptr ? g_windows.activeWindow() : nullptr;
}

ObjectHandle GetUndoTarget() {
    if (g_current == nullptr || g_current->target == nullptr) return nullptr;
    Retain(g_current->target);
    return g_current->target;
}

bool IsUndoTarget(ObjectHandle object) {
    if (g_current == nullptr) return object == nullptr;
    return g_current->target == object;
}

bool IsUndoSelector(Selector selector) {
    if (g_current == nullptr) return selector == 0;
    return g_current->selector == selector;
}

bool IsUndoUndone() { return g_current != nullptr && g_current->target != nullptr && g_current->undone != 0; }

UndoRecord* AddUndoRecord() {
    if (!EnsureUndoRecords()) return nullptr;
    UndoRecord* record = NewRecord();
    if (record == nullptr) return nullptr;
    record->next = g_default->next;
    g_default->next = record;
    return record;
}

UndoRecord* SetCurrentUndoRecord(UndoRecord* record) {
    if (!EnsureUndoRecords()) return nullptr;
    g_current = record != nullptr ? record : g_default;
    return g_current;
}

void DeleteUndoRecord(UndoRecord* record) {
    if (record == nullptr || record == g_default || g_default == nullptr) return;
    UndoRecord* before = g_default;
    while (before != nullptr && before->next != record) before = before->next;
    if (before == nullptr) return;   // not one of ours
    // The current pointer moves to the default record first, or it would point at freed memory.
    if (g_current == record) g_current = g_default;
    DiscardUndo(record);
    before->next = record->next;
    FreeRecord(record);
}

void FreeUndoRecords() {
    if (g_default == nullptr) return;
    DiscardUndo(g_current);
    // Records an extension added and never deleted go with the default one.
    UndoRecord* record = g_default->next;
    while (record != nullptr) {
        // The link is read before FreeRecord deletes the record holding it.
        UndoRecord* next = record->next;
        DiscardUndo(record);
        FreeRecord(record);
        record = next;
    }
    FreeRecord(g_default);
    g_default = nullptr;
    g_current = nullptr;
}

void MarkUndoReferences() {
    for (UndoRecord* record = g_default; record != nullptr; record = record->next) {
        Mark(record->target);
        Mark(record->window);
    }
}
