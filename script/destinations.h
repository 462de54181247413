// Places commands write into and read from: a variable, a card part, me, the
// target, the selection, the message box, a menu or menu item, narrowed by a
// chunk list; and the commands put and get built on them.
#pragma once
#include <cstdint>
#include "runtime/korvin.h"
#include "script/script_value.h"

struct ChunkList;

enum DestinationKind : int16_t {
    kDestinationNone = 0,
    kDestinationObject = 1,
    kDestinationVariable = 2,
};

// Variable names are kept to this many characters.
inline constexpr uint32_t kMaxVariableName = 31;

struct Destination {
    int16_t kind;
    int16_t containerKind;      // ContainerKind of an object destination
    ObjectHandle object;        // retained (kind 1)
    unsigned char variableName[kMaxVariableName + 1];   // counted, lower case (kind 2)
};

// What a missing variable gives when fetched.
enum MissingVariableMode : int16_t {
    kMissingGivesEmpty = 0,
    kMissingGivesZero = 1,
    kMissingIsError = 2,
};

bool ParseDestination(Destination* destination, bool allowMenu);
void ReleaseDestination(Destination* destination);
// A destination of a command's own, released at scope exit.
class OwnedDestination {
public:
    OwnedDestination() = default;
    ~OwnedDestination() { ReleaseDestination(&destination_); }
    OwnedDestination(const OwnedDestination&) = delete;
    OwnedDestination& operator=(const OwnedDestination&) = delete;
    Destination* get() { return &destination_; }
    Destination* operator->() { return &destination_; }
    // Releases what it names; the owner then holds none.
    void reset() { ReleaseDestination(&destination_); }

private:
    Destination destination_{kDestinationNone, 0, nullptr, {0}};
};
// Each answers a script error id (0 on success).
int32_t StoreIntoDestination(Destination* destination, ChunkList* chunks, ScriptValue* value,
                             int16_t preposition, bool formatNumbers);
int32_t FetchFromDestination(Destination* destination, ChunkList* chunks, ScriptValue* value,
                             int16_t missingMode, bool release);
int32_t DeleteFromDestination(Destination* destination, ChunkList* chunks);

// A number turned into text by the numberformat; other values unchanged.
void FormatNumberValue(ScriptValue* value);

// The command bodies, called with the command word consumed.
void PutCommand();
void GetCommand();
// Installs put and get in the command table.
void InstallContainerCommands();
