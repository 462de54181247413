// Button (Butt): accessors over its info record and per-card hilite, its
// contents as chunked text, its icon, the family rule and its script
// properties.
#include "parts/button.h"

#include <cstring>

#include "graphics/icon_classes.h"
#include "objects/class_registration.h"
#include "objects/persistent_internal.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "platform/util/counted_text.h"
#include "script/chunks.h"
#include "script/registries.h"
#include "script/script_value.h"
#include "script/synonyms.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"

// Keeps a button's state in an info record and answers for it through methods bound to selectors.
// Accessors hold the record for one call and pass the request on to it, except that the hilite of
// a background button goes to a record of the current card when it is not shared. Contents are
// edited by the text chunk class and then stored and announced through the info record, while the
// icon object is cached on the button and loaded by id on demand. Script properties are matched by
// word ids and lead back to the same accessors. Butt_InitClass has to run first, because it fills
// in those ids and the class data.
ClassRecord* ButtonClass = nullptr;

// Looked up in this order when a style is set; "default" and "graydefault"
// both give 9, "grey" and "gray" 7, "radio" and "radiobutton" 6.
const ValueTableEntry kButtonStyleWords[] = {
    {"transparent", kButtonTransparent}, {"opaque", kButtonOpaque},       {"rectangle", kButtonRectangle},
    {"roundrect", kButtonRoundRect},     {"shadow", kButtonShadow},       {"checkbox", kButtonCheckBox},
    {"radiobutton", kButtonRadio},       {"radio", kButtonRadio},         {"gray", kButtonGray},
    {"grey", kButtonGray},               {"raised", kButtonRaised},       {"graydefault", kButtonGrayDefault},
    {"default", kButtonGrayDefault},     {"checkbox3d", kButtonCheckBox3D}, {"radio3d", kButtonRadio3D},
    {"popup", kButtonPopup},             {"standard", kButtonStandard},   {"oval", kButtonOval},
    {nullptr, 0},
};
// Alphabetical; a style reads as the first entry with its code, so 9 reads
// "default" and "grayDefault" is never given.
const ValueTableEntry kButtonStyleNames[] = {
    {"checkBox", kButtonCheckBox},   {"checkBox3D", kButtonCheckBox3D}, {"default", kButtonGrayDefault},
    {"gray", kButtonGray},           {"grayDefault", kButtonGrayDefault}, {"opaque", kButtonOpaque},
    {"oval", kButtonOval},           {"popup", kButtonPopup},           {"radioButton", kButtonRadio},
    {"radio3D", kButtonRadio3D},     {"raised", kButtonRaised},         {"rectangle", kButtonRectangle},
    {"roundRect", kButtonRoundRect}, {"shadow", kButtonShadow},         {"standard", kButtonStandard},
    {"transparent", kButtonTransparent}, {nullptr, 0},
};

namespace {

// The values index both kButtonWords and g_words, so a new word must take the same place here and
// in kButtonWords, ahead of kButtonWordCount.
enum ButtonWord : int {
    kWordAutoHilite, kWordFamily, kWordIcon, kWordIconName, kWordSharedHilite, kWordSharedText, kWordShowName,
    kWordTitleWidth, kButtonWordCount
};
const unsigned char* const kButtonWords[kButtonWordCount] = {
    "autohilite"_counted, "family"_counted,    "icon"_counted,     "iconname"_counted,
    "sharedhilite"_counted, "sharedtext"_counted, "showname"_counted, "titlewidth"_counted,
};
// Filled by Butt_InitClass with the interned id of each word in kButtonWords. Until then the
// entries are 0 and property requests cannot be matched.
uint16_t g_words[kButtonWordCount] = {};
int16_t Word(ButtonWord w) { return int16_t(g_words[w]); }

using InfoSendGet = intptr_t();

// The info record for one call; null when it cannot be had.
struct Info {
    // The record stays held as long as this object lives, so pointers taken from it, such as the
    // contents handle, are used only inside that scope. Test the object before using the arrow
    // operator, which does not check for null.
    explicit Info(Button* self) : hold(HoldInfoRecord(self)) {}
    ButtonInfo* operator->() const { return static_cast<ButtonInfo*>(hold.get()); }
    explicit operator bool() const { return hold.get() != nullptr; }
    ObjectHandle get() const { return hold.get(); }
    Retained<> hold;
};

// The per-card hilite record of the card the part is shown on, retained,
// made when missing; null when it cannot be had.
Retained<> HiliteRecord(Button* self) {
    // The argument 1 asks for the record to be made when the card has none. Retained takes over
    // the reference that comes back, so callers do not release it themselves.
    return Retained<>(reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(self, kSelGetAddDataObject, uint8_t(1))));
}

