/*
 * Hands out command ids for script-made items and converts between names and Windows menu labels
 * with their mnemonics and flags. The id counter is the only state kept.
 */
#include "ui/menu_text.h"

#include "platform/ui/ui_constants.h"
#include "services/char_translation.h"
#include "ui/menu_objects.h"

namespace {
uint32_t g_nextId = kFirstScriptItemId;
}

// The last id given is 65534; the counter then rests at 65535 and further calls answer 0.
uint32_t NextMenuItemId() {
    if (g_nextId > kLastScriptItemId) return 0;
    return g_nextId++;
}

bool MenuItemIdsUsedUp() { return g_nextId > kLastScriptItemId; }

void ResetMenuItemIds(uint32_t next) { g_nextId = next; }

// Name "Save & Exit" with 'E' becomes "Save && &Exit": the match is exact, so the small e in Save
// is passed over.
std::string MenuTextWithMnemonic(const std::string& name, uint8_t menuChar) {
    std::string label;
    bool marked = menuChar == 0;
    for (char c : name) {
        if (label.size() >= 254) break;
        if (!marked && uint8_t(c) == menuChar) {
            label.push_back('&');
            marked = true;
            if (label.size() >= 254) break;
        }
        if (c == '&') {
            label.push_back('&');
            if (label.size() >= 254) break;
        }
        label.push_back(c);
    }
    if (label.size() > 254) label.resize(254);
    // Translated last, so menuChar was compared with the name's own bytes.
    TextToWindows(label.data(), label.data(), uint32_t(label.size()));
    return label;
}

// "Save && &Exit" answers 'E' and becomes "Save && Exit". An ampersand at the very end marks
// nothing.
uint8_t MenuMnemonicChar(std::string* text) {
    if (text == nullptr || text->size() < 2) return 0;
    for (size_t i = 0; i + 1 < text->size(); ++i) {
        if ((*text)[i] != '&') continue;
        if ((*text)[i + 1] == '&') {
            ++i;
            continue;
        }
        const uint8_t c = uint8_t((*text)[i + 1]);
        text->erase(i, 1);
        return c;
    }
    return 0;
}

// Either output may be null. A separator gets an empty label but keeps its grey and check flags.
void MenuItemLabelAndFlags(ObjectHandle item, std::string* label, uint32_t* flags) {
    uint32_t f = 0;
    if (MenuItemGetEnabled(item) == 0) f |= win::MF_GRAYED;
    if (MenuItemGetHilite(item) != 0) f |= win::MF_CHECKED;
    if (MenuItemGetType(item) == kMenuItemSeparator) {
        f |= win::MF_SEPARATOR;
        if (label != nullptr) label->clear();
    } else if (label != nullptr) {
        *label = MenuTextWithMnemonic(MenuItemLabel(item), MenuItemGetMenuChar(item));
    }
    if (flags != nullptr) *flags = f;
}
