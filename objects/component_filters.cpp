// The filter registries: entering and finding filters, the file dialog of a
// class's filters, and importing a file into a part's content.
#include "objects/component_filters.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "objects/document_services.h"
#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "script/modification_checks.h"
#include "script/script_value.h"

namespace {

// The part's SetData (value, chunk, put mode) → error number.
constexpr Selector kSelSetData = SelectorOf("SetData");
using SetDataMethod = intptr_t(const ScriptValue* value, ChunkList* chunk, uint16_t putMode);

// Every handler ever registered, once each; an entry holds its number here
// plus one. Handlers are functions of the program or of a loaded library,
// so the table only grows.
std::vector<ComponentImportHandler>& HandlerTable() {
    // The table is built on the first call, so a filter registered while the program's static
    // objects are still being set up already finds it constructed.
    static std::vector<ComponentImportHandler> table;
    return table;
}

// Looks the handler up before adding it, so registering one function under several names gives all
// those entries the same number. The third distinct handler lands at index 2 and gets number 3; 0
// stays free to mean no handler. Entries keep these numbers, so the table must not be reordered or
// shrunk.
uint32_t HandlerNumber(ComponentImportHandler handler) {
    if (handler == nullptr) return 0;
    std::vector<ComponentImportHandler>& table = HandlerTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == handler) return uint32_t(i + 1);
    table.push_back(handler);
    return uint32_t(table.size());
}

// Null comes back both for 0, an entry registered without a handler, and for a number past the
// table's end; callers test for null before calling.
ComponentImportHandler HandlerOf(uint32_t number) {
    const std::vector<ComponentImportHandler>& table = HandlerTable();
    return number == 0 || number > table.size() ? nullptr : table[number - 1];
}

// Any kind other than kExportFilters selects the import registry. Null means either no registries
// at all or one that no filter has been entered in yet.
ArrayHandle RegistryOf(const FilterRegistries* registries, uint8_t kind) {
    if (registries == nullptr) return nullptr;
    return kind != kExportFilters ? registries->importFilters : registries->exportFilters;
}

const unsigned char kEmpty[1] = {0};

// Lets callers pass null for a name: the counted-string helpers read a length byte first and get a
// zero here.
const unsigned char* OrEmpty(const unsigned char* counted) {
    return counted != nullptr ? counted : kEmpty;
}

// Without a shell there is nobody to ask: no file is chosen and nothing is
// shown. The shell's dialogs arrive through the document services.
int32_t ChooseThroughServices(ClassRecord* classRecord, const FilterRegistries* registries, uint8_t kind,
                              unsigned char* fileName, int32_t preselect) {
    const DocumentServices* services = CurrentDocumentServices();
    if (services != nullptr && services->chooseFilterFile != nullptr)
        return services->chooseFilterFile(classRecord, registries, kind, fileName, preselect);
    // The negative answer travels up as a cancelled choice, which ImportIntoPart reports as
    // success with the part unchanged.
    fileName[0] = 0;
    return -1;
}
void ShowThroughServices(const unsigned char* filterName) {
    const DocumentServices* services = CurrentDocumentServices();
    if (services == nullptr) return;
    // At most one of the two is called: the general message is used only when the shell does not
    // supply the filter's own.
    if (services->showFilterOpenedAs != nullptr) services->showFilterOpenedAs(OrEmpty(filterName));
    else if (services->showOpenedAs != nullptr) services->showOpenedAs(OrEmpty(filterName));
}

const FilterDialogs kDefaultDialogs = {&ChooseThroughServices, &ShowThroughServices};
// Never null, because SetFilterDialogs puts the default table in place of null; the calls through
// it therefore test neither the pointer nor its functions. A replacement table must fill in both
// functions and outlive its use, since only its address is kept.
const FilterDialogs* g_dialogs = &kDefaultDialogs;

// Frees what a failed handler left in the content value, keeping what the
// caller had put there, so the next filter starts from the same content.
void RestoreContent(ScriptValue* content, const ScriptValue& before) {
    if (content->kind == kValueText) {
        // The leftover value collects only handles that differ from the caller's, so freeing it
        // cannot free what is about to be put back. If the caller had text A and no additional
        // data and the handler put in text B, only B is freed and A returns. When the caller's
        // value was not text, its payload has no text handles to compare, and both handles count
        // as the handler's.
        ScriptValue leftover{};
        leftover.kind = kValueText;
        if (before.kind != kValueText || content->payload.text.handle != before.payload.text.handle)
            leftover.payload.text.handle = content->payload.text.handle;
        if (before.kind != kValueText ||
            content->payload.text.additionalData != before.payload.text.additionalData)
            leftover.payload.text.additionalData = content->payload.text.additionalData;
        FreeValue(&leftover);
    }
    *content = before;
}