bool IsBackground(Button* self) { return Send<LevelMethod>(self, kSelIsBkgndObject) != 0; }

// The flag is stored in the negative, so a record with the bit clear counts as shared. A button
// whose record cannot be had also counts as shared, which keeps HilitePerCard false and the card
// record untouched.
bool SharedHilite(Button* self) {
    Info info(self);
    return !info || (info->text.component.info.flags & kHiliteNotShared) == 0;
}

// Both conditions are needed: a card button keeps its hilite in the info record whatever its flag
// says.
bool HilitePerCard(Button* self) { return IsBackground(self) && !SharedHilite(self); }

// Gives 0 when there is no record, which a caller cannot tell from a stored 0 or false.
intptr_t InfoGet(Button* self, Selector selector) {
    Info info(self);
    return info ? Send<InfoSendGet>(info.get(), selector) : 0;
}
// The type of the value becomes part of the method signature used for the send. That is why
// callers cast to exactly uint8_t, int16_t or uint32_t; a plain int would call the record's method
// with the wrong signature. The result is the record's own answer, nonzero where callers read it
// as a change, and 0 without a record.
template <class Arg>
intptr_t InfoSet(Button* self, Selector selector, Arg value) {
    Info info(self);
    return info ? Send<intptr_t(Arg)>(info.get(), selector, value) : 0;
}

// ---- Accessors --------------------------------------------------------------

intptr_t Butt_GetHilite(Button* self) {
    if (HilitePerCard(self)) {
        Retained<> record = HiliteRecord(self);
        return record ? Send<InfoSendGet>(record.get(), kSelGetHilite) : 0;
    }
    return InfoGet(self, kSelGetHilite);
}

intptr_t Butt_SetHilite(Button* self, uint8_t hilite) {
    if (HilitePerCard(self)) {
        Retained<> record = HiliteRecord(self);
        if (!record) return 0;
        // Any nonzero hilite is brought to 1 before it is stored, so 5 and 1 count as the same
        // state.
        const intptr_t changed = Send<ButtonFlagSetMethod>(record.get(), kSelSetHilite, uint8_t(hilite != 0));
        // The record is the card's, not the part's: the views hear of it here.
        if (changed != 0) {
            // The card's data is marked modified before the change is announced, and both happen
            // only when the record reports a real change. Setting the same hilite twice therefore
            // announces nothing the second time.
            Send<intptr_t(uint8_t)>(self, kSelSetAddDataModified, uint8_t(1));
            Send<ChangedMethod>(self, kSelChanged, kSelSetHilite, intptr_t(hilite != 0));
        }
        return changed;
    }
    return InfoSet(self, kSelSetHilite, uint8_t(hilite != 0));
}

intptr_t Butt_GetSharedHilite(Button* self) { return SharedHilite(self) ? 1 : 0; }

