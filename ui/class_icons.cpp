// The class icons of run-time classes, by class record.
#include "ui/class_icons.h"

#include <unordered_map>

#include "graphics/pixel_classes.h"
#include "runtime/call.h"

namespace {

// A function-local static is built on first use, so the map is ready whenever the first caller
// needs it.
std::unordered_map<ClassRecord*, ObjectHandle>& Icons() {
    static std::unordered_map<ClassRecord*, ObjectHandle> icons;
    return icons;
}

}  // namespace

bool SetClassIcon(ClassRecord* cls, ObjectHandle image) {
    if (cls == nullptr) return false;
    ObjectHandle copy = nullptr;
    if (image != nullptr) {
        copy = reinterpret_cast<ObjectHandle>(
            Send<DuplicateBufferMethod>(image, kSelPixelDuplicate, static_cast<PixelBufferObject*>(nullptr)));
        // The copy is made before the old icon is touched, so a failed copy leaves the class with
        // the icon it had.
        if (copy == nullptr) return false;
    }
    auto& icons = Icons();
    auto it = icons.find(cls);
    if (it != icons.end()) {
        Release(it->second);
        icons.erase(it);
    }
    // The map owns the copy's reference. A null image leaves no entry, which GetClassIcon answers
    // as null.
    if (copy != nullptr) icons[cls] = copy;
    return true;
}

ObjectHandle GetClassIcon(ClassRecord* cls) {
    auto it = Icons().find(cls);
    return it == Icons().end() ? nullptr : it->second;
}

void ForgetClassIcons() {
    auto& icons = Icons();
    for (auto& [cls, image] : icons) Release(image);
    icons.clear();
}
