/*
 * Keeps the ordered list of library stacks and tells the rest of the engine about each change.
 * Joining and leaving both update the stack's library field, publish the list to the message path
 * and install or withdraw the list that resource lookup uses. Scripts run during the open and
 * close messages and may change the list themselves, so positions found before a message cannot be
 * relied on after it. The list's own reference keeps a stack alive until it is taken out.
 */
#include "script/library_stacks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "objects/object_messages.h"
#include "objects/stack_resources.h"
#include "stackdb/contracts/stored_object_layout.h"
#include "platform/util/ticks.h"
#include "runtime/call.h"
#include "script/message_path.h"
#include "script/object_path.h"
#include "stackdb/object_store.h"

namespace {

constexpr char kOpenLibrary[] = "openlibrary";
constexpr char kCloseLibrary[] = "closelibrary";

// Each held once by the list.
std::vector<ObjectHandle> Stacks;

StackObjectFields* Fields(ObjectHandle stack) { return static_cast<StackObjectFields*>(stack); }

bool IsStackObject(ObjectHandle object) {
    ClassRecord* stackClass = _GTN_GETCLASSPTR(kClassIdStack);
    return object != nullptr && stackClass != nullptr && _GTN_ISCLASS(object, stackClass);
}

// The message path sees the list as it stands after every change.
void PublishToPath() {
    // These references keep the path objects alive while only raw pointers to them are passed; the
    // message path takes its own references before this returns.
    std::vector<MessageRef> entries;
    entries.reserve(Stacks.size());
    for (ObjectHandle stack : Stacks) entries.push_back(PathRefOf(stack));
    std::vector<MessageObject*> objects;
    objects.reserve(entries.size());
    for (const MessageRef& entry : entries) objects.push_back(entry.get());
    SetLibraryStacks(objects);
}

int ListCount() { return int(Stacks.size()); }
ObjectHandle ListGet(int index) { return GetLibraryStack(index); }
const LibraryStackList kResourceList{&ListCount, &ListGet};

bool SaveStack(ObjectHandle stack) {
    return Send<intptr_t(uint16_t, uint16_t)>(stack, kSelSaveObject, uint16_t(0), uint16_t(0)) != 0;
}

// Erasing an entry does not release it, so the list's reference is given up last, after the final
// write to the stack's field. If a handler has already taken the stack out, nothing more is done
// here.
void TakeOut(size_t index, bool tell) {
    ObjectHandle stack = Stacks[index];
    if (tell) SendObjectOnlyMessage(stack, kCloseLibrary, kMessagePathSystem);
    // The message's handler may have changed the list.
    auto at = std::find(Stacks.begin(), Stacks.end(), stack);
    if (at == Stacks.end()) return;
    Fields(stack)->library = 0;
    Stacks.erase(at);
    PublishToPath();
    if (Stacks.empty()) SetLibraryStackList(nullptr);
    Release(stack);
}

}  // namespace

void AddLibraryStack(ObjectHandle stack, bool atFront) {
    if (!IsStackObject(stack)) return;
    // A second add neither moves the stack nor sends it another message.
    if (std::find(Stacks.begin(), Stacks.end(), stack) != Stacks.end()) return;
    Retain(stack);
    if (atFront)
        Stacks.insert(Stacks.begin(), stack);
    else
        Stacks.push_back(stack);
    Fields(stack)->library = 1;
    PublishToPath();
    SetLibraryStackList(&kResourceList);
    // Sent last, so the handler finds its stack already on the path and in the list.
    SendObjectOnlyMessage(stack, kOpenLibrary, kMessagePathSystem);
}

void RemoveLibraryStack(ObjectHandle stack) {
    for (size_t i = Stacks.size(); i > 0; --i) {
        if (Stacks[i - 1] != stack) continue;
        TakeOut(i - 1, true);
        return;
    }
}

// With 3 stacks at the start, at most 3 * 2 + 1 = 7 removals are tried, so stacks that handlers
// keep adding can still be listed afterwards.
void RemoveAllLibraryStacks() {
    // A closelibrary handler that adds a stack back must not keep this going.
    for (size_t guard = Stacks.size() * 2 + 1; !Stacks.empty() && guard > 0; --guard) TakeOut(0, true);
}

void DropLibraryStacks() {
    while (!Stacks.empty()) TakeOut(0, false);
}

int32_t CountLibraryStacks() { return int32_t(Stacks.size()); }

ObjectHandle GetLibraryStack(int32_t n) {
    if (n < 0 || size_t(n) >= Stacks.size()) return nullptr;
    Retain(Stacks[size_t(n)]);
    return Stacks[size_t(n)];
}

ObjectHandle SaveLibraryStacks() {
    // Works on a retained copy, so a change to the list during a save cannot disturb the loop.
    // After the first failure the remaining stacks are not saved.
    std::vector<ObjectHandle> stacks = Stacks;
    for (ObjectHandle stack : stacks) Retain(stack);
    ObjectHandle failed = nullptr;
    for (auto it = stacks.rbegin(); it != stacks.rend(); ++it) {
        if (failed == nullptr && !SaveStack(*it)) {
            failed = *it;
            // A reference for the caller, separate from the copy's, which is released below.
            Retain(failed);
        }
    }
    for (ObjectHandle stack : stacks) Release(stack);
    return failed;
}

bool SaveOldestLibraryStack() {
    if (Stacks.empty()) return true;
    ObjectHandle oldest = nullptr;
    for (ObjectHandle stack : Stacks)
        if (oldest == nullptr || Fields(stack)->librarySaved <= Fields(oldest)->librarySaved) oldest = stack;
    // Stamped before the save, so a stack that fails also goes to the back of the queue and the
    // next call tries another. With stamps 5, 3, 3 the third stack is chosen.
    Fields(oldest)->librarySaved = GetTicks();
    Retain(oldest);
    bool saved = SaveStack(oldest);
    Release(oldest);
    return saved;
}

void MarkLibraryStacks() {
    for (ObjectHandle stack : Stacks)
        if (static_cast<ObjectHeader*>(stack)->mark == 0) Send<intptr_t()>(stack, kSelMarkReferences);
}