// The hilite goes with the switch: on takes the current card's, off gives
// the current card the shared one.
intptr_t Butt_SetSharedHilite(Button* self, uint8_t shared) {
    Info info(self);
    if (!info) return 0;
    const bool was = (info->text.component.info.flags & kHiliteNotShared) == 0;
    // Setting the switch to what it already is must stop here, since going on would copy a hilite
    // over one that is still in use.
    if (was == (shared != 0)) return 0;
    if (shared != 0) {
        bool cardHilite = false;
        // The card's hilite is read while the button still counts as per-card. It is written to
        // the info record only after the flag is set, when that record has become the place the
        // hilite is read from.
        if (IsBackground(self)) {
            Retained<> record = HiliteRecord(self);
            if (record) cardHilite = Send<InfoSendGet>(record.get(), kSelGetHilite) != 0;
        }
        Send<ButtonFlagSetMethod>(info.get(), kSelSetSharedHilite, uint8_t(1));
        Send<ButtonFlagSetMethod>(info.get(), kSelSetHilite, uint8_t(cardHilite));
    } else {
        // The shared hilite is saved first and the flag cleared next, because Butt_SetHilite picks
        // its record from the flag. With the old flag still in place the value would go back into
        // the info record and not to the card.
        const uint8_t hilite = info->hilite;
        Send<ButtonFlagSetMethod>(info.get(), kSelSetSharedHilite, uint8_t(0));
        if (IsBackground(self)) Butt_SetHilite(self, hilite);
    }
    return 1;
}

intptr_t Butt_GetAutoHilite(Button* self) { return InfoGet(self, kSelGetAutoHilite); }
intptr_t Butt_SetAutoHilite(Button* self, uint8_t v) { return InfoSet(self, kSelSetAutoHilite, uint8_t(v != 0)); }
intptr_t Butt_GetShowName(Button* self) { return InfoGet(self, kSelGetShowName); }
intptr_t Butt_SetShowName(Button* self, uint8_t v) { return InfoSet(self, kSelSetShowName, uint8_t(v != 0)); }
intptr_t Butt_GetFamily(Button* self) { return InfoGet(self, kSelGetFamily); }
intptr_t Butt_SetFamily(Button* self, uint8_t v) { return InfoSet(self, kSelSetFamily, v); }
intptr_t Butt_GetTitleWidth(Button* self) { return InfoGet(self, kSelGetTitleWidth); }
// Negative widths are stored as 0, so -5 becomes 0 and 40 stays 40.
intptr_t Butt_SetTitleWidth(Button* self, int16_t v) { return InfoSet(self, kSelSetTitleWidth, int16_t(v < 0 ? 0 : v)); }
intptr_t Butt_GetSelectedLine(Button* self) { return InfoGet(self, kSelGetSelectedLine); }
// Lines count from 0 and -1 stands for no selection. Anything lower is brought up to -1, so -7 is
// stored as -1; there is no check against the number of lines here.
intptr_t Butt_SetSelectedLine(Button* self, int16_t v) {
    return InfoSet(self, kSelSetSelectedLine, int16_t(v < -1 ? -1 : v));
}
// The same selector means two things: sent to the info record kSelGetIcon gives the icon's id,
// while on the button it is bound to Butt_GetIcon and gives the icon object. The button's id has
// its own selector, kSelGetIconID.
intptr_t Butt_GetIconID(Button* self) { return InfoGet(self, kSelGetIcon); }

void DropIcon(Button* self) {
    Release(self->icon);
    self->icon = nullptr;
}

intptr_t Butt_SetIconID(Button* self, uint32_t id) {
    // The open and close calls must stay paired around the change. The cached icon is dropped only
    // when the record reports a new id, and the next Butt_GetIcon then loads the icon for that id.
    Send<OperationMethod>(self, kSelOpenChanges);
    if (InfoSet(self, kSelSetIcon, id) != 0) DropIcon(self);
    Send<OperationMethod>(self, kSelCloseChanges);
    return 0;
}

// The stack the button belongs to: its card's or background's owner.
ObjectHandle StackOf(Button* self) {
    // Takes two steps up the owner chain and gives null when the button has no owner yet.
    ObjectHandle owner = self->part.base.owner;
    return owner != nullptr ? static_cast<PersistentObject*>(owner)->owner : nullptr;
}

