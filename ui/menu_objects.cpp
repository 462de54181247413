// Menus and menu items: their info records, properties, items made from
// text, contents, and the choosing of an item.
#include "ui/menu_objects.h"

#include <cctype>
#include <cstring>
#include <iterator>

#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/record_reports.h"
#include "objects/storage_classes.h"
#include "platform/util/counted_text.h"
#include "platform/util/string_handles.h"
#include "resources/program_strings.h"
#include "script/chunks.h"
#include "script/object_path.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/script_constants.h"
#include "script/script_value.h"
#include "shell/command_handler.h"
#include "stackdb/keva.h"
#include "ui/menu_accelerators.h"
#include "ui/menu_text.h"
#include "ui/menu_views.h"

// These pointers stay null until the registrations at the end of the file are carried out; that is
// why several typed calls test them before sending. SendSuper also takes them, to find the class
// above the one whose method is running.
ClassRecord* MenuClass = nullptr;
ClassRecord* MenuItemClass = nullptr;
ClassRecord* MenuInfoClass = nullptr;
ClassRecord* MenuItemInfoClass = nullptr;

namespace {

constexpr int32_t kErrItemTypeExpected = 130;
// Longer text is cut to this size before SplitEntries divides it into items, which can shorten the
// last item.
constexpr uint32_t kMaxMenuText = 32767;

// The menu-item info's version that holds a text style.
constexpr uint8_t kItemInfoVersion = 1;

// ---- Counted strings ---------------------------------------------------------------

std::string FromCounted(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}
// The target needs 256 bytes: one for the length and up to 255 for text. A text of 300 bytes keeps
// its first 255, and no zero byte is added at the end.
void ToCounted(const std::string& text, unsigned char* counted) {
    const size_t n = text.size() > 255 ? 255 : text.size();
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, text.data(), n);
}
void SetResultText(const std::string& text) {
    SetValueBytes(&ResultRegister, text.data(), uint32_t(text.size()), true);
}
std::string EvaluateText() {
    // The buffer starts out zeroed, so its length byte is valid even before the evaluation has
    // written anything.
    unsigned char counted[256] = {};
    EvaluateString(counted);
    return FromCounted(counted);
}

