// Instance and class layouts of the stored-object classes that the stack
// database reads and writes directly: the class variables of every
// persistent class that name its part classes, the fields of roots and
// stacks that the database fills when it opens a file, and the entry
// switches of components. The classes themselves live with the object model;
// this header only fixes where their fields are.
#pragma once
#include <cstdint>

#include "stackdb/contracts/persistent_object.h"
#include "platform/util/handles.h"

// Class variables of PersistentObject, after Object's one word. Subclasses
// add theirs after these.
struct PersistentClassVariables {
    int32_t objectVariable;      // Object's
    uint16_t classFlags;
    ClassRecord* infoClass;      // class of the info record
    ClassRecord* scriptClass;    // class of the script
    ClassRecord* partDataClass;  // class of the per-card data record, or null
    ClassRecord* addDataClass;   // class of the additional-data record, or null
    ClassRecord* chunkClass;
};

inline PersistentClassVariables* PersistentClassOf(ClassRecord* classRecord) {
    return static_cast<PersistentClassVariables*>(ClassVariables(classRecord));
}

// RootObject (ROOT): a root's file state after the persistent fields.
struct RootObjectFields {
    PersistentObject base;
    int16_t openMode;       // 1 read-only, 3 read and write
    int16_t requestedMode;  // the mode the opener asked for
    Handle path;            // string handle of the full path, or null
};

// Stack (STAK): the fields after the root's.
struct StackObjectFields {
    RootObjectFields root;
    Handle stackLibrary;
    int16_t openCount;
    uint8_t locked;         // the file is open read-only
    uint8_t opened;
    ObjectHandle resourceMaster;
    uint8_t encryptionBusy;
    uint8_t library;        // one of the script engine's library stacks
    int16_t previousEncryptionLevel;
    uint32_t librarySaved;  // tick count of its last save as a library stack
};

// ComponentBase (CCmp): the fields after the persistent ones.
struct ComponentFields {
    PersistentObject base;
    ObjectHandle shownOnCard;   // the card a background part is shown on, retained
    ObjectHandle partData;      // loaded per-card data record, retained
    ObjectHandle addData;       // loaded additional-data record, retained
    uint8_t perCard;            // a per-card instance of a background part
    uint8_t dontSaveData;
    uint8_t dontSaveInfo;
    uint8_t dataModified;
    int16_t dataFormat;
};