intptr_t Butt_GetIcon(Button* self) {
    // The icon is loaded on first use and the cache keeps that reference. A failed lookup is not
    // remembered, so a later call tries again.
    if (self->icon == nullptr) {
        const int32_t id = int32_t(Butt_GetIconID(self));
        if (id == 0 || IconClass == nullptr) return 0;
        self->icon = GetResourceByID(IconClass, int16_t(id), StackOf(self));
        if (self->icon == nullptr) return 0;
    }
    // The caller gets a reference of its own, apart from the cache's, and has to release it.
    Retain(self->icon);
    return reinterpret_cast<intptr_t>(self->icon);
}

intptr_t Butt_SetIcon(Button* self, ObjectHandle icon) {
    // The new icon is retained before the old one is dropped. If both are the same object and the
    // cache holds the last reference, the other order would free it before it is stored again.
    if (icon != nullptr) Retain(icon);
    DropIcon(self);
    self->icon = icon;
    // The id is written along with the object so that the icon can be found again once the cache
    // is empty. A null icon stores id 0, which Butt_GetIcon reads as no icon.
    const uint32_t id = icon != nullptr ? uint32_t(Send<intptr_t()>(icon, kSelResourceGetID)) : 0;
    InfoSet(self, kSelSetIcon, id);
    return 0;
}

// ---- Contents ---------------------------------------------------------------

Handle Contents(ButtonInfo* info) { return info->contents; }

// Takes a line number counted from 0 and gives a new handle that the caller must free, or 0 when
// there is no such line.
intptr_t Butt_GetLineData(Button* self, int16_t line) {
    Info info(self);
    if (!info || Contents(info.operator->()) == nullptr || line < 0) return 0;
    ChunkList chunks;
    ChunkSpecifier spec{};
    int16_t dimension = 0;
    spec.chunkType = uint16_t(LookupChunkType("line"_counted, &dimension));
    spec.dimension = kChunkNumberRange;
    spec.bounds.range.from = spec.bounds.range.to = line + 1;
    AddChunkSpec(&chunks, spec);
    const uint32_t lines = uint32_t(CountTextLines(static_cast<const unsigned char*>(HandleData(info->contents)),
                                                   int32_t(HandleSizeOf(info->contents))));
    // With three lines, 2 passes and 3 is turned away here, before the chunk class is asked for a
    // line past the end.
    if (uint32_t(line) >= lines) return 0;
    Handle out = nullptr;
    ObjectHandle outRecord = nullptr;
    if (ChunkGetData(TextChunkClass, info->contents, nullptr, &chunks, &out, &outRecord) != 0) {
        FreeHandle(out);
        return 0;
    }
    return reinterpret_cast<intptr_t>(out);
}

intptr_t Butt_GetData(Button* self, ScriptValue* value, ChunkList* chunk) {
    if (value == nullptr) return 0;
    Info info(self);
    // The value is made a valid empty text before the record is checked, so a caller that gets 0
    // without a record can still read and free it.
    value->kind = kValueText;
    value->payload.text.handle = nullptr;
    value->payload.text.additionalData = nullptr;
    value->chunkClass = TextChunkClass;
    if (!info) return 0;
    // A button that never had contents gets an empty handle, which gives the chunk class something
    // to read. This is not marked as a modification.
    if (info->contents == nullptr) info->contents = AllocHandle(0);
    return ChunkGetData(TextChunkClass, info->contents, nullptr, chunk, &value->payload.text.handle,
                        &value->payload.text.additionalData);
}

// What the chunk class made of the contents goes into the record, which
// then announces one change.
void StoreContents(Button* self, ButtonInfo* info, Handle text) {
    // After a deletion the text is the handle already stored, and freeing it would destroy the new
    // contents. Only a different handle replaces and frees the old one.
    if (text != info->contents) {
        FreeHandle(info->contents);
        info->contents = text;
    }
    RecordSetModified(info, true);
    // The change is sent to the info record and not to the button, after the modified mark is set.
    Send<ChangedMethod>(info, kSelChanged, kSelSetDataHandle, intptr_t(0));
    (void)self;
}

