// CardPart (TCmp): text attributes forwarded to the TextInfo record, one
// accessor per attribute, and the text-attribute script properties ahead of
// those of every component.
#include "objects/card_part.h"

#include "objects/class_registration.h"
#include "objects/persistent_internal.h"

// Turns each text attribute of a part into a request to the part's info record, so the part itself
// stores none of them. Single setters fill one field of a blank spec and pass it on with that
// field's mask bit, while single getters fetch a whole spec and pick one field. Script properties
// are tried as text attributes first and go to the superclass only when not recognised. The tables
// at the end bind these functions to selectors for the class registration.
ClassRecord* CardPartClass = nullptr;

namespace {

intptr_t TCmp_SetTextAttributes(CardPart* self, uint16_t mask, TextStyleSpec* spec) {
    // The hold keeps the info record retained until the function returns, so it stays valid during
    // the send. Without a record or a spec nothing is set, and the answer is still 0.
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr && spec != nullptr) SetInfoTextAttributes(hold.get(), mask, spec);
    return 0;
}

intptr_t TCmp_GetTextAttributes(CardPart* self, uint16_t* mask, TextStyleSpec* spec) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() == nullptr || spec == nullptr) return 0;
    // The record writes its mask to a local, so callers may pass a null mask. On the early return
    // above, the caller's mask and spec stay untouched.
    uint16_t given = 0;
    Send<GetTextAttributesMethod>(hold.get(), kSelGetTextAttributes, &given, spec);
    if (mask != nullptr) *mask = given;
    return 0;
}

// One attribute set through a spec that holds only it.
intptr_t SetOne(CardPart* self, uint16_t mask, TextStyleSpec spec) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) SetInfoTextAttributes(hold.get(), mask, &spec);
    return 0;
}

// The spec the info record fills; all zero without an info record.
TextStyleSpec Attributes(CardPart* self) {
    TextStyleSpec spec{};
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) GetInfoTextAttributes(hold.get(), &spec);
    return spec;
}

intptr_t TCmp_SetTextFont(CardPart* self, int16_t font) {
    TextStyleSpec spec{};
    spec.font = font;
    return SetOne(self, kTextAttrFont, spec);
}
intptr_t TCmp_SetTextStyle(CardPart* self, int16_t style) {
    TextStyleSpec spec{};
    spec.style = style;
    return SetOne(self, kTextAttrStyle, spec);
}
intptr_t TCmp_SetTextSize(CardPart* self, int16_t size) {
    TextStyleSpec spec{};
    spec.size = size;
    return SetOne(self, kTextAttrSize, spec);
}
intptr_t TCmp_SetTextAlign(CardPart* self, uint8_t alignment) {
    TextStyleSpec spec{};
    // Going through int8_t keeps the sign: 0xFF is stored as -1, where a direct widening would
    // store 255.
    spec.alignment = int16_t(int8_t(alignment));
    return SetOne(self, kTextAttrAlign, spec);
}
intptr_t TCmp_SetTextHeight(CardPart* self, int16_t height) {
    TextStyleSpec spec{};
    spec.lineHeight = height;
    return SetOne(self, kTextAttrHeight, spec);
}

intptr_t TCmp_GetTextFont(CardPart* self) { return Attributes(self).font; }
intptr_t TCmp_GetTextStyle(CardPart* self) { return Attributes(self).style; }
intptr_t TCmp_GetTextSize(CardPart* self) { return Attributes(self).size; }
intptr_t TCmp_GetTextAlign(CardPart* self) { return Attributes(self).alignment; }
intptr_t TCmp_GetTextHeight(CardPart* self) { return Attributes(self).lineHeight; }
intptr_t TCmp_GetTextAscent(CardPart* self) { return Attributes(self).ascent; }

intptr_t TCmp_SetPropertyById(CardPart* self, int32_t request, ChunkList* chunk) {
    if (TrySetTextProperty(self, request, chunk)) return 0;
    // Naming CardPartClass, not the class of self, starts the search above this class even when
    // self belongs to a descendant.
    return SendSuper<PropertyByIdMethod>(CardPartClass, self, kSelSetPropertyById, request, chunk);
}
intptr_t TCmp_GetPropertyById(CardPart* self, int32_t request, ChunkList* chunk) {
    if (TryGetTextProperty(self, request, chunk)) return 0;
    return SendSuper<PropertyByIdMethod>(CardPartClass, self, kSelGetPropertyById, request, chunk);
}

intptr_t TCmp_InitClass(ClassRecord* cls) {
    // Runs after the record exists and replaces the info class held there. The pointer is looked
    // up at this moment and stored, so a later registration of TextInfo would not change it.
    ComponentClassDataOf(cls)->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdTextInfo);
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&TCmp_SetTextAttributes>(kSelSetTextAttributes),
    Bind<&TCmp_GetTextAttributes>(kSelGetTextAttributes),
    Bind<&TCmp_GetTextAscent>(kSelGetTextAscent),
    Bind<&TCmp_SetTextAlign>(kSelSetTextAlign),
    Bind<&TCmp_GetTextAlign>(kSelGetTextAlign),
    Bind<&TCmp_SetTextFont>(kSelSetTextFont),
    Bind<&TCmp_GetTextFont>(kSelGetTextFont),
    Bind<&TCmp_SetTextSize>(kSelSetTextSize),
    Bind<&TCmp_GetTextSize>(kSelGetTextSize),
    Bind<&TCmp_SetTextHeight>(kSelSetTextHeight),
    Bind<&TCmp_GetTextHeight>(kSelGetTextHeight),
    Bind<&TCmp_SetTextStyle>(kSelSetTextStyle),
    Bind<&TCmp_GetTextStyle>(kSelGetTextStyle),
};
// Catches an added or dropped row, but not two rows that changed places.
static_assert(std::size(kNewOperations) == 13);

const MethodBinding kOverrides[] = {
    Bind<&TCmp_SetPropertyById>(kSelSetPropertyById),
    Bind<&TCmp_GetPropertyById>(kSelGetPropertyById),
    Bind<&TCmp_InitClass>(kSelInitClass),
};

}  // namespace

// The null last entry marks a class that is not a root, so registration goes through its
// superclass.
const ClassRegistration kCardPartRegistration = {
    &CardPartClass, kComponentClassDataSize, sizeof(CardPart), kNewOperations, kOverrides, &TCmp_InitClass,
    nullptr,
};
