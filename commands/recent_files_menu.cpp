// The recent-file items of the File menu, made from the global "recentfiles".
#include <algorithm>
#include <string>
#include <vector>

#include "commands/card_history.h"
#include "objects/persistent_operations.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "runtime/retained.h"
#include "script/native_variables.h"
#include "stackdb/object_store.h"
#include "ui/menu_objects.h"
#include "ui/menu_root.h"

namespace {

constexpr uint32_t kFileMenuId = 1000;
constexpr CountedText kRecentFilesVariable("recentfiles");

// The ids of the items made last time and of the separator above them.
std::vector<uint32_t>& ItemIds() {
    // Built on first use and kept between builds, so the next build knows which items to remove.
    static std::vector<uint32_t> ids;
    return ids;
}
uint32_t g_separatorId = 0;

// An id of 0 stands for no item, and an item no longer in the menu is passed over.
void DeleteItemById(ObjectHandle menu, uint32_t id) {
    if (id == 0 || MenuItemClass == nullptr) return;
    auto item = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByIdMethod>(menu, kSelGetSubObjectByID, MenuItemClass, intptr_t(0), id));
    // Delete takes over the reference it is given.
    if (item != nullptr) Send<OperationMethod>(item, kSelDelete);
}

// Returns a reference that the caller must release, or null when no item was made. The label goes
// over as a counted string, length byte first.
ObjectHandle NewItemAt(ObjectHandle menu, const std::string& label, int32_t position) {
    unsigned char counted[256];
    BytesToPString(label.data(), uint32_t(label.size()), counted);
    return reinterpret_cast<ObjectHandle>(
        Send<CreateSubObjectMethod>(menu, kSelCreateSubObject, MenuItemClass, intptr_t(0), counted, position));
}

uint32_t IdOf(ObjectHandle object) { return uint32_t(Send<intptr_t()>(object, kSelGetID)); }

}  // namespace

// May be called repeatedly, since it removes its earlier items first. False means the item class
// or the File menu is missing; an empty list still gives true, with the old items gone.
bool BuildRecentFilesMenu() {
    if (MenuItemClass == nullptr) return false;
    Retained<> file(MenuRootMenuByOSID(SystemMenuRoot(), kFileMenuId));
    if (file.get() == nullptr) return false;
    // The old items go before the menu is counted, so the insert position is worked out from the
    // menu without them.
    for (uint32_t id : ItemIds()) DeleteItemById(file.get(), id);
    ItemIds().clear();
    DeleteItemById(file.get(), g_separatorId);
    g_separatorId = 0;
    const int32_t n = std::min(CountVariableLines(true, kRecentFilesVariable), kMaxRecentFileItems);
    if (n < 1) return true;
    // Above the menu's last item, and above the separator before it when
    // there is one.
    const int32_t count = MenuItemCount(file.get());
    // Positions count from 0. With 8 items and a separator at 6, the new separator goes in at 6
    // and the files from 7, pushing the old separator and the last item down. Without that
    // separator insertion starts at 7, and in an empty menu at 0.
    int32_t position = std::max(count - 1, 0);
    if (count >= 2) {
        Retained<> beforeLast(MenuItemAt(file.get(), count - 2));
        if (beforeLast.get() != nullptr && MenuItemGetType(beforeLast.get()) == kMenuItemSeparator) position = count - 2;
    }
    static const Selector kOpenRecentFile = SelectorOf("CmdOpenRecentFile");
    Retained<> separator(NewItemAt(file.get(), "-", position++));
    if (separator.get() != nullptr) {
        MenuItemSetType(separator.get(), kMenuItemSeparator);
        g_separatorId = IdOf(separator.get());
    }
    for (int32_t i = 1; i <= n; ++i) {
        unsigned char line[256] = {0};
        GetVariableLine(true, kRecentFilesVariable, i, line);
        // The first byte of line is its length, so the text starts one byte later; the first label
        // reads like 1: name.
        const std::string label = std::to_string(i) + ": " + std::string(reinterpret_cast<const char*>(line + 1), line[0]);
        Retained<> item(NewItemAt(file.get(), label, position++));
        if (item.get() == nullptr) continue;
        MenuItemSetType(item.get(), kMenuItemCommand);
        // The command carries the line number, counted from 1, rather than the file's name.
        MenuItemSetCommand(item.get(), MenuItemCommand{uint32_t(kOpenRecentFile), uint32_t(i), 0});
        MenuItemSetLockAdjust(item.get(), true);
        // A menu key is a single character, so items from 10 on get none.
        if (i < 10) MenuItemSetMenuChar(item.get(), uint8_t('0' + i));
        ItemIds().push_back(IdOf(item.get()));
    }
    return true;
}

// Drops only the remembered ids. Items still in a menu stay there, and the next build will not
// remove them.
void ForgetRecentFilesMenu() {
    ItemIds().clear();
    g_separatorId = 0;
}