intptr_t Butt_SetData(Button* self, const ScriptValue* value, ChunkList* chunk, uint16_t putMode) {
    if (value == nullptr) return 0;
    Info info(self);
    if (!info) return 0;
    ScriptValue converted{};
    // This has to be worked out before value is redirected to the converted text, since afterwards
    // the kind no longer tells whether there is a converted copy to free.
    const bool convert = value->kind != kValueText;
    value = ValueAsTextForPut(value, &converted);
    const ChunkText source{value->payload.text.handle, nullptr};
    ChunkText target{info->contents, nullptr};
    ChunkChangeInfo change{};
    const int32_t error = ChunkSetData(TextChunkClass, &source, chunk, int16_t(putMode), &target, &change);
    // The source only borrows the text handle, so the converted copy may be freed once the chunk
    // class is done, whether or not it succeeded.
    if (convert) FreeValue(&converted);
    // A chunk class that put a new handle in place of the contents freed them.
    if (target.handle != info->contents) info->contents = nullptr;
    if (error != 0 || (change.flags & kChunkTextChanged) == 0) {
        // Even on an error or with nothing changed the chunk class may have swapped the handle.
        // The record takes the new one so that it is neither lost nor left null, but no change is
        // announced.
        if (info->contents == nullptr) info->contents = target.handle;
        return error;
    }
    StoreContents(self, info.operator->(), target.handle);
    return 0;
}

intptr_t Butt_DeleteData(Button* self, ChunkList* chunk, uint8_t flag) {
    Info info(self);
    if (!info || info->contents == nullptr) return 0;
    ChunkChangeInfo change{};
    const int32_t error = ChunkDeleteData(TextChunkClass, chunk, info->contents, nullptr, flag != 0, &change);
    // The text is edited in place. An error or an untouched text ends here, without a modified
    // mark or an announcement.
    if (error != 0 || (change.flags & kChunkTextChanged) == 0) return error;
    StoreContents(self, info.operator->(), info->contents);
    return 0;
}

// Only a line chunk selects: line n becomes selectedline n - 1.
intptr_t Butt_SelectData(Button* self, ChunkList* chunk, uint16_t) {
    ChunkSpecifier spec{};
    // Only the first specifier of the list is looked at. Anything but a line chunk is ignored and
    // still gives 0, so the caller gets no error.
    if (!GetChunkSpec(chunk, 0, &spec)) return 0;
    int16_t dimension = 0;
    if (spec.chunkType != uint16_t(LookupChunkType("line"_counted, &dimension))) return 0;
    Butt_SetSelectedLine(self, int16_t(spec.bounds.range.from - 1));
    return 0;
}

using SelectedDataMethod = intptr_t(ScriptValue* descriptor, ScriptValue* value);

// The selected line's text, into the value when one is asked for.
intptr_t Butt_GetSelectedData(Button* self, ScriptValue* descriptor, ScriptValue* value) {
    const int16_t line = int16_t(Butt_GetSelectedLine(self));
    if (line < 0) return kErrNoSelectedData;
    Handle text = reinterpret_cast<Handle>(Butt_GetLineData(self, line));
    if (text == nullptr) return kErrNoSelectedData;
    // The value is served first, and the descriptor is filled only when no value is given. With
    // neither, the text made by Butt_GetLineData is freed here, so the call serves as a test for a
    // selection.
    if (value != nullptr) {
        SetValueHandle(value, text, true);
        return 0;
    }
    if (descriptor != nullptr) {
        descriptor->kind = kValueText;
        descriptor->payload.text.handle = text;
        descriptor->payload.text.additionalData = nullptr;
        descriptor->chunkClass = TextChunkClass;
    } else {
        FreeHandle(text);
    }
    return 0;
}

// ---- The family rule --------------------------------------------------------

