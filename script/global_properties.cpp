/*
 * Routes reads and writes of application-wide properties and implements the engine's own settings
 * among them. A request goes as a message to the application object when the installed source
 * supplies one, otherwise to the handlers found under its property id. Setters evaluate the new
 * value from the script, getters leave theirs in ResultRegister, and both answer 0 or an error id.
 * RegisterEngineGlobalProperties enters the engine's handlers by their words.
 */
#include "script/global_properties.h"

#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/number_format.h"
#include "script/registries.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/vocabulary.h"

namespace {

ApplicationObjectSource TheSource = nullptr;

// The engine's settings take no modifier and no chunk.
void PlainRequest(int32_t request, ChunkList* chunks) { RejectModifierAndChunk(ModifierIdOf(request), chunks); }

int32_t SetNumberFormatProperty(ObjectHandle, int32_t request, ChunkList* chunks) {
    // Comes before the evaluation, so a modifier or chunk is rejected before the value expression
    // can have any effect.
    PlainRequest(request, chunks);
    char picture[256];
    // Asks for at most 255 characters, which leaves one byte of the 256 for the ending zero.
    EvaluateCString(picture, sizeof picture - 1);
    NumberFormat format{};
    // Parsing fills a local format, so an illegal picture leaves the current number format as it
    // was.
    if (!ParseNumberFormat(picture, &format.integerDigits, &format.fractionDigits, &format.zeroFill))
        return kErrIllegalNumberFormat;
    SetScriptNumberFormat(format);
    return 0;
}

int32_t GetNumberFormatProperty(ObjectHandle, int32_t request, ChunkList* chunks) {
    PlainRequest(request, chunks);
    const NumberFormat format = GetScriptNumberFormat();
    unsigned char picture[256];
    BuildNumberFormat(picture, format.integerDigits, format.fractionDigits, format.zeroFill);
    SetValueText(&ResultRegister, picture, true);
    return 0;
}

int32_t SetItemDelimiterProperty(ObjectHandle, int32_t request, ChunkList* chunks) {
    PlainRequest(request, chunks);
    SetItemDelimiter(EvaluateFirstChar());
    return 0;
}

int32_t GetItemDelimiterProperty(ObjectHandle, int32_t request, ChunkList* chunks) {
    PlainRequest(request, chunks);
    const unsigned char delimiter = GetItemDelimiter();
    // A zero delimiter reads back as empty, not as a text of one zero character.
    if (delimiter == 0) SetValueEmpty(&ResultRegister, true);
    else SetValueChar(&ResultRegister, delimiter, true);
    return 0;
}

// A boolean setting kept by the engine: its setter and getter.
struct BooleanSetting {
    void (*set)(bool);
    bool (*get)();
};

// Taking the setting as a template argument gives each one its own plain function, whose address
// fits a PropertyHandler. The argument must have static storage, as the constants below do.
template <const BooleanSetting& Setting>
int32_t SetBooleanSetting(ObjectHandle, int32_t request, ChunkList* chunks) {
    PlainRequest(request, chunks);
    Setting.set(EvaluateBoolean());
    return 0;
}

template <const BooleanSetting& Setting>
int32_t GetBooleanSetting(ObjectHandle, int32_t request, ChunkList* chunks) {
    PlainRequest(request, chunks);
    SetValueBoolean(&ResultRegister, Setting.get(), true);
    return 0;
}

constexpr BooleanSetting kFormatVariables{&SetFormatVariables, &GetFormatVariables};
constexpr BooleanSetting kLockErrorDialogs{&SetLockErrorDialogs, &GetLockErrorDialogs};
constexpr BooleanSetting kLockSystemMessages{&SetSystemMessagesHeld, &GetSystemMessagesHeld};

struct EngineProperty {
    const unsigned char* word;
    PropertyHandler set;
    PropertyHandler get;
};

const EngineProperty kEngineProperties[] = {
    {kWordNumberFormat, &SetNumberFormatProperty, &GetNumberFormatProperty},
    {kWordItemDelimiter, &SetItemDelimiterProperty, &GetItemDelimiterProperty},
    {kWordFormatVariables, &SetBooleanSetting<kFormatVariables>, &GetBooleanSetting<kFormatVariables>},
    {kWordLockErrorDialogs, &SetBooleanSetting<kLockErrorDialogs>, &GetBooleanSetting<kLockErrorDialogs>},
    {kWordLockSystemMessages, &SetBooleanSetting<kLockSystemMessages>, &GetBooleanSetting<kLockSystemMessages>},
};

int32_t ByTable(int32_t request, ChunkList* chunks, bool set) {
    PropertyHandler setter = nullptr;
    PropertyHandler getter = nullptr;
    if (!GetGlobalPropertyHandlers(PropertyIdOf(request), &setter, &getter)) return kErrUnknownProperty;
    PropertyHandler handler = set ? setter : getter;
    // A write to a property with only a getter answers kErrNotChangeable. A read without a getter,
    // or a write with neither handler, answers kErrUnknownProperty.
    if (handler == nullptr) return set && getter != nullptr ? kErrNotChangeable : kErrUnknownProperty;
    // The object is null because this path is taken only when there is no application object.
    return handler(nullptr, request, chunks);
}

}  // namespace

void SetApplicationObjectSource(ApplicationObjectSource source) { TheSource = source; }

// Null, from a missing source or from the source itself, sends both entry points below to the
// table.
ObjectHandle GetApplicationObject() { return TheSource != nullptr ? TheSource() : nullptr; }

int32_t SetApplicationPropertyById(int32_t request, ChunkList* chunks) {
    Retained<> application(GetApplicationObject());
    // The object's answer is final: an error from it is returned as it is, without trying the
    // table.
    if (application)
        return int32_t(Send<PropertyByIdMethod>(application.get(), kSelSetPropertyById, request, chunks));
    return ByTable(request, chunks, true);
}

int32_t GetApplicationPropertyById(int32_t request, ChunkList* chunks) {
    Retained<> application(GetApplicationObject());
    if (application)
        return int32_t(Send<PropertyByIdMethod>(application.get(), kSelGetPropertyById, request, chunks));
    return ByTable(request, chunks, false);
}

void RegisterEngineGlobalProperties() {
    for (const EngineProperty& p : kEngineProperties) RegisterApplicationProperty(p.word, p.set, p.get);
}
