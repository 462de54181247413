// Icons of the three data kinds (one-bit 32 × 32 icons of 128 bytes, colour
// icon records in the big-endian layout of HyperCard-era colour icons, and
// Windows icon images), made into icons the window layer draws, and the
// system's five standard icons.
#pragma once
#include <cstdint>

#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "platform/win/win_types.h"

enum IconDataKind : int16_t {
    kIconMono = 0,
    kIconColorRecord = 8,
    kIconWindowsImage = 9,
    kIconNone = -1,
};
// Stored kind 9 data in split form: the mask first (length, bytes).
inline constexpr int16_t kIconSplitFlag = 0x4000;
// Resource kinds: one-bit data, colour records, icon groups, icon images.
inline constexpr uint16_t kMonoIconResourceKind = 0;
inline constexpr uint16_t kColorIconResourceKind = 8;
inline constexpr uint16_t kIconGroupResourceKind = 9;
inline constexpr uint16_t kIconImageResourceKind = 3;

// The system icons in table order: application, asterisk, exclamation,
// hand, question (numbers 0 to 4).
struct SystemIconRow {
    uint16_t id;
    const char* name;
};
inline constexpr int kSystemIconCount = 5;
extern const SystemIconRow kSystemIcons[kSystemIconCount];

win::HICON MakeIconFromResource(uint16_t id, ModuleHandle module, int16_t kind);
Handle LoadIconData(uint16_t id, ModuleHandle module, int16_t kind);
// Kind 0: the 128 bytes inverted (the form kept: 1 white); null when absent
// or of another size.
Handle LoadMonoIconData(ModuleHandle module, uint16_t id);
// Kind 8: the record with its fields byte-swapped and its one-bit rows
// inverted; null when absent or shorter than its fields say.
Handle LoadColorIconData(ModuleHandle module, uint16_t id);
// Kind 9: the first image of the module's icon group.
Handle LoadWindowsIconImage(ModuleHandle module, uint16_t id);
// A 32 × 32 one-bit icon: AND bits the mask (made when null), XOR bits the data.
win::HICON CreateMonoIcon(Handle data, Handle mask);
// The one-bit icon of a converted colour record; null without a one-bit image.
win::HICON CreateIconFromColorIcon(Handle record);
// An icon of a Windows icon image; null for an image shorter than its header says.
win::HICON IconFromDib(Handle image);
win::HICON LoadSystemIcon(int number);
Handle GetSystemIconIds(int16_t* count);
bool GetSystemIconName(uint16_t id, unsigned char* name);
int SystemIconIndex(uint16_t id);
uint16_t SystemIconIdByName(const unsigned char* name);
// Copies the counted name and gives it the extension ".ico".
bool SetIconFileExtension(const unsigned char* name, unsigned char* destination);
void DestroyIconIfAny(win::HICON icon);