// Every other button of the owner in the same family loses its hilite; on a
// background, on the card the button is shown on.
intptr_t Butt_UpdateFamilyHilite(Button* self, uint8_t family) {
    // Siblings are searched in the button's owner, so a button without one has no family to
    // update. The button's own hilite is left alone. The family is compared as given, with no
    // special case for 0, so passing 0 clears the others whose family reads 0.
    ObjectHandle owner = self->part.base.owner;
    if (owner == nullptr) return 0;
    const bool background = IsBackground(self);
    ObjectHandle card = background ? self->part.shownOnCard : nullptr;
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(owner, ButtonClass);
    for (int32_t i = 0; i < count; ++i) {
        Retained<> other(background ? _GTN_GETBKGNDCCBYNUMBER(owner, card, ButtonClass, i)
                                    : _GTN_GETCARDCCBYNUMBER(owner, ButtonClass, i));
        if (!other) continue;
        // The id is compared as well as the pointer, so an object that stands for this same button
        // under another address is not cleared.
        const bool same = other.get() == self ||
                          static_cast<PersistentObject*>(other.get())->objectId == self->part.base.objectId;
        if (!same && uint8_t(Send<InfoSendGet>(other.get(), kSelGetFamily)) == family)
            SetButtonHilite(other.get(), false);
    }
    return 0;
}

// ---- Properties -------------------------------------------------------------

bool IsWord(int32_t request, ButtonWord w) { return PropertyIdOf(request) == Word(w); }

// "icon": a number is the id; other text names an icon of the stack.
void SetIconProperty(Button* self) {
    // The property's value is evaluated into ResultRegister, and the work is done on a copy that
    // is freed on each path before the icon is looked up or set.
    if (TryEvaluateExpression() != 0) RaiseScriptError(kErrIconNameExpected);
    ScriptValue value{};
    CopyValue(&value, &ResultRegister, false);
    int32_t id = 0;
    // Numbers are tried first, so text that reads as a number is taken as an id and not as an icon
    // name.
    if (GetValueInteger(&value, &id)) {
        FreeValue(&value);
        Butt_SetIconID(self, uint32_t(id));
        return;
    }
    unsigned char name[256] = {};
    const bool text = GetValueString(&value, name);
    FreeValue(&value);
    Retained<> icon(text && IconClass != nullptr ? GetResourceByName(IconClass, name, StackOf(self)) : nullptr);
    if (!icon) RaiseScriptError(kErrIconNameExpected);
    // Butt_SetIcon retains the icon for the cache, and the reference from the lookup is given up
    // when this function ends.
    Butt_SetIcon(self, icon.get());
}

intptr_t Butt_SetPropertyById(Button* self, int32_t request, ChunkList* chunk) {
    const int16_t modifier = ModifierIdOf(request);
    // Each helper answers true when the request was its own, and the chain stops at the first that
    // does. A request none of them takes goes on to the words below.
    if (SetBooleanProperty(self, request, chunk, Word(kWordAutoHilite), kSelSetAutoHilite) ||
        SetBooleanProperty(self, request, chunk, Word(kWordShowName), kSelSetShowName) ||
        SetHiliteProperty(self, request, chunk))
        return 0;
    // On a card button the word is not handled here and falls through to the superclass.
    if (IsWord(request, kWordSharedHilite) && IsBackground(self)) {
        SetBooleanProperty(self, request, chunk, Word(kWordSharedHilite), kSelSetSharedHilite);
        return 0;
    }
    if (IsWord(request, kWordIcon)) {
        // The modifier and chunk are checked before the expression is evaluated, here and in the
        // branches below.
        RejectModifierAndChunk(modifier, chunk);
        SetIconProperty(self);
        return 0;
    }
    if (IsWord(request, kWordFamily)) {
        RejectModifierAndChunk(modifier, chunk);
        // Only the low eight bits are kept: 3 stays 3, 257 becomes 1 and -1 becomes 255.
        Butt_SetFamily(self, uint8_t(uint32_t(EvaluateInteger()) & 0xFF));
        return 0;
    }
    if (IsWord(request, kWordTitleWidth)) {
        RejectModifierAndChunk(modifier, chunk);
        Butt_SetTitleWidth(self, int16_t(EvaluateInteger()));
        return 0;
    }
    // These words can be read but not set. Naming them here gives the specific error and keeps
    // them from the superclass.
    if (IsWord(request, kWordIconName) || IsWord(request, kWordSharedText)) {
        RejectModifierAndChunk(modifier, chunk);
        return kErrNotChangeable;
    }
    if (PropertyIdOf(request) == ComponentPropertyId(kCmpSharedData)) {
        RejectModifierAndChunk(modifier, chunk);
        return kErrNotChangeable;
    }
    return SendSuper<PropertyByIdMethod>(ButtonClass, self, kSelSetPropertyById, request, chunk);
}

