// Save As and Save a Copy of the card view's stack. A copy onto the stack's
// own open file in another format is never made by overwriting: the new file
// is written beside it, the old one set aside, the new one renamed into its
// place and opened, and only then the old one deleted; a failure at any step
// before that puts the old file back and leaves the stack open as it was.
#include <cstring>

#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "objects/storage_classes.h"
#include "platform/util/errors.h"
#include "shell/card_view_operations.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

constexpr uint16_t kNewWindowStyle = 0x0FFF;

bool RealWriteCopy(ObjectHandle stack, uint32_t format, unsigned char* path, bool (*progress)(uint16_t, uintptr_t)) {
    return _GTN_SAVESTACKCOPY(stack, format, path, progress);
}
bool RealRename(const unsigned char* from, const unsigned char* to) { return _GTN_FILERENAME(from, to); }
ObjectHandle RealOpen(uint32_t format, ClassRecord* stackClass, unsigned char* path) {
    return _GTN_OPENSTACKFILE(_GTN_FINDSTACKFORMAT(format), stackClass, kOpenReadWrite, path);
}
bool RealDelete(ObjectHandle stack) { return _GTN_DELETESTACK(stack); }

const StackReplaceSteps kRealSteps = {&RealWriteCopy, &RealRename, &RealOpen, &RealDelete};
StackReplaceSteps g_steps = kRealSteps;

void CopyPath(const unsigned char* from, unsigned char* to) { std::memcpy(to, from, size_t(from[0]) + 1); }

// A file left by a failed step goes; the error that failed the step stays.
void RemoveFile(uint32_t format, const unsigned char* path) {
    if (!_GTN_FILEEXISTS(path)) return;
    const int32_t error = GetUtilityError();
    ModuleHandle module = GetUtilityErrorModule();
    unsigned char copy[256];
    CopyPath(path, copy);
    _GTN_DELETESTACKFILE(format, copy);
    SetUtilityError(error, module);
}

void Rename(const unsigned char* from, const unsigned char* to) {
    const int32_t error = GetUtilityError();
    ModuleHandle module = GetUtilityErrorModule();
    g_steps.renameFile(from, to);
    SetUtilityError(error, module);
}

ObjectHandle StackOfView(CardView* self) {
    ObjectHandle card = self->view.model;
    return card != nullptr ? static_cast<Card*>(card)->base.owner : nullptr;
}

ObjectHandle CardAt(ObjectHandle stack, int32_t position) {
    auto card = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), position));
    if (card == nullptr && position != 0)
        card = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), int32_t(0)));
    return card;
}

// The stack's card at the position, shown in the current or a new window.
void ShowCardOf(ObjectHandle stack, int32_t position, bool newWindow) {
    ObjectHandle card = CardAt(stack, position);
    if (card == nullptr) return;
    CardOpenRequest request{card, uint8_t(newWindow ? 1 : 0), 0, kNewWindowStyle, kOpenRecordHistory, 0, 0, nullptr};
    const CardViewServices& services = CardViewServicesInUse();
    ObjectHandle view = services.openCardRequest != nullptr ? services.openCardRequest(request, false)
                                                            : OpenWindowRequest(request, false);
    Release(view);
    Release(card);
}

void OpenSavedStack(const unsigned char* path, uint32_t format, bool newWindow, int32_t position) {
    unsigned char target[256];
    CopyPath(path, target);
    auto stack = reinterpret_cast<ObjectHandle>(
        SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, format, kOpenReadWrite, target));
    if (stack == nullptr) {
        ShowCardViewPendingError();
        return;
    }
    ShowCardOf(stack, position, newWindow);
    Release(stack);
}

}  // namespace