// Runs one handler on a clean utility error, so a stale 169 of an earlier
// call is never taken for this handler's answer.
bool TryHandler(ComponentImportHandler handler, const unsigned char* fileName,
                ScriptValue* content) {
    // This keeps the handles, not a copy of the bytes behind them: a handler that may still fail
    // must neither free nor edit the text it was given.
    const ScriptValue before = *content;
    SetUtilityError(0, nullptr);
    if (handler(fileName, content)) return true;
    RestoreContent(content, before);
    return false;
}

}  // namespace

// Answers null when the default table was in use, so passing the answer back in later restores the
// earlier state in either case.
const FilterDialogs* SetFilterDialogs(const FilterDialogs* dialogs) {
    const FilterDialogs* before = g_dialogs == &kDefaultDialogs ? nullptr : g_dialogs;
    g_dialogs = dialogs != nullptr ? dialogs : &kDefaultDialogs;
    return before;
}

// Puts the name in place of the format's "%s". For a format "A %s B" the mark is at 2, the head is
// the 2 bytes "A ", and the tail starts at 4 with 6 - 2 - 2 = 2 bytes, " B". The format must
// contain the mark, as its position is not checked. The destination is emptied before the name is
// read, so the two must not share a buffer.
void FormatOpenedAsMessage(const unsigned char* filterName, unsigned char* destination) {
    const std::string_view format(kOpenedAsFormat);
    const size_t at = format.find("%s");
    destination[0] = 0;
    BytesToPString(format.data(), uint32_t(at), destination);
    AppendPString(OrEmpty(filterName), destination);
    unsigned char tail[256];
    BytesToPString(format.data() + at + 2, uint32_t(format.size() - at - 2), tail);
    AppendPString(tail, destination);
}

// Answers the index of the first match, or -1. The entry is overwritten by each element read on
// the way, so after a miss it holds the last one looked at; use it only when the answer is not
// negative.
int32_t FindFilterByName(ArrayHandle registry, const unsigned char* name, DataFilterEntry* entry) {
    if (registry == nullptr) return -1;
    const int32_t count = GetArrayCount(registry);
    DataFilterEntry current;
    for (int32_t i = 0; i < count; ++i) {
        if (!GetArrayElement(registry, i, &current)) continue;
        if (entry != nullptr) *entry = current;
        if (EqualPStringsByMode(current.name, OrEmpty(name), kCompareIgnoreCaseAndMarks)) return i;
    }
    return -1;
}

// Enters a filter or replaces the one of the same name, and answers the replaced handler. Null is
// ambiguous: the filter is new, the old entry had no handler, or no registry could be made.
ComponentImportHandler RegisterFilterProc(ClassRecord* classRecord, FilterRegistries* registries,
                                          uint8_t kind, const unsigned char* name,
                                          const unsigned char* tag,
                                          ComponentImportHandler handler) {
    if (registries == nullptr) return nullptr;
    DataFilterEntry entry{};
    // Shortened before the search below, which compares the stored form: two long names that agree
    // in their first kFilterNameLength bytes are one filter.
    CopyPStringMax(OrEmpty(name), entry.name, kFilterNameLength);
    CopyPStringMax(OrEmpty(tag), entry.tag, kFilterTagLength);
    entry.handler = HandlerNumber(handler);

    ArrayHandle& registry = kind != kExportFilters ? registries->importFilters
                                                   : registries->exportFilters;
    ClassRecord*& owner = kind != kExportFilters ? registries->importOwner
                                                 : registries->exportOwner;
    // The registry is made on first use, and its maker is recorded as owner for
    // FreeFilterRegistries. A class that already holds its superclass's registry adds to that same
    // array, so the superclass sees the new filter too.
    if (registry == nullptr) {
        registry = NewArray(sizeof(DataFilterEntry), kFilterRegistryCapacity, kFilterRegistryGrowth);
        if (registry == nullptr) return nullptr;
        owner = classRecord;
    }
    DataFilterEntry old;
    const int32_t index = FindFilterByName(registry, entry.name, &old);
    if (index >= 0) {
        // Replacing in place keeps the filter's position, and with it its turn when ImportData
        // tries the filters in order.
        SetArrayElement(registry, index, &entry);
        return HandlerOf(old.handler);
    }
    AppendArrayElement(registry, &entry);
    return nullptr;
}

