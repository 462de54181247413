// Field (TNTF), WPField (TNWP) and DBField (TNDB): the script-visible fields.
#include "parts/field_variants.h"

#include "objects/class_registration.h"
#include "objects/property_errors.h"
#include "parts/text_field_internal.h"
#include "platform/util/counted_text.h"
#include "script/registries.h"
#include "script/synonyms.h"

// Sets up three subclasses of the text field that share its instance layout and differ in class
// data and a few replaced operations. The registration records at the end tie a class pointer to
// an override table and a class initializer. An initializer first adjusts the class data its
// variant needs, then calls NameVariant, which publishes the script word, the abbreviation and the
// view class. Messages a variant does not bind stay with the superclass, and overrides that extend
// the inherited behaviour pass the variant's own class pointer to SendSuper.
ClassRecord* FieldClass = nullptr;
ClassRecord* WPFieldClass = nullptr;
ClassRecord* DBFieldClass = nullptr;

namespace {

using text_field::DataOf;

intptr_t Variant_InfoDialogMessage(TextField*) { return 1; }

// The script word as a class name with its abbreviation, the names the
// object model keeps, and the view: the variant's own once it exists, else
// the field's.
void NameVariant(ClassRecord* cls, const unsigned char* word, const unsigned char* abbreviation,
                 const unsigned char* displayName, ClassId viewClass) {
    SetPersistentClassNames(cls, word, abbreviation, "field"_counted, displayName);
    RegisterClassName(word, cls);
    DefineSynonym(abbreviation, word);
    if (ClassRecord* view = _GTN_GETCLASSPTR(viewClass)) TextFieldClassDataOf(cls)->component.viewClass = view;
}

// The class pointer is passed by address, so it is read when the message arrives, not when the
// table is built. Sending from *Own rather than from cls matters: for a further subclass, starting
// at cls would find this same override again and recurse.
template <ClassRecord** Own>
intptr_t Variant_NewCompanionObject(ClassRecord* cls) {
    return SendSuper<ClassOperationMethod>(*Own, cls, kSelNewCompanionObject);
}

// ---- Field ------------------------------------------------------------------------

intptr_t TNTF_InitClass(ClassRecord* cls) {
    NameVariant(cls, "field"_counted, "fld"_counted, "Field"_counted, kClassIdTextFieldView);
    return 0;
}

const MethodBinding kFieldOverrides[] = {
    Bind<&Variant_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&TNTF_InitClass>(kSelInitClass),
};

// ---- WPField ------------------------------------------------------------------------

// Always styled: its info record says so and keeps saying so.
intptr_t TNWP_SetMultiFont(TextField*, uint8_t) { return 0; }

intptr_t TNWP_InitClass(ClassRecord* cls) {
    TextFieldClassData* data = TextFieldClassDataOf(cls);
    // The pointer is copied at this moment, so the info record class has to be registered before
    // this initializer runs.
    data->component.persistent.parts.infoClass = WPFieldInfoClass;
    data->classConstant = 0;
    NameVariant(cls, "wpfield"_counted, "wpf"_counted, "WPField"_counted, kClassIdWPFieldView);
    return 0;
}

const MethodBinding kWPFieldOverrides[] = {
    Bind<&Variant_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&TNWP_SetMultiFont>(kSelSetMultiFont),
    Bind<&TNWP_InitClass>(kSelInitClass),
    Bind<&Variant_NewCompanionObject<&WPFieldClass>>(kSelNewCompanionObject),
};

// ---- DBField ------------------------------------------------------------------------

// Puts store what they are given: no number formatting.
intptr_t TNDB_Init(TextField* self) {
    // The superclass runs first, so that its own initialization cannot overwrite the zero set
    // below.
    SendSuper<OperationMethod>(DBFieldClass, self, kSelInit);
    self->part.dataFormat = 0;
    return 0;
}

intptr_t TNDB_GetAutoTab(TextField*) { return 1; }
// Bound to two set messages, autotab and insertcr; a caller gets 0 and no state changes.
intptr_t TNDB_Ignore(TextField*, uint8_t) { return 0; }

// A one-line field neither scrolls nor chooses whether to tab on.
intptr_t TNDB_SetPropertyById(TextField* self, int32_t request, ChunkList* chunks) {
    const int16_t id = PropertyIdOf(request);
    const TextFieldClassData* data = DataOf(self);
    // Both sides are compared as int16_t, so an id stored unsigned as 0x8001 still matches -32767.
    // The test comes before SendSuper because the superclass would otherwise handle these three
    // words.
    if (id == int16_t(data->propertyIds[kFldAutoTab]) || id == int16_t(data->propertyIds[kFldScroll]) ||
        id == int16_t(data->propertyIds[kFldLineScroll]))
        return kErrUnknownProperty;
    return SendSuper<PropertyByIdMethod>(DBFieldClass, self, kSelSetPropertyById, request, chunks);
}

// The null name ends the table, so new words go in front of it, with the same numbers as in
// kDatabaseStyleNames.
const ValueTableEntry kDatabaseStyleWords[] = {
    {"gray", 6}, {"opaque", 1}, {"rectangle", 2}, {"shadow", 3}, {"sunk", 5}, {"transparent", 0}, {nullptr, 0},
};
const ValueTableEntry kDatabaseStyleNames[] = {
    {"opaque", 1}, {"rectangle", 2}, {"shadow", 3}, {"transparent", 0}, {"sunk", 5}, {"gray", 6}, {"grey", 6},
    {nullptr, 0},
};

intptr_t TNDB_InitClass(ClassRecord* cls) {
    TextFieldClassData* data = TextFieldClassDataOf(cls);
    data->component.persistent.parts.infoClass = DBFieldInfoClass;
    // The same type code goes into the persistent part here and into the field part below; the two
    // have to stay equal.
    data->component.persistent.classCode = kDBFieldClassTypeCode;
    data->component.styleWords = kDatabaseStyleWords;
    data->component.styleNames = kDatabaseStyleNames;
    data->classTypeCode = kDBFieldClassTypeCode;
    data->classConstant = 0;
    NameVariant(cls, "dbfield"_counted, "dbf"_counted, "DBField"_counted, kClassIdDBFieldView);
    return 0;
}

const MethodBinding kDBFieldOverrides[] = {
    Bind<&TNDB_Init>(kSelInit),
    Bind<&TNDB_GetAutoTab>(kSelGetAutoTab),
    Bind<&TNDB_Ignore>(kSelSetAutoTab),
    Bind<&TNDB_Ignore>(kSelSetInsertCR),
    Bind<&TNDB_SetPropertyById>(kSelSetPropertyById),
    Bind<&TNDB_InitClass>(kSelInitClass),
    Bind<&Variant_NewCompanionObject<&DBFieldClass>>(kSelNewCompanionObject),
};

}  // namespace

// The variants use the text field's class data and instance sizes unchanged, so a variant that
// gains a field of its own needs a new size here.
const ClassRegistration kFieldRegistration = {
    &FieldClass, kTextFieldClassDataSize, sizeof(TextField), {}, kFieldOverrides, &TNTF_InitClass, nullptr,
};
const ClassRegistration kWPFieldRegistration = {
    &WPFieldClass, kTextFieldClassDataSize, sizeof(TextField), {}, kWPFieldOverrides, &TNWP_InitClass, nullptr,
};
const ClassRegistration kDBFieldRegistration = {
    &DBFieldClass, kTextFieldClassDataSize, sizeof(TextField), {}, kDBFieldOverrides, &TNDB_InitClass, nullptr,
};
