/*
 * Creates a class during the run as a pair: the class itself under the given id and its info class
 * under the next id. Both copy their sizes and version from the superclass's pair, so neither adds
 * fields. The checks on name, ids and superclass come before either is made. The new class then
 * gets its names, is registered, and is made known to the menus, the palette and last its own
 * scripts.
 */
#include "ui/runtime_classes.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "objects/persistent_operations.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "shell/app_globals.h"
#include "ui/class_menus.h"
#include "ui/tool_bar_window.h"

namespace {

constexpr Selector kSelGetToolBoxWindow = SelectorOf("GetToolBoxWindow");

// The class names live as long as their classes: for the run.
std::deque<std::string>& Names() {
    static std::deque<std::string> names;
    return names;
}

// Callers keep the returned pointer, which stays good because adding to the end of a deque does
// not move its existing elements. The limit must not exceed 255, the most the length byte holds.
const unsigned char* KeepCounted(const unsigned char* text, size_t limit, bool lower) {
    std::string kept(1, '\0');
    const size_t n = std::min<size_t>(text[0], limit);
    for (size_t i = 0; i < n; ++i) kept.push_back(lower ? char(std::tolower(text[1 + i])) : char(text[1 + i]));
    kept[0] = char(n);
    Names().push_back(kept);
    return reinterpret_cast<const unsigned char*>(Names().back().data());
}

bool IsStoredClass(ClassRecord* cls) {
    ClassRecord* persistent = _GTN_GETCLASSPTR(kClassIdPersistentObject);
    return cls != nullptr && persistent != nullptr && _GTN_ISSUPERCLASS(cls, persistent);
}

}  // namespace

bool CreateRuntimeClass(const unsigned char* name, ClassId id, ClassRecord* superclass, bool toolFlag,
                        Handle script) {
    if (name == nullptr || name[0] == 0 || !IsStoredClass(superclass)) return false;
    // Both ids have to be free, since the info class takes id + 1.
    if (_GTN_GETCLASSPTR(id) != nullptr || _GTN_GETCLASSPTR(id + 1) != nullptr) return false;
    // Lookup uses the first 31 characters in lower case, so two names that differ only in case or
    // after that point count as the same.
    const unsigned char* lookup = KeepCounted(name, 31, true);
    if (FindClassIdByName(lookup, nullptr) >= 0) return false;
    // The Tools palette (made on first request, held by the application) is
    // told of the new class.
    ObjectHandle palette = TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kSelGetToolBoxWindow)
                               ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, kSelGetToolBoxWindow))
                               : nullptr;
    ClassRecord* superInfo = PersistentClassDataOf(superclass)->parts.infoClass;
    if (superInfo == nullptr) return false;
    ClassRecord* info =
        _GTN_NEWCLASS(id + 1, superInfo, superInfo->classDataSize, 0, superInfo->instanceSize, superInfo->version);
    if (info == nullptr) return false;
    SendClass<intptr_t()>(info, kSelInitClass);
    ClassRecord* cls =
        _GTN_NEWCLASS(id, superclass, superclass->classDataSize, 0, superclass->instanceSize, superclass->version);
    if (cls == nullptr) return false;
    PersistentClassData* data = PersistentClassDataOf(cls);
    data->className = KeepCounted(name, 255, false);
    data->displayName = data->className;
    data->messageName = nullptr;
    data->parts.infoClass = info;
    // The class script is this class's own, made on demand.
    data->classScript = nullptr;
    // Set to the class itself, so that it does not share the superclass's script.
    data->classScriptOwner = cls;
    RegisterClassName(lookup, cls);
    if (script != nullptr) SendClass<intptr_t(Handle)>(cls, kSelSetClassScript, script);
    RebuildClassMenus(cls);
    if (palette != nullptr && _GTN_UNDERSTANDS(palette, kSelToolBarNewClass))
        Send<ToolBarNewClassMethod>(palette, kSelToolBarNewClass, cls, uint8_t(toolFlag ? 1 : 0));
    // Sent last, so that a handler finds the class registered, its script set and the menus
    // rebuilt.
    SendClassMessage(cls, "newclass", kSendSystem);
    return true;
}