int32_t GetFilterCount(const FilterRegistries* registries, uint8_t kind) {
    ArrayHandle registry = RegistryOf(registries, kind);
    return registry != nullptr ? GetArrayCount(registry) : 0;
}

// Answers the filter's index or -1. The tag is left untouched on a miss; otherwise its buffer
// needs kFilterTagLength bytes plus the length byte.
int32_t GetFilter(const FilterRegistries* registries, uint8_t kind, const unsigned char* name,
                  unsigned char* tag) {
    DataFilterEntry entry;
    const int32_t index = FindFilterByName(RegistryOf(registries, kind), name, &entry);
    if (index >= 0 && tag != nullptr) CopyPStringMax(entry.tag, tag, kFilterTagLength);
    return index;
}

// Null does not always mean a bad index: an entry without a handler also gives null, but its name
// and tag are filled in, whereas a bad index leaves both buffers alone.
ComponentImportHandler GetFilterInfo(const FilterRegistries* registries, uint8_t kind,
                                     int32_t index, unsigned char* name, unsigned char* tag) {
    ArrayHandle registry = RegistryOf(registries, kind);
    DataFilterEntry entry;
    if (registry == nullptr || index < 0 || index >= GetArrayCount(registry) ||
        !GetArrayElement(registry, index, &entry))
        return nullptr;
    if (tag != nullptr) CopyPStringMax(entry.tag, tag, kFilterTagLength);
    if (name != nullptr) CopyPStringMax(entry.name, name, kFilterNameLength);
    return HandlerOf(entry.handler);
}

int32_t ChooseFilterFile(ClassRecord* classRecord, const FilterRegistries* registries,
                         uint8_t kind, unsigned char* fileName, const unsigned char* filterName) {
    // A name that is not registered gives -1 like no name at all, so the dialog opens without a
    // preselected filter.
    const int32_t preselect = filterName != nullptr && filterName[0] != 0
                                  ? GetFilter(registries, kind, filterName, nullptr)
                                  : -1;
    const int32_t chosen = g_dialogs->chooseFile(classRecord, registries, kind, fileName, preselect);
    if (chosen < 0) fileName[0] = 0;
    return chosen < 0 ? -1 : chosen;
}

// Settles which handler goes first. An empty file name brings up the dialog, which also picks the
// filter; a given file name relies on filterName alone. The file name buffer is written by the
// dialog, so it must be the caller's own.
ImportHandlerChoice FindImportHandler(ClassRecord* classRecord,
                                      const FilterRegistries* registries,
                                      unsigned char* fileName, const unsigned char* filterName) {
    if (fileName[0] == 0) {
        const int32_t chosen =
            ChooseFilterFile(classRecord, registries, kImportFilters, fileName, filterName);
        // An answer that names a file but no name at all counts as cancelled:
        // no filter could read it.
        if (chosen < 0 || fileName[0] == 0) return {ImportHandlerKind::kCancelled, nullptr};
        // An index past the registry's end has no handler either, so with three filters a dialog
        // answer of 3 leads to trying them all.
        ComponentImportHandler handler =
            GetFilterInfo(registries, kImportFilters, chosen, nullptr, nullptr);
        if (handler == nullptr) return {ImportHandlerKind::kAnyFilter, nullptr};
        return {ImportHandlerKind::kHandler, handler};
    }
    if (filterName == nullptr || filterName[0] == 0) return {ImportHandlerKind::kAnyFilter, nullptr};
    const int32_t index = GetFilter(registries, kImportFilters, filterName, nullptr);
    ComponentImportHandler handler =
        index >= 0 ? GetFilterInfo(registries, kImportFilters, index, nullptr, nullptr) : nullptr;
    // Unlike a dialog choice without a handler, a filter asked for by name that cannot be found
    // ends the import instead of falling back to the others.
    if (handler == nullptr) return {ImportHandlerKind::kNoFilter, nullptr};
    return {ImportHandlerKind::kHandler, handler};
}