intptr_t Butt_GetPropertyById(Button* self, int32_t request, ChunkList* chunk) {
    const int16_t modifier = ModifierIdOf(request);
    if (GetBooleanProperty(self, request, chunk, Word(kWordAutoHilite), kSelGetAutoHilite) ||
        GetBooleanProperty(self, request, chunk, Word(kWordShowName), kSelGetShowName) ||
        GetHiliteProperty(self, request, chunk))
        return 0;
    if (IsWord(request, kWordSharedHilite) && IsBackground(self)) {
        GetBooleanProperty(self, request, chunk, Word(kWordSharedHilite), kSelGetSharedHilite);
        return 0;
    }
    if (IsWord(request, kWordIcon) || IsWord(request, kWordFamily) || IsWord(request, kWordTitleWidth)) {
        RejectModifierAndChunk(modifier, chunk);
        // The getter is sent to the button and not called directly, so a class that overrides it
        // is respected.
        const Selector getter = IsWord(request, kWordIcon)     ? kSelGetIconID
                                : IsWord(request, kWordFamily) ? kSelGetFamily
                                                               : kSelGetTitleWidth;
        SetValueInteger(&ResultRegister, int32_t(Send<InfoSendGet>(self, getter)), true);
        return 0;
    }
    if (IsWord(request, kWordIconName)) {
        RejectModifierAndChunk(modifier, chunk);
        unsigned char name[256] = {};
        // Butt_GetIcon hands over a reference, which Retained gives up at the end of the block.
        // Without an icon the name stays empty and is still returned as the result.
        Retained<> icon(reinterpret_cast<ObjectHandle>(Butt_GetIcon(self)));
        if (icon) Send<ResourceNameMethod>(icon.get(), kSelResourceGetName, name);
        SetValueText(&ResultRegister, name, true);
        return 0;
    }
    if (IsWord(request, kWordSharedText)) {
        RejectModifierAndChunk(modifier, chunk);
        // A button has one contents text in its info record and none per card, so the answer is
        // fixed and no record is read.
        SetValueBoolean(&ResultRegister, true, true);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(ButtonClass, self, kSelGetPropertyById, request, chunk);
}

// Full justification is not a button's.
intptr_t Butt_SetTextAlign(Button* self, uint8_t alignment) {
    // Alignment 2 is ignored and answers 0, leaving the present alignment in place.
    if (int8_t(alignment) == 2) return 0;
    return SendSuper<TextAlignSetMethod>(ButtonClass, self, kSelSetTextAlign, alignment);
}

intptr_t Butt_InfoDialogMessage(Button*) { return 1; }

intptr_t Butt_Init(Button* self) {
    SendSuper<OperationMethod>(ButtonClass, self, kSelInit);
    // The cache must start out null, because DropIcon releases whatever it finds there.
    self->icon = nullptr;
    return 0;
}

intptr_t Butt_Free(Button* self) {
    // The icon goes first, while the button's own fields can still be used; the superclass frees
    // the rest.
    DropIcon(self);
    return SendSuper<OperationMethod>(ButtonClass, self, kSelFree);
}

intptr_t Butt_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdButtonInfo);
    data->persistent.parts.partDataClass = nullptr;   // the contents live in the info record
    data->persistent.parts.addDataClass = _GTN_GETCLASSPTR(kClassIdButtonData);
    data->persistent.parts.chunkClass = TextChunkClass;
    data->persistent.classCode = kButtonClassCode;
    SetPersistentClassNames(cls, "button"_counted, "btn"_counted, nullptr, "Button"_counted);
    // "btn" as a type word ("btns") and, once "button" names the class, in
    // references ("btn 2").
    DefineSynonym("btn"_counted, "button"_counted);
    RegisterClassName("button"_counted, cls);
    DefineSynonym("btn"_counted, "button"_counted);
    data->viewClass = _GTN_GETCLASSPTR(kClassIdButtonView);
    data->toolId = kButtonToolId;
    data->styleWords = kButtonStyleWords;
    data->styleNames = kButtonStyleNames;
    // The ids have to be interned before SetOwnPropertyIds, which takes the filled table.
    InternPropertyNames(kButtonWords, g_words, kButtonWordCount, kObjectPropertyKind);
    SetOwnPropertyIds(cls, g_words, kButtonWordCount);
    return 0;
}

