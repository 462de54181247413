// The script properties every card part has: its colours, the boolean
// switches, "style" through the class's word tables and "shareddata", then
// those of every persistent object.
#include "objects/component_base.h"
#include "script/property_values.h"

namespace {

// A class without a style table takes no style word and names every style
// by its number.
const ValueTableEntry kNoStyles[] = {{nullptr, 0}};

int16_t Id(ComponentPropertyWord which) { return ComponentPropertyId(which); }

// Each helper answers whether the request was its own, and the || chain stops at the first that
// says yes, so one request sets at most one switch. False means that none of the five matched and
// the caller must look further. The ids for enable and enabled both send SetEnable.
bool SetSwitch(ComponentBase* self, int32_t request, ChunkList* chunk) {
    return SetBooleanProperty(self, request, chunk, Id(kCmpDontSaveData), kSelSetDontSaveData) ||
           SetBooleanProperty(self, request, chunk, Id(kCmpDontSaveInfo), kSelSetDontSaveInfo) ||
           SetBooleanProperty(self, request, chunk, Id(kCmpDontSearch), kSelSetDontSearch) ||
           SetBooleanProperty(self, request, chunk, Id(kCmpEnable), kSelSetEnable) ||
           SetBooleanProperty(self, request, chunk, Id(kCmpEnabled), kSelSetEnable);
}

// The reading twin of SetSwitch, with the same five ids in the same order; an id added to one
// chain needs its partner in the other.
bool GetSwitch(ComponentBase* self, int32_t request, ChunkList* chunk) {
    return GetBooleanProperty(self, request, chunk, Id(kCmpDontSaveData), kSelGetDontSaveData) ||
           GetBooleanProperty(self, request, chunk, Id(kCmpDontSaveInfo), kSelGetDontSaveInfo) ||
           GetBooleanProperty(self, request, chunk, Id(kCmpDontSearch), kSelGetDontSearch) ||
           GetBooleanProperty(self, request, chunk, Id(kCmpEnable), kSelGetEnable) ||
           GetBooleanProperty(self, request, chunk, Id(kCmpEnabled), kSelGetEnable);
}

// A part may answer 0 for a table it lacks; kNoStyles then stands in, so callers can pass the
// result on without a null test.
const ValueTableEntry* Table(ComponentBase* self, Selector which) {
    const auto* table = reinterpret_cast<const ValueTableEntry*>(Send<PartTableMethod>(self, which));
    return table != nullptr ? table : kNoStyles;
}

}  // namespace

intptr_t ComponentSetPropertyById(ComponentBase* self, int32_t request, ChunkList* chunk) {
    // Colours and switches take the whole request and settle it themselves; only what both decline
    // is split into id and modifier below.
    if (TrySetColorProperty(self, request, chunk) || SetSwitch(self, request, chunk)) return 0;
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    if (id == Id(kCmpStyle)) {
        RejectModifierAndChunk(modifier, chunk);
        // Words are looked up in GetStyleTable here but in GetStyleNameTable when reading, so a
        // change to the style words may concern both tables.
        SetEnumProperty(self, kSelSetStyle, modifier, Table(self, kSelGetStyleTable), false, kErrStyleExpected);
        return 0;
    }
    if (id == Id(kCmpSharedData)) {
        RejectModifierAndChunk(modifier, chunk);
        // The level is tested before EvaluateBoolean, so a part that is not a background object
        // raises the error before the script's value is evaluated.
        if (Send<LevelMethod>(self, kSelIsBkgndObject) == 0) RaiseScriptError(kErrOnlyForBackground);
        const bool shared = EvaluateBoolean();
        Send<PartSetSharedDataMethod>(self, kSelSetSharedData, uint8_t(shared ? 1 : 0), ObjectHandle(nullptr),
                                      uint8_t(0));
        return 0;
    }
    // Ids not handled above go to the superclass with request and chunk untouched; starting the
    // lookup above ComponentBaseClass keeps the call from coming back here.
    return SendSuper<PropertyByIdMethod>(ComponentBaseClass, self, kSelSetPropertyById, request, chunk);
}

// Tries the same groups in the same order as the setter and answers 0 once a property is handled.
intptr_t ComponentGetPropertyById(ComponentBase* self, int32_t request, ChunkList* chunk) {
    if (TryGetColorProperty(self, request, chunk) || GetSwitch(self, request, chunk)) return 0;
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    if (id == Id(kCmpStyle)) {
        RejectModifierAndChunk(modifier, chunk);
        GetEnumProperty(self, kSelGetStyle, modifier, Table(self, kSelGetStyleNameTable));
        return 0;
    }
    if (id == Id(kCmpSharedData)) {
        if (Send<LevelMethod>(self, kSelIsBkgndObject) == 0) RaiseScriptError(kErrOnlyForBackground);
        // The id passed is the one taken from this request, so it is bound to match and the
        // helper's answer can be ignored.
        GetBooleanProperty(self, request, chunk, id, kSelGetSharedData);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(ComponentBaseClass, self, kSelGetPropertyById, request, chunk);
}