// Tries the chosen filter, then the rest. With filters A, B and C and B chosen, a file B does not
// recognize goes to A and then C; if A reads it, the user is told so. Each failed attempt puts the
// content back, so after kImportFailed it is what the caller passed in.
int32_t ImportData(ClassRecord* classRecord, const FilterRegistries* registries,
                   const unsigned char* fileName, unsigned char* filterName,
                   ScriptValue* content) {
    // The handlers and the dialog work on a buffer of their own: empty when
    // no name is given, so that the dialog asks for one.
    CountedString file = {0};
    if (fileName != nullptr) CopyPString(fileName, file);

    const ImportHandlerChoice choice = FindImportHandler(classRecord, registries, file, filterName);
    if (choice.kind == ImportHandlerKind::kCancelled) return kImportCancelled;
    if (choice.kind == ImportHandlerKind::kNoFilter) {
        SetUtilityError(kErrNoImportFilter, nullptr);
        return kImportFailed;
    }
    ComponentImportHandler tried = nullptr;
    if (choice.kind == ImportHandlerKind::kHandler) {
        if (TryHandler(choice.handler, file, content)) return kImported;
        // Only an unrecognized format lets the other filters try. Any other failure stops here,
        // with the handler's own error left for the caller to read.
        if (GetUtilityError() != kErrUnrecognizedImportFormat) return kImportFailed;
        tried = choice.handler;
    }

    // Every other filter in registry order.
    const int32_t count = GetFilterCount(registries, kImportFilters);
    for (int32_t i = 0; i < count; ++i) {
        unsigned char name[kFilterNameLength + 1] = {0};
        ComponentImportHandler handler = GetFilterInfo(registries, kImportFilters, i, name, nullptr);
        // Written before the skip below, so filterName ends as the name of the filter that read
        // the file, or as the registry's last name when none did. It needs room for
        // kFilterNameLength bytes plus the length byte, and stays as passed when the first choice
        // succeeds.
        if (filterName != nullptr) CopyPString(name, filterName);
        // Compares handlers, not names, so the failed function is not run again under a second
        // name.
        if (handler == nullptr || handler == tried) continue;
        if (TryHandler(handler, file, content)) {
            // Shown only when a chosen filter was passed over; without a choice there is no
            // expectation to correct.
            if (tried != nullptr) g_dialogs->showOpenedAs(name);
            return kImported;
        }
    }
    // After a chosen filter has failed, the error stays as the last handler run left it, since
    // each attempt clears it first.
    if (tried == nullptr) SetUtilityError(kErrNoImportFilter, nullptr);
    return kImportFailed;
}

bool CanImport(ObjectHandle part, const FilterRegistries* registries, const unsigned char* name) {
    if (!CanModifyData(part, false)) return false;
    if (RegistryOf(registries, kImportFilters) == nullptr) return false;
    if (name == nullptr || name[0] == 0) return GetFilterCount(registries, kImportFilters) > 0;
    return GetFilter(registries, kImportFilters, name, nullptr) >= 0;
}

// Exporting only reads the part, so unlike CanImport this takes no part and makes no modification
// check.
bool CanExport(const FilterRegistries* registries, const unsigned char* name) {
    if (RegistryOf(registries, kExportFilters) == nullptr) return false;
    if (name == nullptr || name[0] == 0) return GetFilterCount(registries, kExportFilters) > 0;
    return GetFilter(registries, kExportFilters, name, nullptr) >= 0;
}

// True means no error, not that the content changed: a cancelled dialog also answers true. On
// false the reason is in the utility error.
bool ImportIntoPart(ObjectHandle part, ClassRecord* classRecord,
                    const FilterRegistries* registries, ChunkList* chunk, uint16_t putMode,
                    const unsigned char* fileName, unsigned char* filterName) {
    ScriptValue content{};
    content.kind = kValueText;
    const int32_t answer = ImportData(classRecord, registries, fileName, filterName, &content);
    // No handler has run at this point, so the content is still empty and there is nothing to
    // free.
    if (answer == kImportCancelled) return true;
    if (answer != kImported) {
        FreeValue(&content);
        return false;
    }
    // Sent as a message so that a part class with its own SetData receives the content. The value
    // is still owned here and is freed whether or not the part accepts it.
    const intptr_t error = Send<SetDataMethod>(part, kSelSetData, &content, chunk, putMode);
    FreeValue(&content);
    if (error != 0) {
        // SetData answers its error as a number, while callers of this function look for it in the
        // utility error.
        SetUtilityError(int32_t(error), nullptr);
        return false;
    }
    return true;
}

// Import and export are judged separately, because a class may have inherited one registry and
// made the other. Clearing the fields afterwards makes a second call harmless, but other classes
// that copied a freed registry must no longer use it.
void FreeFilterRegistries(ClassRecord* classRecord, FilterRegistries* registries) {
    if (registries == nullptr) return;
    // A registry copied from the superclass is its creator's to free.
    if (registries->importFilters != nullptr && registries->importOwner == classRecord)
        FreeArray(registries->importFilters);
    if (registries->exportFilters != nullptr && registries->exportOwner == classRecord)
        FreeArray(registries->exportFilters);
    *registries = FilterRegistries{};
}