void SetStackReplaceSteps(const StackReplaceSteps* steps) {
    g_steps = kRealSteps;
    if (steps == nullptr) return;
    if (steps->writeCopy != nullptr) g_steps.writeCopy = steps->writeCopy;
    if (steps->renameFile != nullptr) g_steps.renameFile = steps->renameFile;
    if (steps->openStack != nullptr) g_steps.openStack = steps->openStack;
    if (steps->deleteStack != nullptr) g_steps.deleteStack = steps->deleteStack;
}
const StackReplaceSteps& RealStackReplaceSteps() { return kRealSteps; }

ObjectHandle ReplaceStackInFormat(ObjectHandle stack, uint32_t format, const std::function<void(ObjectHandle)>& opened) {
    if (StoreRecordOf(stack) == nullptr) return nullptr;
    unsigned char original[256] = {0}, written[256] = {0}, aside[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, original, uint8_t(0));
    // 1. The whole stack written to a new file beside the old one.
    if (!_GTN_MAKETEMPSTACKPATH(stack, written)) return nullptr;
    if (!g_steps.writeCopy(stack, format, written, CardViewServicesInUse().conversionProgress)) {
        RemoveFile(format, written);
        return nullptr;
    }
    // 2. The old file set aside under a name of its own.
    if (!_GTN_MAKETEMPSTACKPATH(stack, aside) || !g_steps.renameFile(original, aside)) {
        RemoveFile(format, written);
        return nullptr;
    }
    // 3. The new file in the old one's place.
    if (!g_steps.renameFile(written, original)) {
        Rename(aside, original);
        RemoveFile(format, written);
        return nullptr;
    }
    // 4. Opened through its format's driver.
    unsigned char openPath[256];
    CopyPath(original, openPath);
    ObjectHandle fresh = g_steps.openStack(format, ClassOf(stack), openPath);
    if (fresh == nullptr) {
        Rename(original, written);
        Rename(aside, original);
        RemoveFile(format, written);
        return nullptr;
    }
    // The old stack now names the file it still has open.
    Send<CountedTextMethod>(stack, kSelSetPath, aside);
    if (opened) opened(fresh);
    // 5. The old stack closed and its file deleted; should that fail, the
    // old file stays aside, and nothing is lost.
    Retain(stack);
    if (!g_steps.deleteStack(stack)) SetUtilityError(0, nullptr);
    return fresh;
}

void SaveStackAs(CardView* self, bool openResult) {
    ObjectHandle stack = StackOfView(self);
    if (stack == nullptr || StoreRecordOf(stack) == nullptr) return;
    const CardViewServices& services = CardViewServicesInUse();
    unsigned char path[256] = {0};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    uint32_t format = 0;
    uint16_t flags = openResult ? 1 : 0;
    if (services.saveStackDialog == nullptr || !services.saveStackDialog(path, &format, &flags) || path[0] == 0)
        return;
    const bool newWindow = (flags & 1) != 0;
    const int32_t position =
        self->view.model != nullptr ? int32_t(Send<GetNumberMethod>(self->view.model, kSelGetNumber, uint8_t(1))) : 0;
    const uint32_t own = uint32_t(Send<intptr_t()>(stack, kSelGetFileVersion));
    if (format == 0) format = own;
    Retain(stack);
    SetUtilityError(0, nullptr);
    unsigned char target[256];
    CopyPath(path, target);
    const bool copied = g_steps.writeCopy(stack, format, target, services.conversionProgress);
    if (!copied && GetUtilityError() != kErrSaveToOpenedFile) {
        ShowCardViewPendingError();
    } else if (!copied && format != own) {
        // The target is this stack's own file: it is replaced by the copy.
        SetUtilityError(0, nullptr);
        ObjectHandle fresh = ReplaceStackInFormat(stack, format, [&](ObjectHandle made) {
            ShowCardOf(made, position, false);
        });
        if (fresh == nullptr) ShowCardViewPendingError();
        Release(fresh);
    } else {
        // Saved, or the target is this stack's own file in its own format.
        SetUtilityError(0, nullptr);
        if (openResult) OpenSavedStack(path, format, newWindow, position);
    }
    Release(stack);
}
