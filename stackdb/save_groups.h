// Save groups: while a group is open, records saved one by one (the cards
// the card cache lets go, the objects a script changes) are written at once,
// but their stack's header and directories, its free-space list and the
// file's synchronisation wait for the end of the group, the stack's own save
// or its close. Space that a grouped save gives up stays out of use until
// then, so a group that is interrupted leaves every record with its old
// content, and one that ends leaves each with its new content.
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"

// Groups nest; the outermost end finishes every stack's waiting saves and
// answers false when one of them failed (the stack then stays changed in
// memory, so that its next save writes it again).
void BeginSaveGroup();
bool EndSaveGroup();

// Creating cards in a row is a group of its own, opened by the first new
// card or background when no group is open. It ends at EndCreationGroup (called when the
// program is idle and by every look-up of a card or background), at the
// stack's save or close, and at the end of an enclosing group.
void NoteCardCreated();
bool EndCreationGroup();

// Scope of one group.
class SaveGroup {
public:
    SaveGroup() { BeginSaveGroup(); }
    // The end's failure leaves the stacks changed in memory: see EndSaveGroup.
    ~SaveGroup() { EndSaveGroup(); }
    SaveGroup(const SaveGroup&) = delete;
    SaveGroup& operator=(const SaveGroup&) = delete;
};

// ---- What stack format drivers use.
bool SaveGroupIsOpen();
// A record of the stack whose header is given was saved and its header's
// save left to the group; true when the group has left that many waiting
// (kSavesHeldPerStack) that the driver should finish them now.
bool HoldHeaderSave(BlockRecord* header);
// The header was saved (or its file closed): nothing of it waits any more.
void ForgetHeldSaves(BlockRecord* header);
bool HasHeldSaves(const BlockRecord* header);

// A group never holds more saves of one stack than this before the stack is
// synchronised, so that a long script cannot leave unbounded work unsaved.
// Each synchronisation costs its header save and four flushes of the file:
// cards created in a row (saved when made and again when the card cache lets
// them go) reach it every 4,096 cards.
inline constexpr uint32_t kSavesHeldPerStack = 8192;
