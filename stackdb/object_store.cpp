// The object store: live objects bound to store records.
#include "stackdb/object_store.h"

#include <unordered_map>

namespace {

// Object handles by their 32-bit ids, and back.
std::unordered_map<ObjectHandle, uint32_t>& IdsOfObjects() {
    static std::unordered_map<ObjectHandle, uint32_t> ids;
    return ids;
}

}  // namespace

uint32_t ObjectHandleId(ObjectHandle object) {
    if (!object) return 0;
    auto& ids = IdsOfObjects();
    auto it = ids.find(object);
    if (it != ids.end()) return it->second;
    const uint32_t id = RegisterHandleId(object);
    ids[object] = id;
    return id;
}

ObjectHandle ObjectFromHandleId(uint32_t id) {
    if (!id || BlockFromId(id)) return nullptr;
    return HandleIdTarget(id);
}

void ForgetObjectHandleId(ObjectHandle object) {
    auto& ids = IdsOfObjects();
    auto it = ids.find(object);
    if (it == ids.end()) return;
    UnregisterHandleId(it->second);
    ids.erase(it);
}