// Operations the button adds to its superclass. A selector sent to a button reaches these
// functions through this table, so a new accessor needs an entry here as well as its function.
const MethodBinding kNewOperations[] = {
    Bind<&Butt_GetAutoHilite>(kSelGetAutoHilite),
    Bind<&Butt_GetFamily>(kSelGetFamily),
    Bind<&Butt_GetHilite>(kSelGetHilite),
    Bind<&Butt_GetIcon>(kSelGetIcon),
    Bind<&Butt_GetIconID>(kSelGetIconID),
    Bind<&Butt_GetSelectedLine>(kSelGetSelectedLine),
    Bind<&Butt_GetSharedHilite>(kSelGetSharedHilite),
    Bind<&Butt_GetShowName>(kSelGetShowName),
    Bind<&Butt_GetTitleWidth>(kSelGetTitleWidth),
    Bind<&Butt_GetLineData>(kSelGetLineData),
    Bind<&Butt_SetAutoHilite>(kSelSetAutoHilite),
    Bind<&Butt_SetFamily>(kSelSetFamily),
    Bind<&Butt_SetHilite>(kSelSetHilite),
    Bind<&Butt_SetIcon>(kSelSetIcon),
    Bind<&Butt_SetIconID>(kSelSetIconID),
    Bind<&Butt_SetSelectedLine>(kSelSetSelectedLine),
    Bind<&Butt_SetSharedHilite>(kSelSetSharedHilite),
    Bind<&Butt_SetShowName>(kSelSetShowName),
    Bind<&Butt_SetTitleWidth>(kSelSetTitleWidth),
    Bind<&Butt_UpdateFamilyHilite>(kSelUpdateFamilyHilite),
};
// Adding or removing an entry means changing this count too, or the build stops.
static_assert(std::size(kNewOperations) == 20);

// Operations the superclass already has and the button replaces. Init, Free, the two property
// methods and SetTextAlign pass on to the superclass; the data methods do the whole job
// themselves.
const MethodBinding kOverrides[] = {
    Bind<&Butt_Init>(kSelInit),
    Bind<&Butt_Free>(kSelFree),
    Bind<&Butt_GetSelectedData>(kSelGetSelectedData),
    Bind<&Butt_GetPropertyById>(kSelGetPropertyById),
    Bind<&Butt_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&Butt_SetPropertyById>(kSelSetPropertyById),
    Bind<&Butt_SetTextAlign>(kSelSetTextAlign),
    Bind<&Butt_GetData>(kSelGetData),
    Bind<&Butt_SetData>(kSelSetData),
    Bind<&Butt_DeleteData>(kSelDeleteData),
    Bind<&Butt_SelectData>(kSelSelectData),
    Bind<&Butt_InitClass>(kSelInitClass),
};
static_assert(std::size(kOverrides) == 12);

}  // namespace

// Ties the class pointer, the sizes of the class data and of a Button, both method tables and the
// class initializer together. It lies outside the unnamed namespace so that other code can reach
// it.
const ClassRegistration kButtonRegistration = {
    &ButtonClass, kComponentClassDataSize, sizeof(Button), kNewOperations, kOverrides, &Butt_InitClass, nullptr,
};
