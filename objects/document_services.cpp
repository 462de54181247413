// The shell's entries for the documents, and what holds without them.
#include "objects/document_services.h"

#include <cstring>

#include "platform/sys/library.h"
#include "platform/sys/profile.h"
#include "platform/util/pstring.h"
#include "script/native_variables.h"

namespace {
// Serves the documents' requests about message locking, global variable lines and stack libraries:
// an installed entry is used when present, otherwise the script engine or platform answers. Only
// the table's pointer is kept, so it must outlive its installation. Loading and freeing each pick
// their route when called, so a library record must be freed under the same arrangement that
// created it.
const DocumentServices* g_services = nullptr;
}

const DocumentServices* SetDocumentServices(const DocumentServices* services) {
    const DocumentServices* before = g_services;
    g_services = services;
    return before;
}

const DocumentServices* CurrentDocumentServices() { return g_services; }

bool MessagesAreLocked() {
    return g_services != nullptr && g_services->lockMessages != nullptr && g_services->lockMessages();
}

bool StackLibrariesAllowed() {
    return win::GetPrivateProfileInt(kInitSection, kLoadStackLibrariesKey, 0, kSettingsFileName) != 0;
}

// ---- Defaults over the script engine and the platform ----------------------

int32_t CountGlobalLines(const unsigned char* name) {
    if (g_services != nullptr && g_services->countVariableLines != nullptr)
        return g_services->countVariableLines(name);
    return CountVariableLines(true, name);
}

bool GetGlobalLine(const unsigned char* name, int32_t line, unsigned char* counted) {
    // An empty counted string is set first, so the output is readable even if the lookup writes
    // nothing.
    counted[0] = 0;
    if (g_services != nullptr && g_services->getVariableLine != nullptr)
        return g_services->getVariableLine(name, line, counted);
    return GetVariableLine(true, name, line, counted);
}

void AddGlobalLineOnce(const unsigned char* name, const unsigned char* text) {
    if (g_services != nullptr && g_services->addVariableLineOnce != nullptr) {
        g_services->addVariableLineOnce(name, text);
        return;
    }
    // The engine receives a local copy instead of the caller's const text.
    unsigned char copy[256];
    CopyPString(text, copy);
    AddVariableLineOnce(true, name, copy);
}

Handle LoadStackLibraryAt(const unsigned char* path) {
    if (g_services != nullptr && g_services->loadStackLibrary != nullptr)
        return g_services->loadStackLibrary(path);
    char name[256];
    // The loader takes a zero-terminated string; the longest counted path, 255 characters, plus
    // its terminator exactly fills the buffer.
    std::memcpy(name, path + 1, path[0]);
    name[path[0]] = 0;
    win::HINSTANCE module = win::LoadLibrary(name);
    if (win::IsLoadError(module)) return nullptr;
    Handle record = AllocHandle(16);
    // Without a record the module could not be released later, so it is unloaded before failing.
    if (record == nullptr) {
        win::FreeLibrary(module);
        return nullptr;
    }
    std::memset(HandleData(record), 0, 16);
    std::memcpy(HandleData(record), &module, sizeof(module) < 16 ? sizeof(module) : 16);
    return record;
}

void FreeStackLibraryRecord(Handle record) {
    if (record == nullptr) return;
    // The installed entry takes over the whole release, record included, hence the return.
    if (g_services != nullptr && g_services->freeStackLibrary != nullptr) {
        g_services->freeStackLibrary(record);
        return;
    }
    win::HINSTANCE module = nullptr;
    // Reads back the module from the front of the record, where LoadStackLibraryAt copied it.
    std::memcpy(&module, HandleData(record), sizeof(module) < 16 ? sizeof(module) : 16);
    if (module != nullptr) win::FreeLibrary(module);
    FreeHandle(record);
}