// Folds the case of `a` alone, so `b` has to be given in lower case. A null `b` matches nothing,
// which lets callers pass the result of ItemTypeWord without testing it.
bool EqualWordNoCase(const std::string& a, const char* b) {
    if (b == nullptr || a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// ---- Announcing -------------------------------------------------------------------

void Announce(void* object, Selector selector, intptr_t value) {
    // Tells the object's listeners that something changed. The selector names the setter that did
    // it, and the meaning of the value depends on that selector.
    Send<ChangedMethod>(object, kSelChanged, selector, value);
}
// Same arguments as Announce but sent under another selector. Deleting a menu or item and changing
// an item's submenu go this way.
void SafeAnnounce(void* object, Selector selector, intptr_t value) {
    Send<ChangedMethod>(object, kSelSafeChanged, selector, value);
}

// ---- MenuInfo ----------------------------------------------------------------------

void MenuInfoDefaults(MenuInfo* self) {
    // Shared by Init and SetDefault so that a new record and a reset one agree. defaultItem counts
    // from 0 here, while scripts see it counted from 1.
    self->menuChar = 0;
    self->autoInsert = 0;
    self->defaultItem = 0;
}

intptr_t MInf_Init(MenuInfo* self) {
    SendSuper<OperationMethod>(MenuInfoClass, self, kSelInit);
    MenuInfoDefaults(self);
    return 0;
}
intptr_t MInf_SetDefault(MenuInfo* self) {
    SendSuper<SetDefaultMethod>(MenuInfoClass, self, kSelSetDefault);
    MenuInfoDefaults(self);
    return 0;
}
// Must answer the number of bytes that MInf_WriteRecord adds after the superclass's part: two
// single bytes and one 16-bit number. A new field needs a change here, in the writer and in the
// reader.
intptr_t MInf_GetRecordSize(MenuInfo* self, uint8_t portable) {
    return SendSuper<GetRecordSizeMethod>(MenuInfoClass, self, kSelGetRecordSize, portable) + kMenuInfoPartSize;
}
intptr_t MInf_WriteRecord(MenuInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    // The superclass writes its part first and answers the offset at which this part starts. The
    // order of the fields below is the stored format, and MInf_ReadRecord reads them in the same
    // order.
    const uint32_t start =
        uint32_t(SendSuper<WriteRecordMethod>(MenuInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.U8(self->menuChar);
    out.U8(self->autoInsert);
    out.I16(self->defaultItem);
    return out.Result();
}
intptr_t MInf_ReadRecord(MenuInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    // The superclass answers where its own part ended, and what it used is taken off the length.
    // With offset 100, length 40 and an answer of 130, ten bytes remain for this part.
    const uint32_t start = uint32_t(
        SendSuper<ReadRecordMethod>(MenuInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The test for start < offset comes before the subtraction, because the numbers are unsigned
    // and would wrap to a huge length.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    // Fields are stored as they are read, so after a failure the record may hold a mixture of new
    // and old values.
    if (!in.U8(&self->menuChar) || !in.U8(&self->autoInsert) || !in.I16(&self->defaultItem)) return kRecordFailed;
    return intptr_t(in.Result());
}
intptr_t MInf_Compare(MenuInfo* self, MenuInfo* other, ObjectHandle owner, ObjectHandle otherOwner,
                      uint8_t delimiter) {
    // The superclass creates the report and the lines below add to it. The other record's value is
    // passed first and this one's second, in the same order throughout.
    auto report = reinterpret_cast<Handle>(
        SendSuper<CompareMethod>(MenuInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    ReportNumberChange(report, other->menuChar, self->menuChar, "menuchar"_counted, delimiter);
    ReportBooleanChange(report, other->autoInsert, self->autoInsert, "autoinsert"_counted, delimiter);
    ReportNumberChange(report, other->defaultItem, self->defaultItem, "defaultitem"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

// A setter's common road: unchanged answers false; else stored, marked and
// announced.
template <class Record, class Field>
intptr_t StoreField(Record* self, Field Record::*field, Field value, Selector selector) {
    // Comparing first keeps a record from being marked as modified, and its listeners from being
    // called, when nothing changes. The modified mark is set before the announcement, so a
    // listener already sees the record in its final state.
    if (self->*field == value) return 0;
    self->*field = value;
    RecordSetModified(self, true);
    Announce(self, selector, intptr_t(value));
    return 1;
}

intptr_t MInf_GetAutoInsert(MenuInfo* self) { return self->autoInsert; }
intptr_t MInf_GetDefaultItemNumber(MenuInfo* self) { return self->defaultItem; }
intptr_t MInf_GetMenuChar(MenuInfo* self) { return self->menuChar; }
// Turns the argument into 0 or 1 before comparing. Without that, setting 5 over a stored 1 would
// count as a change.
intptr_t MInf_SetAutoInsert(MenuInfo* self, uint8_t v) {
    return StoreField(self, &MenuInfo::autoInsert, uint8_t(v != 0), kSelSetAutoInsert);
}
intptr_t MInf_SetDefaultItemNumber(MenuInfo* self, int16_t v) {
    return StoreField(self, &MenuInfo::defaultItem, v, kSelSetDefaultItemNumber);
}
intptr_t MInf_SetMenuChar(MenuInfo* self, uint8_t v) {
    return StoreField(self, &MenuInfo::menuChar, v, kSelSetMenuChar);
}

// Connects selectors to the functions above. Getters and setters reach the record through these
// entries, mostly by way of ToInfo from a menu object.
const MethodBinding kMenuInfoOperations[] = {
    Bind<&MInf_GetAutoInsert>(kSelGetAutoInsert),
    Bind<&MInf_GetDefaultItemNumber>(kSelGetDefaultItemNumber),
    Bind<&MInf_GetMenuChar>(kSelGetMenuChar),
    Bind<&MInf_SetAutoInsert>(kSelSetAutoInsert),
    Bind<&MInf_SetDefaultItemNumber>(kSelSetDefaultItemNumber),
    Bind<&MInf_SetMenuChar>(kSelSetMenuChar),
};
// Selectors that the superclass answers as well. The functions bound here pass the call on with
// SendSuper and then deal with the menu's own fields.
const MethodBinding kMenuInfoOverrides[] = {
    Bind<&MInf_Compare>(kSelCompare),
    Bind<&MInf_ReadRecord>(kSelReadRecord),
    Bind<&MInf_GetRecordSize>(kSelGetRecordSize),
    Bind<&MInf_Init>(kSelInit),
    Bind<&MInf_WriteRecord>(kSelWriteRecord),
    Bind<&MInf_SetDefault>(kSelSetDefault),
};

// ---- MenuItemInfo ------------------------------------------------------------------

void FreeMessage(MenuItemInfo* self) {
    // The pointer is cleared after freeing because several callers keep using the record
    // afterwards, and MessageLength and MessageOf take a null pointer as an empty message.
    FreeHandle(self->message);
    self->message = nullptr;
}

void ItemInfoDefaults(MenuItemInfo* self) {
    // Leaves the message alone, so a caller has to clear or free it separately. The command starts
    // as kNoBuiltInCommand, which is not the same as selector 0: an item with the first can still
    // send its script messages, while one with the second does nothing when chosen.
    self->key = self->modifiers = self->menuChar = self->markChar = 0;
    self->enabled = 1;
    self->checkmark = 0;
    self->lockAdjust = 0;
    self->version = kItemInfoVersion;
    self->command = MenuItemCommand{kNoBuiltInCommand, 0, 0};
    self->type = kMenuItemCommand;
    self->iconId = 0;
    self->submenuId = 0;
    self->textStyle = 0;
}

// An absent handle and an empty string both count as length 0, so the size and the write method
// treat them alike and store no message.
uint32_t MessageLength(const MenuItemInfo* self) {
    if (self->message == nullptr) return 0;
    unsigned char text[256];
    GetStringHandle(self->message, text);
    return text[0];
}

// The message pointer is set to null without freeing, as a new record owns no message yet.
// SetDefault, which works on a record already in use, has to free it.
intptr_t MIIn_Init(MenuItemInfo* self) {
    SendSuper<OperationMethod>(MenuItemInfoClass, self, kSelInit);
    self->message = nullptr;
    ItemInfoDefaults(self);
    return 0;
}
// The message is freed while the record is still there to name it; the superclass's Free comes
// last because the record can't be used afterwards.
intptr_t MIIn_Free(MenuItemInfo* self) {
    FreeMessage(self);
    return SendSuper<OperationMethod>(MenuItemInfoClass, self, kSelFree);
}
intptr_t MIIn_SetDefault(MenuItemInfo* self) {
    SendSuper<SetDefaultMethod>(MenuItemInfoClass, self, kSelSetDefault);
    FreeMessage(self);
    ItemInfoDefaults(self);
    return 0;
}
// The message is counted when it has text and otherwise takes no room at all. This must follow the
// same test as MIIn_WriteRecord, or the size and the bytes written would differ.
intptr_t MIIn_GetRecordSize(MenuItemInfo* self, uint8_t portable) {
    const intptr_t base = SendSuper<GetRecordSizeMethod>(MenuItemInfoClass, self, kSelGetRecordSize, portable);
    const uint32_t n = MessageLength(self);
    return base + kMenuItemInfoPartSize + (n != 0 ? StoredStringSize(n) : 0);
}
intptr_t MIIn_WriteRecord(MenuItemInfo* self, RecordBuffer* buffer, uint32_t offset, uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<WriteRecordMethod>(MenuItemInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    // The fixed part is 40 bytes: eight single bytes, then 22 bytes of numbers from the selector
    // to the text style, then ten zero bytes. The message follows as a counted string when there
    // is one.
    out.U8(self->key);
    out.U8(self->modifiers);
    out.U8(self->menuChar);
    out.U8(self->markChar);
    out.U8(self->enabled);
    out.U8(self->checkmark);
    out.U8(self->lockAdjust);
    // The current version is written, not the one the record was read with. A record read as
    // version 0 has had its text style set to 0 by then, so storing it under version 1 is correct.
    out.U8(kItemInfoVersion);
    out.U32(self->command.selector);
    out.U32(self->command.argument);
    out.U16(self->command.checkMode);
    out.U16(self->type);
    out.U32(self->iconId);
    out.U32(self->submenuId);
    out.U16(self->textStyle);
    out.Zeros(6 + 4);
    if (MessageLength(self) != 0) {
        unsigned char text[256];
        GetStringHandle(self->message, text);
        out.CountedString(text);
    }
    return out.Result();
}
intptr_t MIIn_ReadRecord(MenuItemInfo* self, const RecordBuffer* buffer, uint32_t offset, uint32_t length,
                         uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(MenuItemInfoClass, self, kSelReadRecord, buffer,
                                                                offset, length, portable));
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    // The style is read into a local first, because the version decides whether the two bytes mean
    // anything.
    uint16_t style = 0;
    if (!in.U8(&self->key) || !in.U8(&self->modifiers) || !in.U8(&self->menuChar) || !in.U8(&self->markChar) ||
        !in.U8(&self->enabled) || !in.U8(&self->checkmark) || !in.U8(&self->lockAdjust) || !in.U8(&self->version) ||
        !in.U32(&self->command.selector) || !in.U32(&self->command.argument) || !in.U16(&self->command.checkMode) ||
        !in.U16(&self->type) || !in.U32(&self->iconId) || !in.U32(&self->submenuId) || !in.U16(&style) ||
        !in.Skip(6 + 4))
        return kRecordFailed;
    // Records of version 0 have no text style.
    self->textStyle = self->version >= 1 ? style : 0;
    // The old message is dropped after the fixed fields have been read, so a record too short for
    // those keeps the message it had. Remaining bytes mean that a message was stored; with none
    // left, the message stays empty.
    FreeMessage(self);
    if (in.Remaining() > 0) {
        unsigned char text[256] = {};
        if (!in.CountedString(text)) return kRecordFailed;
        if (text[0] != 0) self->message = NewStringHandle(text);
    }
    return intptr_t(in.Result());
}

// These words are what scripts read and write as an item's type. They are in lower case because
// EqualWordNoCase folds the other side alone. An unknown type gives null, which ItemTypeText turns
// into the number's digits.
const char* ItemTypeWord(uint16_t type) {
    switch (type) {
    case kMenuItemCommand: return "action";
    case kMenuItemSubmenu: return "submenu";
    case kMenuItemSeparator: return "separator";
    default: return nullptr;
    }
}
std::string ItemTypeText(uint16_t type) {
    const char* word = ItemTypeWord(type);
    return word != nullptr ? word : std::to_string(type);
}

void ReportText(Handle report, const std::string& other, const std::string& own, const unsigned char* name,
                uint8_t delimiter) {
    // Equal texts add nothing to the report. Different ones are put into temporary handles, as
    // ReportTextChange takes handles, and these are freed here afterwards. If one of them can't be
    // allocated, the change goes unreported.
    if (other == own) return;
    Handle a = AllocHandle(uint32_t(other.size())), b = AllocHandle(uint32_t(own.size()));
    if (a != nullptr && b != nullptr) {
        if (!other.empty()) std::memcpy(HandleData(a), other.data(), other.size());
        if (!own.empty()) std::memcpy(HandleData(b), own.data(), own.size());
        ReportTextChange(report, a, b, name, delimiter);
    }
    FreeHandle(a);
    FreeHandle(b);
}

// Gives the message as a string, empty when there is none, so that callers can compare messages
// without looking at handles.
std::string MessageOf(const MenuItemInfo* self) {
    if (self->message == nullptr) return std::string();
    unsigned char text[256];
    GetStringHandle(self->message, text);
    return FromCounted(text);
}

intptr_t MIIn_Compare(MenuItemInfo* self, MenuItemInfo* other, ObjectHandle owner, ObjectHandle otherOwner,
                      uint8_t delimiter) {
    auto report = reinterpret_cast<Handle>(
        SendSuper<CompareMethod>(MenuItemInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    ReportNumberChange(report, other->menuChar, self->menuChar, "menuchar"_counted, delimiter);
    ReportNumberChange(report, other->markChar, self->markChar, "markchar"_counted, delimiter);
    ReportBooleanChange(report, other->enabled, self->enabled, "enabled"_counted, delimiter);
    ReportBooleanChange(report, other->checkmark, self->checkmark, "checkmark"_counted, delimiter);
    ReportBooleanChange(report, other->lockAdjust, self->lockAdjust, "lockadjust"_counted, delimiter);
    ReportNumberChange(report, int32_t(other->iconId), int32_t(self->iconId), "icon"_counted, delimiter);
    ReportNumberChange(report, int32_t(other->submenuId), int32_t(self->submenuId), "submenu"_counted, delimiter);
    ReportNumberChange(report, other->textStyle, self->textStyle, "textstyle"_counted, delimiter);
    ReportText(report, MessageOf(other), MessageOf(self), "menumessage"_counted, delimiter);
    // Types are compared as words, so a report shows "action" against "separator" and not two
    // numbers.
    ReportText(report, ItemTypeText(other->type), ItemTypeText(self->type), "menuitemtype"_counted, delimiter);
    // Key and modifiers are joined into one text, so a change of either gives a single accelerator
    // entry in the report.
    ReportText(report, FormatAcceleratorText(other->key, other->modifiers),
               FormatAcceleratorText(self->key, self->modifiers), "accelerator"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

// Either pointer may be null when the caller wants just one half. The answer is the key, so 0
// tells that there is no accelerator.
intptr_t MIIn_GetAccelerator(MenuItemInfo* self, uint8_t* key, uint8_t* modifiers) {
    if (key != nullptr) *key = self->key;
    if (modifiers != nullptr) *modifiers = self->modifiers;
    return self->key;
}
// Key and modifiers are set together, which gives one announcement instead of two and no moment
// with a half-changed accelerator.
intptr_t MIIn_SetAccelerator(MenuItemInfo* self, uint8_t key, uint8_t modifiers) {
    if (self->key == key && self->modifiers == modifiers) return 0;
    self->key = key;
    self->modifiers = modifiers;
    RecordSetModified(self, true);
    // The announced value points to an array on the stack, so a listener may read it during the
    // call but mustn't keep the pointer.
    const uint8_t pair[2] = {key, modifiers};
    Announce(self, kSelSetAccelerator, reinterpret_cast<intptr_t>(pair));
    return 1;
}
intptr_t MIIn_GetCommand(MenuItemInfo* self, MenuItemCommand* out) {
    if (out != nullptr) *out = self->command;
    return self->command.selector;
}
// Marks the record as modified but announces nothing, unlike the setters built on StoreField. A
// null command is refused as no change.
intptr_t MIIn_SetCommand(MenuItemInfo* self, const MenuItemCommand* command) {
    if (command == nullptr || std::memcmp(command, &self->command, sizeof self->command) == 0) return 0;
    self->command = *command;
    RecordSetModified(self, true);
    return 1;
}
intptr_t MIIn_GetEnabled(MenuItemInfo* self) { return self->enabled; }
intptr_t MIIn_GetHilite(MenuItemInfo* self) { return self->checkmark; }
intptr_t MIIn_GetIconID(MenuItemInfo* self) { return intptr_t(self->iconId); }
intptr_t MIIn_GetLockAdjust(MenuItemInfo* self) { return self->lockAdjust; }
intptr_t MIIn_GetMarkChar(MenuItemInfo* self) { return self->markChar; }
intptr_t MIIn_GetMenuChar(MenuItemInfo* self) { return self->menuChar; }
// The buffer has to hold 256 bytes. Its length byte is zeroed first, so it is a valid empty string
// even when no message exists; the answer is the length.
intptr_t MIIn_GetMenuItemMessage(MenuItemInfo* self, unsigned char* out) {
    if (out == nullptr) return 0;
    out[0] = 0;
    if (self->message != nullptr) GetStringHandle(self->message, out);
    return out[0];
}
intptr_t MIIn_GetMenuItemType(MenuItemInfo* self) { return self->type; }
intptr_t MIIn_GetSubMenuID(MenuItemInfo* self) { return intptr_t(self->submenuId); }
intptr_t MIIn_GetTextStyle(MenuItemInfo* self) { return self->textStyle; }
intptr_t MIIn_SetEnabled(MenuItemInfo* self, uint8_t v) {
    return StoreField(self, &MenuItemInfo::enabled, uint8_t(v != 0), kSelSetEnabled);
}
// The selectors say hilite, but the field is the check mark in front of the item.
intptr_t MIIn_SetHilite(MenuItemInfo* self, uint8_t v) {
    return StoreField(self, &MenuItemInfo::checkmark, uint8_t(v != 0), kSelSetHilite);
}
intptr_t MIIn_SetIconID(MenuItemInfo* self, uint32_t v) {
    return StoreField(self, &MenuItemInfo::iconId, v, kSelSetIconID);
}
intptr_t MIIn_SetLockAdjust(MenuItemInfo* self, uint8_t v) {
    return StoreField(self, &MenuItemInfo::lockAdjust, uint8_t(v != 0), kSelSetLockAdjust);
}
intptr_t MIIn_SetMarkChar(MenuItemInfo* self, uint8_t v) {
    return StoreField(self, &MenuItemInfo::markChar, v, kSelSetMarkChar);
}
intptr_t MIIn_SetMenuChar(MenuItemInfo* self, uint8_t v) {
    return StoreField(self, &MenuItemInfo::menuChar, v, kSelSetMenuChar);
}
// Null and empty text both remove the message. The new text is compared with the old one before
// that is freed, and an empty text leaves the pointer null instead of storing an empty string.
intptr_t MIIn_SetMenuItemMessage(MenuItemInfo* self, const unsigned char* text) {
    const std::string wanted = text != nullptr ? FromCounted(text) : std::string();
    if (wanted == MessageOf(self)) return 0;
    FreeMessage(self);
    if (!wanted.empty()) self->message = NewStringHandle(text);
    RecordSetModified(self, true);
    // The announced value is 0, so a listener that wants the text has to ask the record for it.
    Announce(self, kSelSetMenuItemMessage, 0);
    return 1;
}
intptr_t MIIn_SetMenuItemType(MenuItemInfo* self, uint16_t v) {
    return StoreField(self, &MenuItemInfo::type, v, kSelSetMenuItemType);
}
// Makes no announcement itself: Item_SetSubMenu, which calls it, announces the change from the
// item once the pointer and the id are both in place.
intptr_t MIIn_SetSubMenuID(MenuItemInfo* self, uint32_t v) {
    if (self->submenuId == v) return 0;
    self->submenuId = v;
    RecordSetModified(self, true);
    return 1;
}
intptr_t MIIn_SetTextStyle(MenuItemInfo* self, uint16_t v) {
    return StoreField(self, &MenuItemInfo::textStyle, v, kSelItemSetTextStyle);
}

// The text style is bound to selectors of its own, kSelItemGetTextStyle and kSelItemSetTextStyle.
// The other properties largely share their selectors with the menu or the item object that passes
// them on.
const MethodBinding kMenuItemInfoOperations[] = {
    Bind<&MIIn_GetAccelerator>(kSelGetAccelerator),
    Bind<&MIIn_GetCommand>(kSelGetCommand),
    Bind<&MIIn_GetEnabled>(kSelGetEnabled),
    Bind<&MIIn_GetHilite>(kSelGetHilite),
    Bind<&MIIn_GetIconID>(kSelGetIconID),
    Bind<&MIIn_GetLockAdjust>(kSelGetLockAdjust),
    Bind<&MIIn_GetMarkChar>(kSelGetMarkChar),
    Bind<&MIIn_GetMenuChar>(kSelGetMenuChar),
    Bind<&MIIn_GetMenuItemMessage>(kSelGetMenuItemMessage),
    Bind<&MIIn_GetMenuItemType>(kSelGetMenuItemType),
    Bind<&MIIn_GetSubMenuID>(kSelGetSubMenuID),
    Bind<&MIIn_GetTextStyle>(kSelItemGetTextStyle),
    Bind<&MIIn_SetAccelerator>(kSelSetAccelerator),
    Bind<&MIIn_SetCommand>(kSelSetCommand),
    Bind<&MIIn_SetEnabled>(kSelSetEnabled),
    Bind<&MIIn_SetHilite>(kSelSetHilite),
    Bind<&MIIn_SetIconID>(kSelSetIconID),
    Bind<&MIIn_SetLockAdjust>(kSelSetLockAdjust),
    Bind<&MIIn_SetMarkChar>(kSelSetMarkChar),
    Bind<&MIIn_SetMenuChar>(kSelSetMenuChar),
    Bind<&MIIn_SetMenuItemMessage>(kSelSetMenuItemMessage),
    Bind<&MIIn_SetMenuItemType>(kSelSetMenuItemType),
    Bind<&MIIn_SetSubMenuID>(kSelSetSubMenuID),
    Bind<&MIIn_SetTextStyle>(kSelItemSetTextStyle),
};
// Init, Free and SetDefault are replaced because of the message handle, which needs starting,
// freeing and clearing. The record methods carry the item's fields to and from storage.
const MethodBinding kMenuItemInfoOverrides[] = {
    Bind<&MIIn_Compare>(kSelCompare),
    Bind<&MIIn_GetRecordSize>(kSelGetRecordSize),
    Bind<&MIIn_ReadRecord>(kSelReadRecord),
    Bind<&MIIn_Free>(kSelFree),
    Bind<&MIIn_Init>(kSelInit),
    Bind<&MIIn_WriteRecord>(kSelWriteRecord),
    Bind<&MIIn_SetDefault>(kSelSetDefault),
};

// ---- Info records of menus and items -------------------------------------------------

// The object's info record, loaded (made when absent); not retained; null
// when it cannot be had.
ObjectHandle InfoOf(ObjectHandle object) {
    // A record already present is answered directly. Otherwise the object is asked to load or make
    // one, and the answer is read back from the object's own field, since the reference received
    // has been released.
    auto* self = static_cast<PersistentObject*>(object);
    if (self->infoRecord != nullptr) return self->infoRecord;
    ObjectHandle info = reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(object, kSelGetInfoObject, uint8_t(1)));
    Release(info);   // the object keeps its own reference
    return self->infoRecord;
}

// Passes a call on to the object's info record. Without a record the answer is 0 and pointer
// arguments stay untouched, so callers with output buffers fill those beforehand. An item's type
// is then 0, which matches none of the three known types.
template <class M = intptr_t(), class... A>
intptr_t ToInfo(ObjectHandle object, Selector selector, A... args) {
    ObjectHandle info = InfoOf(object);
    return info != nullptr ? Send<M>(info, selector, args...) : 0;
}

// ---- Menu ------------------------------------------------------------------------

struct MenuWords {
    // Holds the interned ids of the menu's property names. The ids are written as an array
    // starting at the first field, so the fields must be 16-bit, adjacent and in the order of
    // kMenuWordNames.
    uint16_t autoInsert, defaultItem, enabled, menuChar;
} g_menuWords{};

// The position of a name decides which field of MenuWords gets its id. Adding a property means
// inserting it at the same place in both.
const unsigned char* const kMenuWordNames[] = {
    "autoinsert"_counted, "defaultitem"_counted, "enabled"_counted, "menuchar"_counted,
};

struct ItemWords {
    // Works like MenuWords: the names' ids land here by position. Pairs such as accel and
    // accelerator, or menumsg and menumessage, have separate ids and are treated alike by the
    // property methods.
    uint16_t accel, accelerator, checkmark, cmdchar, commandchar, icon, lockadjust, menuitemtype, submenu, enabled,
        menuchar, markchar, type, userselectable, menumessage, menumsg, textstyle;
} g_itemWords{};

const unsigned char* const kItemWordNames[] = {
    "accel"_counted,    "accelerator"_counted,    "checkmark"_counted,   "cmdchar"_counted,   "commandchar"_counted,
    "icon"_counted,     "lockadjust"_counted,     "menuitemtype"_counted, "submenu"_counted,  "enabled"_counted,
    "menuchar"_counted, "markchar"_counted,       "type"_counted,        "userselectable"_counted,
    "menumessage"_counted, "menumsg"_counted,     "textstyle"_counted,
};
// Catches a name added on one side alone. It compares the counts and can't see a different order,
// which would quietly connect names to the wrong properties.
static_assert(sizeof(ItemWords) / sizeof(uint16_t) == std::size(kItemWordNames));

// An id of 0 belongs to a name that hasn't been interned yet and matches no request. The id is
// compared as a signed 16-bit number, the form in which PropertyIdOf is tested here.
bool Is(int32_t request, uint16_t word) { return word != 0 && PropertyIdOf(request) == int16_t(word); }

// Uses the first byte of the text, and 0 for empty text, which means no menu character. The
// ampersand is refused because it is the sign that marks the menu character in a menu's text.
uint8_t EvaluateMenuChar() {
    const std::string text = EvaluateText();
    const uint8_t c = text.empty() ? 0 : uint8_t(text[0]);
    if (c == '&') RaiseScriptError(kErrCharacterExpected);
    return c;
}

// The properties that pass through ToInfo live in the info record and are stored with it. The
// record compares, marks and announces, so nothing more is needed here.
intptr_t Menu_GetAutoInsert(MenuObject* self) { return ToInfo(self, kSelGetAutoInsert); }
intptr_t Menu_SetAutoInsert(MenuObject* self, uint8_t v) { return ToInfo<intptr_t(uint8_t)>(self, kSelSetAutoInsert, v); }
intptr_t Menu_GetDefaultItemNumber(MenuObject* self) { return ToInfo(self, kSelGetDefaultItemNumber); }
intptr_t Menu_SetDefaultItemNumber(MenuObject* self, int16_t v) {
    return ToInfo<intptr_t(int16_t)>(self, kSelSetDefaultItemNumber, v);
}
intptr_t Menu_GetMenuChar(MenuObject* self) { return ToInfo(self, kSelGetMenuChar); }
intptr_t Menu_SetMenuChar(MenuObject* self, uint8_t v) { return ToInfo<intptr_t(uint8_t)>(self, kSelSetMenuChar, v); }
intptr_t Menu_GetEnabled(MenuObject* self) { return self->enabled; }
// Enabled is a field of the menu object itself and not of its info record, so changing it marks no
// record as modified. Every menu starts out enabled, as Menu_Init shows.
intptr_t Menu_SetEnabled(MenuObject* self, uint8_t v) {
    const uint8_t value = v != 0 ? 1 : 0;
    if (self->enabled == value) return 0;
    self->enabled = value;
    Announce(self, kSelSetEnabled, value);
    return 1;
}
intptr_t Menu_GetOSID(MenuObject* self) { return intptr_t(self->osId); }
// The id is held in the object and not in the info record. It is announced when it really changes,
// so setting the same id again costs the listeners nothing.
intptr_t Menu_SetOSID(MenuObject* self, uint32_t id) {
    if (self->osId == id) return 0;
    self->osId = id;
    Announce(self, kSelSetOSID, intptr_t(id));
    return 1;
}
intptr_t Menu_GetDataFormat(MenuObject*) { return 0; }

// The items of a menu, retained, in order.
std::vector<ObjectHandle> ItemsOf(ObjectHandle menu) {
    // The references make the list a snapshot: callers can delete or change items while going
    // through it without an item vanishing under them. They give the references back with
    // ReleaseAll.
    std::vector<ObjectHandle> items;
    const int32_t n = MenuItemCount(menu);
    for (int32_t i = 0; i < n; ++i)
        if (ObjectHandle item = MenuItemAt(menu, i)) items.push_back(item);
    return items;
}
// Clearing the list after the releases leaves no stale pointers for a later pass to release again.
void ReleaseAll(std::vector<ObjectHandle>& objects) {
    for (ObjectHandle o : objects) Release(o);
    objects.clear();
}

// The caller owns the reference that comes back, and null means no item was made. Names longer
// than 255 bytes are cut.
ObjectHandle NewItem(ObjectHandle menu, const std::string& name, int32_t position) {
    unsigned char counted[256];
    ToCounted(name, counted);
    auto item = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        menu, kSelCreateSubObject, MenuItemClass, intptr_t(0), counted, position));
    // The database announces the new item to the menu's views.
    return item;
}

struct Entry {
    // One item as described by text: the name without its leading mark, and what the mark said.
    std::string name;
    bool enabled;
    bool separator;
};

std::vector<Entry> SplitEntries(std::string text) {
    if (text.size() > kMaxMenuText) text.resize(kMaxMenuText);
    // One return anywhere makes returns the separator for the whole text, and commas then belong
    // to the names. "Cut,Copy" gives two items, while "Cut,Copy\rPaste" gives "Cut,Copy" and
    // "Paste".
    const char separator = text.find('\r') != std::string::npos ? '\r' : ',';
    std::vector<Entry> entries;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(separator, at);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(at, end - at);
        at = end + 1;
        if (entry.size() > 255) entry.resize(255);
        // Empty entries are dropped, so doubled or trailing separators make no nameless items.
        if (entry.empty()) continue;
        Entry e{entry, true, false};
        // The parenthesis is taken off before the dash is looked for, so the marks can be
        // combined: "(Undo" is a disabled "Undo" and "(-" a disabled separator.
        if (e.name[0] == '(') {
            e.name.erase(0, 1);
            e.enabled = false;
        }
        if (!e.name.empty() && e.name[0] == '-') {
            // The rest of a separator's text is thrown away: "---" and "-x" both become "-", the
            // same text that MenuContents gives back for a separator.
            e.name = "-";
            e.separator = true;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

void ApplyEntry(ObjectHandle item, const Entry& e) {
    MenuItemSetEnabled(item, e.enabled);
    MenuItemSetType(item, e.separator ? kMenuItemSeparator : kMenuItemCommand);
    MenuItemSetEnabled(item, e.enabled);
}

// A negative start replaces the contents of the menu, and any other start inserts new items from
// that position on. The text handle is consumed: it is freed here, and the caller mustn't use it
// again. Items put into `out` carry a reference for the caller to release.
intptr_t Menu_CreateMenuItems(MenuObject* self, Handle text, int32_t start, std::vector<ObjectHandle>* out) {
    std::string body;
    if (text != nullptr) {
        body.assign(static_cast<const char*>(HandleData(text)), GetHandleSize(text));
        FreeHandle(text);
    }
    const std::vector<Entry> entries = SplitEntries(body);
    size_t next = 0;
    int32_t position = start < 0 ? 0 : start;
    // Replacing reuses the items that exist, in order, and so keeps their other settings. For a
    // menu of A, B, C and the text "X,Y", A becomes X, B becomes Y and C is deleted. With four
    // entries, three are reused and the fourth is made at position 3.
    if (start < 0) {
        std::vector<ObjectHandle> items = ItemsOf(self);
        for (ObjectHandle item : items) {
            if (next < entries.size()) {
                const Entry& e = entries[next++];
                // Going through the item's own setter matters: it detaches the submenu of an item
                // that was one and is now becoming a command or separator.
                MenuItemSetType(item, e.separator ? kMenuItemSeparator : kMenuItemCommand);
                MenuItemSetEnabled(item, e.enabled);
                SetObjectName(item, e.name);
                if (out != nullptr) {
                    Retain(item);
                    out->push_back(item);
                }
                ++position;
            } else {
                // Delete takes over the reference it is given.
                Retain(item);
                Send<OperationMethod>(item, kSelDelete);
            }
        }
        // Drops the references of the snapshot. Reused items live on in the menu, and those handed
        // to the caller have been retained separately.
        ReleaseAll(items);
    }
    for (; next < entries.size(); ++next) {
        const Entry& e = entries[next];
        // The position advances even when an item can't be made.
        ObjectHandle item = NewItem(self, e.name, position++);
        if (item == nullptr) continue;
        ApplyEntry(item, e);
        // The reference from NewItem passes to the caller's list, or is released when no list was
        // given; the menu keeps the item either way.
        if (out != nullptr) out->push_back(item);
        else Release(item);
    }
    return out != nullptr ? intptr_t(out->size()) : 0;
}

// Gives the contents as text, one item per line, or the chunk of them that a script asked for. A
// handle that goes into the value isn't freed here; the full text is freed once a chunk has been
// taken from it. The answer is 0 or an error number.
intptr_t Menu_GetData(MenuObject* self, ScriptValue* out, ChunkList* chunks) {
    const std::string text = MenuContents(self);
    Handle h = AllocHandle(uint32_t(text.size()));
    if (h == nullptr) return 0;
    if (!text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    if (chunks == nullptr || CountChunkSpecs(chunks) == 0) {
        SetValueHandle(out, h, true);
        return 0;
    }
    Handle piece = nullptr;
    ObjectHandle record = nullptr;
    const int32_t error = ChunkGetData(nullptr, h, nullptr, chunks, &piece, &record);
    FreeHandle(h);
    if (error != 0) return error;
    SetValueHandle(out, piece, true);
    return 0;
}

std::string TextOfValue(const ScriptValue* value) {
    // The conversion to text is done on a copy, so the caller's value keeps its type. A value that
    // can't become text gives an empty string.
    ScriptValue copy{};
    CopyValue(&copy, value, false);
    std::string text;
    if (ValueToTextHandle(&copy)) {
        Handle h = GetValueHandle(&copy, false);
        if (h != nullptr) text.assign(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
    }
    DiscardValue(&copy);
    return text;
}

// The caller owns the handle, and has to pass it on or free it. Null means that memory ran out.
Handle HandleOfText(const std::string& text) {
    Handle h = AllocHandle(uint32_t(text.size()));
    if (h != nullptr && !text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}

// Puts text into, before or after the menu's contents, or into a chunk of them. Without a chunk
// the preposition becomes a start for MenuCreateItems: -1 replaces, 0 inserts in front, the item
// count appends. Another preposition is an error.
intptr_t Menu_SetData(MenuObject* self, const ScriptValue* value, ChunkList* chunks, uint16_t preposition) {
    std::string text = TextOfValue(value);
    // Items that could never get an id of their own are not made.
    if (!text.empty() && MenuItemIdsUsedUp()) return kMsgMemoryExhausted;
    int32_t start = -1;
    if (chunks == nullptr || CountChunkSpecs(chunks) == 0) {
        if (int16_t(preposition) == IntoPrepositionId()) start = -1;
        else if (int16_t(preposition) == AfterPrepositionId()) start = MenuItemCount(self);
        else if (int16_t(preposition) == BeforePrepositionId()) start = 0;
        else return kErrBadModifier;
    } else {
        const std::string before = MenuContents(self);
        ChunkText source{HandleOfText(text), nullptr};
        ChunkText destination{HandleOfText(before), nullptr};
        ChunkChangeInfo info{};
        const int32_t error = ChunkSetData(nullptr, &source, chunks, int16_t(preposition), &destination, &info);
        // ChunkSetData puts its result into the destination, so the source can go at once. The
        // destination is freed on both ways out, after its text has been copied.
        FreeHandle(source.handle);
        if (error != 0) {
            FreeHandle(destination.handle);
            return error;
        }
        text = destination.handle != nullptr ? std::string(static_cast<const char*>(HandleData(destination.handle)),
                                                           GetHandleSize(destination.handle))
                                             : std::string();
        FreeHandle(destination.handle);
        // Start is still -1 on this path, so text that didn't change would rebuild the menu for
        // nothing.
        if (text == before) return 0;
    }
    MenuCreateItems(self, text, start);
    return 0;
}

// Tells whether this menu may hang below the candidate without forming a ring: 0 when the
// candidate is this menu or lies somewhere under it. If File has a submenu Recent, asking File
// about Recent gives 0, so File can't become a submenu inside Recent. The recursion relies on the
// existing submenus being free of rings.
intptr_t Menu_TestSubMenu(MenuObject* self, ObjectHandle candidate) {
    if (candidate == nullptr) return 1;
    if (candidate == self) return 0;
    std::vector<ObjectHandle> items = ItemsOf(self);
    bool ok = true;
    for (ObjectHandle item : items) {
        // After a failure the remaining items are passed over, and the loop still ends normally so
        // that the whole snapshot is released below.
        if (!ok || MenuItemGetType(item) != kMenuItemSubmenu) continue;
        ObjectHandle sub = MenuItemGetSubMenu(item);
        if (sub != nullptr && Send<intptr_t(ObjectHandle)>(sub, kSelTestSubMenu, candidate) == 0) ok = false;
        Release(sub);
    }
    ReleaseAll(items);
    return ok ? 1 : 0;
}

intptr_t Menu_NewDefaultView(MenuObject* self, ObjectHandle parent) {
    return reinterpret_cast<intptr_t>(NewPopupMenuView(self, parent));
}

// Makes a view for this one use and releases it when the menu is closed. The answer is the view's
// own, or -1 when no view could be made.
intptr_t Menu_PopUp(MenuObject* self, const PortPoint* point, uint8_t numberMode, const PortRect* rect) {
    ObjectHandle view = NewPopupMenuView(self, nullptr);
    if (view == nullptr) return -1;
    const intptr_t answer = PopupMenuViewPopUp(view, point, numberMode != 0, rect);
    Release(view);
    return answer;
}

// Runs on the class and not on a menu, so the first argument is the class to create from; a
// subclass thus gets objects of its own kind. The new menu comes back with the reference the
// container gave.
intptr_t Menu_CreateMenu(ClassRecord* cls, ObjectHandle container, const unsigned char* name) {
    if (container == nullptr) return 0;
    return Send<CreateSubObjectMethod>(container, kSelCreateSubObject, cls, intptr_t(0), name, -1);
}

intptr_t Menu_Delete(MenuObject* self) {
    // Turning submenu items into plain commands makes them let go of their submenus, by way of
    // Item_SetMenuItemType. It has to happen while the items can still be reached through the
    // menu.
    std::vector<ObjectHandle> items = ItemsOf(self);
    for (ObjectHandle item : items)
        if (MenuItemGetType(item) == kMenuItemSubmenu) MenuItemSetType(item, kMenuItemCommand);
    ReleaseAll(items);
    // Listeners are told before the superclass deletes, while the menu can still be asked for its
    // data.
    SafeAnnounce(self, kSelDelete, -1);
    return SendSuper<OperationMethod>(MenuClass, self, kSelDelete);
}

intptr_t AppendOwnerName(PersistentObject* self, Selector super, ClassRecord* cls, uint8_t longFlag, int16_t form,
                         unsigned char* buffer) {
    (void)super;
    // The class is passed in because menus and items share this code, and the call must go to the
    // superclass of the one concerned. With the long flag the owner's long name is added, so "A"
    // owned by "B" becomes "A of B", and the owner may add its own owner in turn.
    SendSuper<GetLongNameMethod>(cls, self, kSelGetLongName, longFlag, form, buffer);
    if (longFlag == 0 || self->owner == nullptr) return 0;
    unsigned char owner[256] = {};
    Send<GetLongNameMethod>(self->owner, kSelGetLongName, longFlag, form, owner);
    if (owner[0] == 0) return 0;
    std::string text = FromCounted(buffer) + " of " + FromCounted(owner);
    // The buffer must have room for 256 bytes; a joined name longer than 255 is cut at the end,
    // which shortens the outer owners first.
    ToCounted(text, buffer);
    return 0;
}

intptr_t Menu_GetLongName(MenuObject* self, uint8_t longFlag, int16_t form, unsigned char* buffer) {
    return AppendOwnerName(&self->base, kSelGetLongName, MenuClass, longFlag, form, buffer);
}

intptr_t Menu_Compare(MenuObject* self, MenuObject* other, intptr_t level, uint8_t delimiter) {
    auto report = reinterpret_cast<Handle>(
        SendSuper<intptr_t(MenuObject*, intptr_t, uint8_t)>(MenuClass, self, kSelCompare, other, level, delimiter));
    // The number of items is compared from level 2 on; below that the report is the superclass's
    // alone.
    if (report != nullptr && other != nullptr && level >= 2)
        ReportNumberChange(report, MenuItemCount(other), MenuItemCount(self), "number of menuitems"_counted,
                           delimiter);
    return reinterpret_cast<intptr_t>(report);
}

intptr_t Menu_GetPropertyById(MenuObject* self, int32_t request, ChunkList* chunk) {
    // Each known property first refuses a modifier or chunk, then puts its value into the result
    // register. Names not handled here go to the superclass at the end.
    if (Is(request, g_menuWords.autoInsert) || Is(request, g_menuWords.enabled)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const bool v = Is(request, g_menuWords.enabled) ? self->enabled != 0 : Menu_GetAutoInsert(self) != 0;
        SetValueBoolean(&ResultRegister, v, true);
        return 0;
    }
    if (Is(request, g_menuWords.defaultItem)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        // The stored number counts from 0 and the script's from 1, so a stored 0 is reported as 1.
        // The cast restores the sign of the 16-bit field before 1 is added.
        SetValueInteger(&ResultRegister, int32_t(int16_t(Menu_GetDefaultItemNumber(self))) + 1, true);
        return 0;
    }
    if (Is(request, g_menuWords.menuChar)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const auto c = char(Menu_GetMenuChar(self));
        // A character of 0 means none and is reported as empty text, not as a zero byte.
        SetResultText(c != 0 ? std::string(1, c) : std::string());
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(MenuClass, self, kSelGetPropertyById, request, chunk);
}

// Mirrors the getter. The modifier and chunk are checked before the new value is evaluated, so a
// wrong request doesn't run the value's expression.
intptr_t Menu_SetPropertyById(MenuObject* self, int32_t request, ChunkList* chunk) {
    if (Is(request, g_menuWords.autoInsert) || Is(request, g_menuWords.enabled)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const bool v = EvaluateBoolean();
        if (Is(request, g_menuWords.enabled)) Menu_SetEnabled(self, v);
        else Menu_SetAutoInsert(self, v);
        return 0;
    }
    if (Is(request, g_menuWords.defaultItem)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        // The reverse of the getter's step: a script that sets 3 stores 2, and setting 0 stores
        // -1.
        Menu_SetDefaultItemNumber(self, int16_t(EvaluateInteger() - 1));
        return 0;
    }
    if (Is(request, g_menuWords.menuChar)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const uint8_t c = EvaluateMenuChar();
        // The info record has already announced the change, but from itself. This second
        // announcement comes from the menu, so those who listen to the menu hear of it too.
        if (Menu_SetMenuChar(self, c)) Announce(self, kSelSetMenuChar, c);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(MenuClass, self, kSelSetPropertyById, request, chunk);
}

intptr_t Menu_Init(MenuObject* self) {
    // Sets the fields the menu object holds itself; the others get their defaults when the info
    // record is made.
    SendSuper<OperationMethod>(MenuClass, self, kSelInit);
    self->osId = 0;
    self->enabled = 1;
    return 0;
}
intptr_t Menu_MarkReferences(MenuObject* self) { return SendSuper<OperationMethod>(MenuClass, self, kSelMarkReferences); }
intptr_t Menu_HasAddData(ClassRecord*) { return 0; }
intptr_t Menu_HasPartData(ClassRecord*) { return 1; }

intptr_t Menu_InitClass(ClassRecord* cls) {
    // The item class may not be registered yet when this runs, so its pointer can be null and the
    // class is then found by its id. The info class below is handled in the same way.
    ResourceClassDataOf(cls)->itemClass = MenuItemClass != nullptr ? MenuItemClass : _GTN_GETCLASSPTR(kClassIdMenuItem);
    PersistentClassData* data = PersistentClassDataOf(cls);
    data->parts.classFlags |= kSendsNewMessage | kSendsDeleteMessage;
    data->parts.infoClass = MenuInfoClass != nullptr ? MenuInfoClass : _GTN_GETCLASSPTR(kClassIdMenuInfo);
    SetPersistentClassNames(cls, "menu"_counted, nullptr, nullptr, "Menu"_counted);
    // Writes the ids into g_menuWords from its first field on. Until this has run the ids are 0,
    // and the property methods leave the names to the superclass.
    InternPropertyNames(kMenuWordNames, &g_menuWords.autoInsert, int32_t(std::size(kMenuWordNames)),
                        kObjectPropertyKind);
    return 0;
}

// Menu_CreateMenu is listed among the instance methods here, but it is sent to the class, as
// CreateMenuIn does with SendClass.
const MethodBinding kMenuOperations[] = {
    Bind<&Menu_CreateMenuItems>(kSelCreateMenuItems),
    Bind<&Menu_GetAutoInsert>(kSelGetAutoInsert),
    Bind<&Menu_GetData>(kSelMenuGetData),
    Bind<&Menu_GetDataFormat>(kSelMenuGetDataFormat),
    Bind<&Menu_GetDefaultItemNumber>(kSelGetDefaultItemNumber),
    Bind<&Menu_GetEnabled>(kSelGetEnabled),
    Bind<&Menu_GetMenuChar>(kSelGetMenuChar),
    Bind<&Menu_GetOSID>(kSelGetOSID),
    Bind<&Menu_NewDefaultView>(kSelMenuNewDefaultView),
    Bind<&Menu_PopUp>(kSelPopUp),
    Bind<&Menu_SetAutoInsert>(kSelSetAutoInsert),
    Bind<&Menu_SetData>(kSelMenuSetData),
    Bind<&Menu_SetDefaultItemNumber>(kSelSetDefaultItemNumber),
    Bind<&Menu_SetEnabled>(kSelSetEnabled),
    Bind<&Menu_SetMenuChar>(kSelSetMenuChar),
    Bind<&Menu_SetOSID>(kSelSetOSID),
    Bind<&Menu_TestSubMenu>(kSelTestSubMenu),
    Bind<&Menu_CreateMenu>(kSelCreateMenu),
};
// Methods replacing those of the superclass. Except for the two that answer a fixed yes or no and
// the class setup, they also call the superclass's version.
const MethodBinding kMenuOverrides[] = {
    Bind<&Menu_Compare>(kSelCompare),
    Bind<&Menu_Delete>(kSelDelete),
    Bind<&Menu_GetLongName>(kSelGetLongName),
    Bind<&Menu_GetPropertyById>(kSelGetPropertyById),
    Bind<&Menu_Init>(kSelInit),
    Bind<&Menu_MarkReferences>(kSelMarkReferences),
    Bind<&Menu_HasAddData>(kSelHasAddData),
    Bind<&Menu_HasPartData>(kSelHasPartData),
    Bind<&Menu_SetPropertyById>(kSelSetPropertyById),
    Bind<&Menu_InitClass>(kSelInitClass),
};

// ---- MenuItem ----------------------------------------------------------------------

struct QueryRecord {
    // Passed to the handler that is asked about a command, and again to the same handler when the
    // command is carried out.
    int32_t first;
    int32_t second;
    int32_t state;   // preset to -1; a command may report its setting here
};

ObjectHandle CommandTaker(const MenuItemCommand& command, QueryRecord* record) {
    // Looks for a handler that can carry out the command at this moment; null means there is none,
    // and the item counts as disabled. The caller has to release the handler.
    if (CommandHandlerClass == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(SendClass<FindCommandHandlerMethod>(
        CommandHandlerClass, kSelCanCommand, command.selector, command.argument, static_cast<void*>(record)));
}

intptr_t Item_GetAccelerator(MenuItemObject* self, uint8_t* key, uint8_t* modifiers) {
    // Cleared first because ToInfo leaves the buffers alone when the item has no info record.
    if (key != nullptr) *key = 0;
    if (modifiers != nullptr) *modifiers = 0;
    return ToInfo<intptr_t(uint8_t*, uint8_t*)>(self, kSelGetAccelerator, key, modifiers);
}
intptr_t Item_SetAccelerator(MenuItemObject* self, uint8_t key, uint8_t modifiers) {
    return ToInfo<intptr_t(uint8_t, uint8_t)>(self, kSelSetAccelerator, key, modifiers);
}
// The answer tells whether the text was a valid accelerator, not whether anything changed: setting
// the same one again gives 1. Invalid text leaves the old accelerator in place.
intptr_t Item_SetAcceleratorText(MenuItemObject* self, const unsigned char* text) {
    uint8_t key = 0, mods = 0;
    if (text == nullptr || !ParseAcceleratorText(FromCounted(text), &key, &mods)) return 0;
    Item_SetAccelerator(self, key, mods);
    return 1;
}
intptr_t Item_GetCommand(MenuItemObject* self, MenuItemCommand* out) {
    if (out != nullptr) *out = MenuItemCommand{kNoBuiltInCommand, 0, 0};
    return ToInfo<intptr_t(MenuItemCommand*)>(self, kSelGetCommand, out);
}
intptr_t Item_SetCommand(MenuItemObject* self, const MenuItemCommand* command) {
    // Separators and submenu items can't be given a command; the attempt is refused with 0, before
    // the record is touched.
    if (MenuItemGetType(self) != kMenuItemCommand) return 0;
    return ToInfo<intptr_t(const MenuItemCommand*)>(self, kSelSetCommand, command);
}
intptr_t Item_GetData(MenuItemObject* self, ScriptValue* out, ChunkList* chunks) {
    // A separator's text is "-" whatever its name, which matches what MenuContents shows for it.
    const std::string name = MenuItemGetType(self) == kMenuItemSeparator ? "-" : ObjectName(self);
    Handle h = HandleOfText(name);
    if (chunks == nullptr || CountChunkSpecs(chunks) == 0) {
        SetValueHandle(out, h, true);
        return 0;
    }
    Handle piece = nullptr;
    ObjectHandle record = nullptr;
    const int32_t error = ChunkGetData(nullptr, h, nullptr, chunks, &piece, &record);
    FreeHandle(h);
    if (error != 0) return error;
    SetValueHandle(out, piece, true);
    return 0;
}
// Putting text before or after an item makes new items beside it in its menu. Putting text into
// it, or changing a chunk of it, renames the item itself. Any other preposition without a chunk is
// an error.
intptr_t Item_SetData(MenuItemObject* self, const ScriptValue* value, ChunkList* chunks, uint16_t preposition) {
    const bool plain = chunks == nullptr || CountChunkSpecs(chunks) == 0;
    ObjectHandle menu = MenuOfItem(self);
    if (plain && (int16_t(preposition) == AfterPrepositionId() || int16_t(preposition) == BeforePrepositionId())) {
        if (menu == nullptr) return 0;
        const int32_t at = int32_t(Send<GetNumberMethod>(self, kSelGetNumber, uint8_t(1)));
        // For an item at position 2, before inserts at 2 and moves this item down, while after
        // inserts at 3.
        const int32_t start = int16_t(preposition) == AfterPrepositionId() ? at + 1 : at;
        const std::string text = TextOfValue(value);
        if (!text.empty() && MenuItemIdsUsedUp()) return kMsgMemoryExhausted;
        MenuCreateItems(menu, text, start);
        return 0;
    }
    if (plain && int16_t(preposition) != IntoPrepositionId()) return kErrBadModifier;
    const std::string before = MenuItemGetType(self) == kMenuItemSeparator ? "-" : ObjectName(self);
    std::string text = TextOfValue(value);
    if (!plain) {
        // The chunk is changed in the item's current text, and the result is then treated like
        // text put into the item as a whole.
        ChunkText source{HandleOfText(text), nullptr};
        ChunkText destination{HandleOfText(before), nullptr};
        ChunkChangeInfo info{};
        const int32_t error = ChunkSetData(nullptr, &source, chunks, int16_t(preposition), &destination, &info);
        FreeHandle(source.handle);
        if (error != 0) {
            FreeHandle(destination.handle);
            return error;
        }
        text = destination.handle != nullptr ? std::string(static_cast<const char*>(HandleData(destination.handle)),
                                                           GetHandleSize(destination.handle))
                                             : std::string();
        FreeHandle(destination.handle);
    }
    if (text == before) return 0;
    // A leading dash makes the item a separator named "-", as in SplitEntries. Other text makes it
    // a plain command, which also detaches a submenu. A leading parenthesis has no special meaning
    // here.
    if (!text.empty() && text[0] == '-') {
        MenuItemSetType(self, kMenuItemSeparator);
        text = "-";
    } else {
        MenuItemSetType(self, kMenuItemCommand);
    }
    SetObjectName(self, text);
    return 0;
}
intptr_t Item_GetDataFormat(MenuItemObject*) { return 0; }
intptr_t Item_GetEnabled(MenuItemObject* self) { return ToInfo(self, kSelGetEnabled); }
intptr_t Item_GetHilite(MenuItemObject* self) { return ToInfo(self, kSelGetHilite); }
intptr_t Item_GetIconID(MenuItemObject* self) { return ToInfo(self, kSelGetIconID); }
intptr_t Item_GetItemLabel(MenuItemObject* self, unsigned char* out) {
    if (out != nullptr) ToCounted(MenuItemLabel(self), out);
    return 0;
}
intptr_t Item_GetLockAdjust(MenuItemObject* self) { return ToInfo(self, kSelGetLockAdjust); }
intptr_t Item_GetMarkChar(MenuItemObject* self) { return ToInfo(self, kSelGetMarkChar); }
intptr_t Item_GetMenuChar(MenuItemObject* self) { return ToInfo(self, kSelGetMenuChar); }
intptr_t Item_GetMenuItemMessage(MenuItemObject* self, unsigned char* out) {
    if (out != nullptr) out[0] = 0;
    return ToInfo<intptr_t(unsigned char*)>(self, kSelGetMenuItemMessage, out);
}
intptr_t Item_GetMenuItemType(MenuItemObject* self) { return ToInfo(self, kSelGetMenuItemType); }
intptr_t Item_GetOSID(MenuItemObject* self) { return intptr_t(self->osId); }
intptr_t Item_GetTextStyle(MenuItemObject* self) { return ToInfo(self, kSelItemGetTextStyle); }

// A stored submenu is known by its id and is looked up on first use, in the container that owns
// this item's menu; the result is then kept in the item. The caller gets a reference of its own
// and must release it.
intptr_t Item_GetSubMenu(MenuItemObject* self) {
    if (self->submenu == nullptr) {
        const auto id = uint32_t(ToInfo(self, kSelGetSubMenuID));
        ObjectHandle menu = MenuOfItem(self);
        ObjectHandle master = menu != nullptr ? static_cast<PersistentObject*>(menu)->owner : nullptr;
        if (id != 0 && master != nullptr)
            self->submenu = reinterpret_cast<ObjectHandle>(
                Send<SubObjectByIdMethod>(master, kSelGetSubObjectByID, MenuClass, intptr_t(0), id));
    }
    Retain(self->submenu);
    return reinterpret_cast<intptr_t>(self->submenu);
}

// Refused unless the item already has the submenu type, so that type has to be set first. The
// answer is 1 when the given menu is attached; refusal and detaching both give 0.
intptr_t Item_SetSubMenu(MenuItemObject* self, ObjectHandle menu) {
    if (MenuItemGetType(self) != kMenuItemSubmenu) return 0;
    if (menu != nullptr) {
        if (menu == self->submenu) return 1;
        ObjectHandle own = MenuOfItem(self);
        // The new submenu is asked whether this item's menu lies inside it, which would close a
        // ring.
        if (own != nullptr && Send<intptr_t(ObjectHandle)>(menu, kSelTestSubMenu, own) == 0) return 0;
        // The new menu is retained before the old one is released, and the field already holds the
        // new pointer when that release runs, so nothing can find a dead menu through the item.
        Retain(menu);
        ObjectHandle old = self->submenu;
        self->submenu = menu;
        Release(old);
        const bool sameHolder =
            own != nullptr && static_cast<PersistentObject*>(menu)->owner == static_cast<PersistentObject*>(own)->owner;
        // An id has meaning only within one container. For a menu owned elsewhere 0 is stored, so
        // the link lasts as long as this object does and isn't found again from the record.
        ToInfo<intptr_t(uint32_t)>(self, kSelSetSubMenuID,
                                   sameHolder ? static_cast<PersistentObject*>(menu)->objectId : 0u);
    } else {
        // The id is cleared before the pointer. The other way round, a call to Item_GetSubMenu in
        // between would find the id and attach the menu again.
        ToInfo<intptr_t(uint32_t)>(self, kSelSetSubMenuID, 0u);
        ObjectHandle old = self->submenu;
        self->submenu = nullptr;
        Release(old);
    }
    SafeAnnounce(self, kSelSetSubMenu, reinterpret_cast<intptr_t>(menu));
    return menu != nullptr ? 1 : 0;
}

intptr_t Item_SetMenuItemType(MenuItemObject* self, uint16_t type) {
    const uint16_t old = MenuItemGetType(self);
    if (old == type) return 0;
    // The submenu is detached while the type is still the old one, because Item_SetSubMenu does
    // nothing for an item of another type.
    if (old == kMenuItemSubmenu) Item_SetSubMenu(self, nullptr);
    return ToInfo<intptr_t(uint16_t)>(self, kSelSetMenuItemType, type);
}

// Goes through the item's views until one can be chosen by the user, and answers it with its
// reference; those passed over are released. With refresh, the view first brings the item up to
// date, and the item must then be enabled as well.
ObjectHandle FirstSelectableView(MenuItemObject* self, bool refresh) {
    for (int32_t n = 0;; ++n) {
        auto view = reinterpret_cast<ObjectHandle>(Send<NthViewMethod>(self, kSelGetNthView, n));
        if (view == nullptr) return nullptr;
        bool ok = true;
        if (refresh) {
            PopupMenuViewAdjustItem(view, self);
            ok = MenuItemGetEnabled(self) != 0;
        }
        if (ok && Send<intptr_t(uint8_t)>(view, kSelGetUserSelectable, uint8_t(1)) != 0) return view;
        Release(view);
    }
}

intptr_t Item_GetSelectableMenu(MenuItemObject* self, uint8_t refresh) {
    return reinterpret_cast<intptr_t>(FirstSelectableView(self, refresh != 0));
}
intptr_t Item_GetUserSelectable(MenuItemObject* self) {
    ObjectHandle view = FirstSelectableView(self, true);
    Release(view);
    // The pointer is compared with null after the release and not followed, so it doesn't matter
    // whether the view still exists.
    return view != nullptr ? 1 : 0;
}

intptr_t Item_SetEnabled(MenuItemObject* self, uint8_t v) { return ToInfo<intptr_t(uint8_t)>(self, kSelSetEnabled, v); }
intptr_t Item_SetHilite(MenuItemObject* self, uint8_t v) { return ToInfo<intptr_t(uint8_t)>(self, kSelSetHilite, v); }
intptr_t Item_SetIconID(MenuItemObject* self, uint32_t v) { return ToInfo<intptr_t(uint32_t)>(self, kSelSetIconID, v); }
intptr_t Item_SetLockAdjust(MenuItemObject* self, uint8_t v) {
    return ToInfo<intptr_t(uint8_t)>(self, kSelSetLockAdjust, v);
}
intptr_t Item_SetMarkChar(MenuItemObject* self, uint8_t v) { return ToInfo<intptr_t(uint8_t)>(self, kSelSetMarkChar, v); }
intptr_t Item_SetMenuChar(MenuItemObject* self, uint8_t v) { return ToInfo<intptr_t(uint8_t)>(self, kSelSetMenuChar, v); }
intptr_t Item_SetMenuItemMessage(MenuItemObject* self, const unsigned char* text) {
    return ToInfo<intptr_t(const unsigned char*)>(self, kSelSetMenuItemMessage, text);
}
intptr_t Item_SetOSID(MenuItemObject* self, uint32_t id) {
    if (self->osId == id) return 0;
    self->osId = id;
    Announce(self, kSelSetOSID, intptr_t(id));
    return 1;
}
intptr_t Item_SetTextStyle(MenuItemObject* self, uint16_t v) { return ToInfo<intptr_t(uint16_t)>(self, kSelItemSetTextStyle, v); }
intptr_t Item_TestSubMenu(MenuItemObject* self, ObjectHandle candidate) {
    ObjectHandle menu = MenuOfItem(self);
    // An item outside a menu can't close a ring, so the answer is yes.
    return menu != nullptr ? Send<intptr_t(ObjectHandle)>(menu, kSelTestSubMenu, candidate) : 1;
}

// Brings the enabled state and the check mark up to date before the item is shown, and answers
// what was set as a combination of flags. 0 means this method changed neither.
intptr_t Item_UpdateMenuItemState(MenuItemObject* self) {
    const uint16_t type = MenuItemGetType(self);
    const MenuItemCommand command = MenuItemGetCommand(self);
    if ((type != kMenuItemCommand && type != kMenuItemSubmenu) || command.selector == 0) return 0;
    // Scripts get the first word: if one handles "adjustmenu", the built-in rules below are
    // skipped. An item with lockAdjust set doesn't send the message and goes straight to those
    // rules.
    if (ToInfo(self, kSelGetLockAdjust) == 0 && SendMessageToObject(self, "adjustmenu", "", kSendSystem)) return 0;
    if (command.selector == kNoBuiltInCommand) return 0;
    QueryRecord record{0, 0, -1};
    ObjectHandle taker = CommandTaker(command, &record);
    // The item is enabled exactly when some handler is ready to take its command.
    const bool enabled = taker != nullptr;
    Release(taker);
    MenuItemSetEnabled(self, enabled);
    uint32_t answer = enabled ? kItemStateEnable : kItemStateDisable;
    if (command.checkMode == 1 || command.checkMode == 2) {
        // In mode 1 the mark is set when the state reported by the handler equals the command's
        // argument, and in mode 2 when it differs. With argument 3 and state 3, mode 1 checks the
        // item and mode 2 unchecks it.
        bool checked = record.state == int32_t(command.argument);
        if (command.checkMode == 2) checked = !checked;
        MenuItemSetHilite(self, checked);
        answer |= checked ? kItemStateCheck : kItemStateUncheck;
    }
    return intptr_t(answer);
}

// Runs a chosen item in steps: find who can take the command, offer "domenu" to the scripts, and
// if none handles it, send the item's own message and perform the command. 1 means the choice was
// carried this far, 0 that the item couldn't be chosen.
intptr_t Item_DoCommand(MenuItemObject* self, uint8_t updateEnabled, const unsigned char* parameters) {
    const MenuItemCommand command = MenuItemGetCommand(self);
    if (MenuItemGetType(self) != kMenuItemCommand || command.selector == 0) return 0;
    ObjectHandle taker = nullptr;
    QueryRecord record{0, 0, -1};
    if (command.selector == kNoBuiltInCommand) {
        // Without a built-in command there is no handler to ask, so the item's stored enabled
        // state decides.
        if (MenuItemGetEnabled(self) == 0) return 0;
    } else {
        taker = CommandTaker(command, &record);
        // With the flag set, the item is first brought into line with the handler's answer and a
        // missing handler ends the choice. Without it, the scripts get their turn even when no
        // handler takes the command.
        if (updateEnabled != 0) {
            MenuItemSetEnabled(self, taker != nullptr);
            if (taker == nullptr) return 0;
        }
    }
    // The item is held while scripts run: a handler may delete it.
    Retain(self);
    const std::string params = parameters != nullptr ? FromCounted(parameters) : std::string();
    // A script that handles "domenu" replaces the rest: neither the item's message nor the
    // built-in command runs then.
    if (!SendMessageToObject(self, "domenu", params, kSendSystem)) {
        const std::string message = MenuItemGetMessage(self);
        if (!message.empty()) SendObjectMessageText(self, message, kSendCommand);
        if (taker != nullptr)
            Send<CommandMethod>(taker, command.selector, kCommandPerform, command.argument, static_cast<void*>(&record));
    }
    Release(taker);
    Release(self);
    return 1;
}

intptr_t Item_Delete(MenuItemObject* self) {
    // Done while the item still has its submenu type, without which the detaching would be
    // refused.
    if (MenuItemGetType(self) == kMenuItemSubmenu) Item_SetSubMenu(self, nullptr);
    // The views drop the item's entry (found by the sender, not the value).
    SafeAnnounce(self, kSelDelete, 0);
    return SendSuper<OperationMethod>(MenuItemClass, self, kSelDelete);
}
intptr_t Item_Free(MenuItemObject* self) {
    // The field is cleared before the release, so code that runs during the release finds no
    // submenu here.
    ObjectHandle sub = self->submenu;
    self->submenu = nullptr;
    Release(sub);
    return SendSuper<OperationMethod>(MenuItemClass, self, kSelFree);
}
intptr_t Item_GetLongName(MenuItemObject* self, uint8_t longFlag, int16_t form, unsigned char* buffer) {
    return AppendOwnerName(&self->base, kSelGetLongName, MenuItemClass, longFlag, form, buffer);
}
intptr_t Item_Init(MenuItemObject* self) {
    SendSuper<OperationMethod>(MenuItemClass, self, kSelInit);
    self->submenu = nullptr;
    self->osId = 0;
    return 0;
}
intptr_t Item_MarkReferences(MenuItemObject* self) {
    SendSuper<OperationMethod>(MenuItemClass, self, kSelMarkReferences);
    // The submenu is marked when nothing has marked it so far, which keeps a menu reached from
    // several items from being gone through again and again.
    if (self->submenu != nullptr && static_cast<ObjectHeader*>(self->submenu)->mark == 0)
        Send<OperationMethod>(self->submenu, kSelMarkReferences);
    return 0;
}
intptr_t Item_HasPartData(ClassRecord*) { return 1; }
// The position is read before and after the move, since the superclass decides where the item
// really ends up. Numbers below -1 are raised to -1.
intptr_t Item_SetNumber(MenuItemObject* self, int32_t number, uint8_t flag) {
    if (number < -1) number = -1;
    const auto old = int32_t(Send<GetNumberMethod>(self, kSelGetNumber, uint8_t(1)));
    const intptr_t done = SendSuper<SetNumberMethod>(MenuItemClass, self, kSelSetNumber, number, flag);
    const auto now = int32_t(Send<GetNumberMethod>(self, kSelGetNumber, uint8_t(1)));
    if (done != 0 && now != old)
        Announce(self, kSelSetNumber, intptr_t((uint32_t(uint16_t(old)) << 16) | uint16_t(now)));
    return done;
}

intptr_t Item_GetPropertyById(MenuItemObject* self, int32_t request, ChunkList* chunk) {
    const ItemWords& w = g_itemWords;
    // The hilite property gets the first look; when it has answered the request, nothing else is
    // left to do.
    if (GetHiliteProperty(self, request, chunk)) return 0;
    if (Is(request, w.checkmark) || Is(request, w.enabled) || Is(request, w.lockadjust) ||
        Is(request, w.userselectable)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        bool v = false;
        // Userselectable is the one of these four that is worked out on the spot, by searching the
        // views, and that search can update the item.
        if (Is(request, w.checkmark)) v = MenuItemGetHilite(self) != 0;
        else if (Is(request, w.enabled)) v = MenuItemGetEnabled(self) != 0;
        else if (Is(request, w.lockadjust)) v = Item_GetLockAdjust(self) != 0;
        else v = Item_GetUserSelectable(self) != 0;
        SetValueBoolean(&ResultRegister, v, true);
        return 0;
    }
    if (Is(request, w.accel) || Is(request, w.accelerator)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        uint8_t key = 0, mods = 0;
        MenuItemGetAccelerator(self, &key, &mods);
        // A key of 0 gives empty text even if modifiers are set.
        SetResultText(key != 0 ? FormatAcceleratorText(key, mods) : std::string());
        return 0;
    }
    if (Is(request, w.cmdchar) || Is(request, w.commandchar)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        uint8_t key = 0, mods = 0;
        MenuItemGetAccelerator(self, &key, &mods);
        // The command character is the accelerator's key alone, without its modifiers, so an item
        // with another modifier than Ctrl reports its key here too.
        SetResultText(key != 0 ? std::string(1, char(key)) : std::string());
        return 0;
    }
    if (Is(request, w.icon)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        SetValueInteger(&ResultRegister, int32_t(Item_GetIconID(self)), true);
        return 0;
    }
    if (Is(request, w.menuitemtype) || Is(request, w.type)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        SetResultText(ItemTypeText(MenuItemGetType(self)));
        return 0;
    }
    if (Is(request, w.submenu)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        std::string text;
        // The submenu's long name is given, with its owners, so a script can use it as a
        // reference. An item of another type, or one without a menu attached, gives empty text.
        if (MenuItemGetType(self) == kMenuItemSubmenu) {
            ObjectHandle sub = MenuItemGetSubMenu(self);
            if (sub != nullptr) {
                unsigned char name[256] = {};
                Send<GetLongNameMethod>(sub, kSelGetLongName, uint8_t(1), int16_t(0), name);
                text = FromCounted(name);
            }
            Release(sub);
        }
        SetResultText(text);
        return 0;
    }
    if (Is(request, w.menuchar) || Is(request, w.markchar)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const auto c = char(Is(request, w.menuchar) ? MenuItemGetMenuChar(self) : Item_GetMarkChar(self));
        SetResultText(c != 0 ? std::string(1, c) : std::string());
        return 0;
    }
    if (Is(request, w.menumessage) || Is(request, w.menumsg)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        SetResultText(MenuItemGetMessage(self));
        return 0;
    }
    if (Is(request, w.textstyle)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        unsigned char text[256] = {};
        FormatTextStyle(int32_t(Item_GetTextStyle(self)), text);
        SetValueText(&ResultRegister, text, true);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(MenuItemClass, self, kSelGetPropertyById, request, chunk);
}

intptr_t Item_SetPropertyById(MenuItemObject* self, int32_t request, ChunkList* chunk) {
    const ItemWords& w = g_itemWords;
    if (SetHiliteProperty(self, request, chunk)) return 0;
    // Whether the user can choose an item follows from its views and state, so it can be read but
    // not set.
    if (Is(request, w.userselectable)) RaiseScriptError(kErrNotChangeable);
    if (Is(request, w.checkmark) || Is(request, w.enabled) || Is(request, w.lockadjust)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const bool v = EvaluateBoolean();
        if (Is(request, w.checkmark)) MenuItemSetHilite(self, v);
        else if (Is(request, w.enabled)) MenuItemSetEnabled(self, v);
        else Item_SetLockAdjust(self, v);
        return 0;
    }
    if (Is(request, w.accel) || Is(request, w.accelerator)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const std::string text = EvaluateText();
        uint8_t key = 0, mods = 0;
        // Empty text is allowed and removes the accelerator, because key and modifiers are then
        // both 0. Other text has to be readable as an accelerator.
        if (!text.empty() && !ParseAcceleratorText(text, &key, &mods)) RaiseScriptError(kErrModifierKeyExpected);
        MenuItemSetAccelerator(self, key, mods);
        return 0;
    }
    if (Is(request, w.cmdchar) || Is(request, w.commandchar)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const std::string text = EvaluateText();
        // The first character in upper case, combined with Ctrl: "x" stores the key 'X' with
        // kAccelCtrl. Empty text clears key and modifiers together.
        const uint8_t key = text.empty() ? 0 : uint8_t(std::toupper(static_cast<unsigned char>(text[0])));
        MenuItemSetAccelerator(self, key, key != 0 ? kAccelCtrl : 0);
        return 0;
    }
    if (Is(request, w.icon)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        Item_SetIconID(self, uint32_t(EvaluateInteger()));
        return 0;
    }
    if (Is(request, w.menuitemtype) || Is(request, w.type)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const std::string word = EvaluateText();
        uint16_t type = 0;
        // Type 0 stays when none of the three words fits, and is reported as an error before the
        // item is changed.
        for (uint16_t t : {kMenuItemCommand, kMenuItemSubmenu, kMenuItemSeparator})
            if (EqualWordNoCase(word, ItemTypeWord(t))) type = t;
        if (type == 0) RaiseScriptError(kErrItemTypeExpected);
        MenuItemSetType(self, type);
        return 0;
    }
    if (Is(request, w.submenu)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        ObjectHandle menu = ResolveMenuReference();
        if (menu == nullptr) RaiseScriptError(kErrMenuExpected);
        // The type comes first, because Item_SetSubMenu refuses an item that isn't a submenu item.
        // The item takes its own reference to the menu, so the one from the lookup is released.
        MenuItemSetType(self, kMenuItemSubmenu);
        MenuItemSetSubMenu(self, menu);
        Release(menu);
        return 0;
    }
    if (Is(request, w.menuchar) || Is(request, w.markchar)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        if (Is(request, w.menuchar)) {
            // The menu character goes through EvaluateMenuChar, which refuses an ampersand; the
            // mark character takes the first byte of the text as it is.
            MenuItemSetMenuChar(self, EvaluateMenuChar());
        } else {
            const std::string text = EvaluateText();
            Item_SetMarkChar(self, text.empty() ? 0 : uint8_t(text[0]));
        }
        return 0;
    }
    if (Is(request, w.menumessage) || Is(request, w.menumsg)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        MenuItemSetMessage(self, EvaluateText());
        return 0;
    }
    if (Is(request, w.textstyle)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        int32_t style = 0;
        EvaluateTextStyle(&style);
        Item_SetTextStyle(self, uint16_t(style));
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(MenuItemClass, self, kSelSetPropertyById, request, chunk);
}

intptr_t Item_InitClass(ClassRecord* cls) {
    // The same setup as for menus: message flags on, the info class found by id if its pointer is
    // still null, and the property names interned into g_itemWords from its first field on.
    PersistentClassData* data = PersistentClassDataOf(cls);
    data->parts.classFlags |= kSendsNewMessage | kSendsDeleteMessage;
    data->parts.infoClass = MenuItemInfoClass != nullptr ? MenuItemInfoClass : _GTN_GETCLASSPTR(kClassIdMenuItemInfo);
    SetPersistentClassNames(cls, "menuitem"_counted, nullptr, nullptr, "MenuItem"_counted);
    InternPropertyNames(kItemWordNames, &g_itemWords.accel, int32_t(std::size(kItemWordNames)), kObjectPropertyKind);
    return 0;
}

// The typed calls further down send these selectors, so a subclass that binds its own function to
// one of them is reached as well.
const MethodBinding kMenuItemOperations[] = {
    Bind<&Item_UpdateMenuItemState>(kSelUpdateMenuItemState),
    Bind<&Item_DoCommand>(kSelDoCommand),
    Bind<&Item_GetAccelerator>(kSelGetAccelerator),
    Bind<&Item_GetCommand>(kSelGetCommand),
    Bind<&Item_GetData>(kSelMenuGetData),
    Bind<&Item_GetDataFormat>(kSelMenuGetDataFormat),
    Bind<&Item_GetEnabled>(kSelGetEnabled),
    Bind<&Item_GetHilite>(kSelGetHilite),
    Bind<&Item_GetIconID>(kSelGetIconID),
    Bind<&Item_GetItemLabel>(kSelGetItemLabel),
    Bind<&Item_GetLockAdjust>(kSelGetLockAdjust),
    Bind<&Item_GetMarkChar>(kSelGetMarkChar),
    Bind<&Item_GetMenuChar>(kSelGetMenuChar),
    Bind<&Item_GetMenuItemMessage>(kSelGetMenuItemMessage),
    Bind<&Item_GetMenuItemType>(kSelGetMenuItemType),
    Bind<&Item_GetOSID>(kSelGetOSID),
    Bind<&Item_GetSelectableMenu>(kSelGetSelectableMenu),
    Bind<&Item_GetSubMenu>(kSelGetSubMenu),
    Bind<&Item_GetTextStyle>(kSelItemGetTextStyle),
    Bind<&Item_GetUserSelectable>(kSelGetUserSelectable),
    Bind<&Item_SetAccelerator>(kSelSetAccelerator),
    Bind<&Item_SetAcceleratorText>(kSelSetAcceleratorText),
    Bind<&Item_SetCommand>(kSelSetCommand),
    Bind<&Item_SetData>(kSelMenuSetData),
    Bind<&Item_SetEnabled>(kSelSetEnabled),
    Bind<&Item_SetHilite>(kSelSetHilite),
    Bind<&Item_SetIconID>(kSelSetIconID),
    Bind<&Item_SetLockAdjust>(kSelSetLockAdjust),
    Bind<&Item_SetMarkChar>(kSelSetMarkChar),
    Bind<&Item_SetMenuChar>(kSelSetMenuChar),
    Bind<&Item_SetMenuItemMessage>(kSelSetMenuItemMessage),
    Bind<&Item_SetMenuItemType>(kSelSetMenuItemType),
    Bind<&Item_SetOSID>(kSelSetOSID),
    Bind<&Item_SetSubMenu>(kSelSetSubMenu),
    Bind<&Item_SetTextStyle>(kSelItemSetTextStyle),
    Bind<&Item_TestSubMenu>(kSelTestSubMenu),
};
// Init, Free and MarkReferences are replaced because the item holds a reference to its submenu,
// which must be started, released and marked.
const MethodBinding kMenuItemOverrides[] = {
    Bind<&Item_Delete>(kSelDelete),
    Bind<&Item_Free>(kSelFree),
    Bind<&Item_GetLongName>(kSelGetLongName),
    Bind<&Item_GetPropertyById>(kSelGetPropertyById),
    Bind<&Item_Init>(kSelInit),
    Bind<&Item_MarkReferences>(kSelMarkReferences),
    Bind<&Item_HasPartData>(kSelHasPartData),
    Bind<&Item_SetNumber>(kSelSetNumber),
    Bind<&Item_SetPropertyById>(kSelSetPropertyById),
    Bind<&Item_InitClass>(kSelInitClass),
};

}  // namespace

// ---- Typed calls -------------------------------------------------------------------

std::string ObjectName(ObjectHandle object) {
    // The zeroed buffer gives an empty name if the object writes none, and null also reads as an
    // empty name.
    if (object == nullptr) return std::string();
    unsigned char name[256] = {};
    Send<GetTextMethod>(object, kSelGetName, name);
    return FromCounted(name);
}
void SetObjectName(ObjectHandle object, const std::string& name) {
    // A name that is already set causes neither a change nor an announcement. The announcement
    // carries 0, so a listener has to ask for the new name.
    if (object == nullptr || ObjectName(object) == name) return;
    unsigned char counted[256];
    ToCounted(name, counted);
    Send<SetTextMethod>(object, kSelSetName, counted);
    Announce(object, kSelSetName, 0);
}

// The typed calls accept null: getters answer 0 or an empty value and setters do nothing, so
// callers needn't test a menu or item first. The call goes through the object's class, not
// straight to the functions above.
uint8_t MenuGetEnabled(ObjectHandle m) { return m != nullptr ? uint8_t(Send<intptr_t()>(m, kSelGetEnabled)) : 0; }
void MenuSetEnabled(ObjectHandle m, bool v) {
    if (m != nullptr) Send<intptr_t(uint8_t)>(m, kSelSetEnabled, uint8_t(v));
}
uint8_t MenuGetMenuChar(ObjectHandle m) { return m != nullptr ? uint8_t(Send<intptr_t()>(m, kSelGetMenuChar)) : 0; }
void MenuSetMenuChar(ObjectHandle m, uint8_t c) {
    // As in Menu_SetPropertyById, the record's own announcement is followed by one from the menu,
    // if the character really changed.
    if (m != nullptr && Send<intptr_t(uint8_t)>(m, kSelSetMenuChar, c) != 0) Announce(m, kSelSetMenuChar, c);
}
uint32_t MenuGetOSID(ObjectHandle m) { return m != nullptr ? uint32_t(Send<intptr_t()>(m, kSelGetOSID)) : 0; }
void MenuSetOSID(ObjectHandle m, uint32_t id) {
    if (m != nullptr) Send<intptr_t(uint32_t)>(m, kSelSetOSID, id);
}
int16_t MenuGetDefaultItem(ObjectHandle m) {
    return m != nullptr ? int16_t(Send<intptr_t()>(m, kSelGetDefaultItemNumber)) : 0;
}
int32_t MenuItemCount(ObjectHandle menu) {
    if (menu == nullptr || MenuItemClass == nullptr) return 0;
    return int32_t(Send<SubObjectCountMethod>(menu, kSelGetSubObjectCount, MenuItemClass));
}
// Numbers count from 0. The item comes with a reference that the caller has to release, as ItemsOf
// and ReleaseAll do between them.
ObjectHandle MenuItemAt(ObjectHandle menu, int32_t number) {
    if (menu == nullptr || MenuItemClass == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(menu, kSelGetSubObjectByNumber, MenuItemClass, intptr_t(0), number));
}
void MenuCreateItems(ObjectHandle menu, const std::string& text, int32_t start, std::vector<ObjectHandle>* made) {
    if (menu == nullptr) return;
    // The handle made here is freed by the receiving method, which is why nothing is released
    // afterwards. A negative start replaces the menu's items, others insert.
    Send<intptr_t(Handle, int32_t, std::vector<ObjectHandle>*)>(menu, kSelCreateMenuItems, HandleOfText(text), start,
                                                                made);
}
std::string MenuContents(ObjectHandle menu) {
    std::string text;
    std::vector<ObjectHandle> items = ItemsOf(menu);
    // Items are joined with returns, without one at the end, so the line number equals the item's
    // position counted from 1. Separators show as "-". The text can be given back to
    // MenuCreateItems, which splits a text of several lines at the returns.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != 0) text.push_back('\r');
        text += MenuItemGetType(items[i]) == kMenuItemSeparator ? std::string("-") : ObjectName(items[i]);
    }
    ReleaseAll(items);
    return text;
}
bool MenuTestSubMenu(ObjectHandle menu, ObjectHandle candidate) {
    // With no menu there is nothing that could form a ring, so the answer is yes.
    return menu == nullptr || Send<intptr_t(ObjectHandle)>(menu, kSelTestSubMenu, candidate) != 0;
}
ObjectHandle CreateMenuIn(ObjectHandle container, const std::string& name) {
    // Null means that the container is missing, the menu class isn't registered yet, or the
    // creation failed.
    if (container == nullptr || MenuClass == nullptr) return nullptr;
    unsigned char counted[256];
    ToCounted(name, counted);
    return reinterpret_cast<ObjectHandle>(SendClass<intptr_t(ObjectHandle, const unsigned char*)>(
        MenuClass, kSelCreateMenu, container, counted));
}

uint8_t MenuItemGetEnabled(ObjectHandle i) { return i != nullptr ? uint8_t(Send<intptr_t()>(i, kSelGetEnabled)) : 0; }
void MenuItemSetEnabled(ObjectHandle i, bool v) {
    if (i != nullptr) Send<intptr_t(uint8_t)>(i, kSelSetEnabled, uint8_t(v));
}
uint8_t MenuItemGetHilite(ObjectHandle i) { return i != nullptr ? uint8_t(Send<intptr_t()>(i, kSelGetHilite)) : 0; }
void MenuItemSetHilite(ObjectHandle i, bool v) {
    if (i != nullptr) Send<intptr_t(uint8_t)>(i, kSelSetHilite, uint8_t(v));
}
uint16_t MenuItemGetType(ObjectHandle i) {
    return i != nullptr ? uint16_t(Send<intptr_t()>(i, kSelGetMenuItemType)) : 0;
}
void MenuItemSetType(ObjectHandle i, uint16_t t) {
    if (i != nullptr) Send<intptr_t(uint16_t)>(i, kSelSetMenuItemType, t);
}
uint8_t MenuItemGetMenuChar(ObjectHandle i) {
    return i != nullptr ? uint8_t(Send<intptr_t()>(i, kSelGetMenuChar)) : 0;
}
void MenuItemSetMenuChar(ObjectHandle i, uint8_t c) {
    if (i != nullptr) Send<intptr_t(uint8_t)>(i, kSelSetMenuChar, c);
}
uint32_t MenuItemGetOSID(ObjectHandle i) { return i != nullptr ? uint32_t(Send<intptr_t()>(i, kSelGetOSID)) : 0; }
void MenuItemSetOSID(ObjectHandle i, uint32_t id) {
    if (i != nullptr) Send<intptr_t(uint32_t)>(i, kSelSetOSID, id);
}
void MenuItemGetAccelerator(ObjectHandle i, uint8_t* key, uint8_t* modifiers) {
    // Both outputs are cleared here too, so they are defined even when the item is null.
    if (key != nullptr) *key = 0;
    if (modifiers != nullptr) *modifiers = 0;
    if (i != nullptr) Send<intptr_t(uint8_t*, uint8_t*)>(i, kSelGetAccelerator, key, modifiers);
}
void MenuItemSetAccelerator(ObjectHandle i, uint8_t key, uint8_t modifiers) {
    if (i != nullptr) Send<intptr_t(uint8_t, uint8_t)>(i, kSelSetAccelerator, key, modifiers);
}
MenuItemCommand MenuItemGetCommand(ObjectHandle i) {
    // Starts from the value for no built-in command, so a null item isn't mistaken for one with a
    // real command.
    MenuItemCommand c{kNoBuiltInCommand, 0, 0};
    if (i != nullptr) Send<intptr_t(MenuItemCommand*)>(i, kSelGetCommand, &c);
    return c;
}
void MenuItemSetCommand(ObjectHandle i, const MenuItemCommand& command) {
    if (i != nullptr) Send<intptr_t(const MenuItemCommand*)>(i, kSelSetCommand, &command);
}
void MenuItemSetLockAdjust(ObjectHandle i, bool lock) {
    if (i != nullptr) Send<intptr_t(uint8_t)>(i, kSelSetLockAdjust, uint8_t(lock));
}
std::string MenuItemGetMessage(ObjectHandle i) {
    if (i == nullptr) return std::string();
    unsigned char text[256] = {};
    // The buffer has the 256 bytes that the getter may fill.
    Send<intptr_t(unsigned char*)>(i, kSelGetMenuItemMessage, text);
    return FromCounted(text);
}
void MenuItemSetMessage(ObjectHandle i, const std::string& message) {
    if (i == nullptr) return;
    unsigned char counted[256];
    ToCounted(message, counted);
    Send<intptr_t(const unsigned char*)>(i, kSelSetMenuItemMessage, counted);
}
std::string MenuItemLabel(ObjectHandle i) {
    if (i == nullptr) return std::string();
    unsigned char name[256] = {};
    Send<GetTextMethod>(i, kSelGetDisplayName, name);
    // Builds the text as a menu shows it: the display name, then a tab and the accelerator if
    // there is a key. DoSystemMenuItem cuts the system menu's texts at the same kind of tab.
    std::string label = FromCounted(name);
    uint8_t key = 0, mods = 0;
    MenuItemGetAccelerator(i, &key, &mods);
    if (key != 0) label += "\t" + FormatAcceleratorText(key, mods);
    return label;
}
ObjectHandle MenuItemGetSubMenu(ObjectHandle i) {
    // The submenu comes retained, so the caller releases it; MenuOfItem below differs in this.
    return i != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(i, kSelGetSubMenu)) : nullptr;
}
bool MenuItemSetSubMenu(ObjectHandle i, ObjectHandle menu) {
    return i != nullptr && Send<intptr_t(ObjectHandle)>(i, kSelSetSubMenu, menu) != 0;
}
ObjectHandle MenuOfItem(ObjectHandle item) {
    // The menu is answered without a reference of its own. It must not be released, and a caller
    // that keeps it longer than the item has to retain it.
    return item != nullptr ? static_cast<PersistentObject*>(item)->owner : nullptr;
}
uint32_t MenuItemUpdateState(ObjectHandle i) {
    return i != nullptr ? uint32_t(Send<intptr_t()>(i, kSelUpdateMenuItemState)) : 0;
}
bool MenuItemDoCommand(ObjectHandle i, bool updateEnabled, const std::string& parameters) {
    if (i == nullptr) return false;
    unsigned char counted[256];
    // Parameters longer than 255 bytes are cut before they reach the "domenu" message.
    ToCounted(parameters, counted);
    return Send<intptr_t(uint8_t, const unsigned char*)>(i, kSelDoCommand, uint8_t(updateEnabled), counted) != 0;
}

void SetMenuClassMessages(bool on) {
    // Switches the new and delete messages of menus and items on or off for the whole class, so it
    // affects existing objects too. The class setup leaves them on, and a class not yet registered
    // is passed over.
    for (ClassRecord* cls : {MenuClass, MenuItemClass}) {
        if (cls == nullptr) continue;
        PersistentClassData* data = PersistentClassDataOf(cls);
        if (on) data->parts.classFlags |= kSendsNewMessage | kSendsDeleteMessage;
        else data->parts.classFlags &= uint16_t(~(kSendsNewMessage | kSendsDeleteMessage));
    }
}

// ---- Registrations -----------------------------------------------------------------

const ClassRegistration kMenuInfoRegistration = {
    &MenuInfoClass, kInfoRecordClassDataSize, sizeof(MenuInfo), kMenuInfoOperations, kMenuInfoOverrides,
    nullptr, nullptr,
};
// A registration joins the class pointer, the sizes of class data and object, and the two method
// tables. The info classes need no setup function, hence the null entries.
const ClassRegistration kMenuItemInfoRegistration = {
    &MenuItemInfoClass, kInfoRecordClassDataSize, sizeof(MenuItemInfo), kMenuItemInfoOperations,
    kMenuItemInfoOverrides, nullptr, nullptr,
};
// Menus use the larger kind of class data, because Menu_InitClass stores the item class in the
// part reached by ResourceClassDataOf.
const ClassRegistration kMenuRegistration = {
    &MenuClass, kResourceClassDataSize, sizeof(MenuObject), kMenuOperations, kMenuOverrides, &Menu_InitClass, nullptr,
};
// Items keep to the persistent class data, the part that Item_InitClass fills in. The order of
// running these setups doesn't matter, as classes not yet registered are looked up by id.
const ClassRegistration kMenuItemRegistration = {
    &MenuItemClass, kPersistentClassDataSize, sizeof(MenuItemObject), kMenuItemOperations, kMenuItemOverrides,
    &Item_InitClass, nullptr,
};
