// PersistentObject (KEVA), the root class of every object stored in a stack:
// its instance layout, class data, operations and their signatures. Record
// classes read two of its fields: the store record of the stack object a
// record belongs to holds the stack's named-entry table.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

struct BlockRecord;

struct PersistentObject {
    ObjectHeader header;
    uint16_t objectWord;        // used by no built-in class
    BlockRecord* storeRecord;   // the object's store record; null when not stored
    ObjectHandle scriptObject;  // the loaded script, or null
    ObjectHandle infoRecord;    // the loaded info record, or null
    ObjectHandle owner;         // the object that contains this one, or null
    uint32_t objectId;          // the object's id in its stack
};

// The store record of a persistent object, or null (also for null).
inline BlockRecord* StoreRecordOf(ObjectHandle object) {
    return object != nullptr ? static_cast<PersistentObject*>(object)->storeRecord : nullptr;
}
