// The field views' key messages through the script engine.
#include "parts/field_key_messages.h"

#include "script/key_messages.h"
#include "stackdb/contracts/class_ids.h"
#include "text/text_edit_view.h"

namespace {

// Included beside the engine's key names, the view's own header would clash.
bool IsTextFieldView(ObjectHandle view) {
    ClassRecord* cls = _GTN_GETCLASSPTR(kClassIdTextFieldView);
    return view != nullptr && cls != nullptr && _GTN_ISCLASS(view, cls);
}

// The field is returned with a reference added, which the receiver has to release.
ObjectHandle FieldOfView(ObjectHandle view) {
    if (!IsTextFieldView(view)) return nullptr;
    ObjectHandle field = AsView(view)->model;
    Retain(field);
    return field;
}

// Both positions are written only when the result is true; another kind of view, a view with no
// field or a field that gives no record leaves them untouched.
bool SelectionOfView(ObjectHandle view, int32_t* start, int32_t* end) {
    if (!IsTextFieldView(view) || AsView(view)->model == nullptr) return false;
    auto* record = reinterpret_cast<TextEditRecord*>(Send<intptr_t(ObjectHandle)>(AsView(view)->model, kSelGetHTE, view));
    if (record == nullptr) return false;
    *start = record->selectionStart;
    *end = record->selectionEnd;
    return true;
}

const FieldViewAccess kFieldViewAccess{&FieldOfView, &SelectionOfView};

int16_t TypeOf(FieldKeyMessage kind) {
    switch (kind) {
    case FieldKeyMessage::kSpecialKey: return kKeyMessageSpecial;
    case FieldKeyMessage::kKeyPressed: return kKeyMessagePressed;
    default: return kKeyMessageDown;
    }
}

}  // namespace

// Only the view is passed on. The engine gets the field and the selection through the functions
// set by InstallFieldViewAccess, so that has to run before the first message.
bool SendFieldKeyMessage(ObjectHandle fieldView, uint8_t key, FieldKeyMessage kind) {
    return SendKeyMessage(fieldView, key, TypeOf(kind));
}

// The engine is given the table's address; the table is static, so the address stays good.
void InstallFieldViewAccess() { SetFieldViewAccess(&kFieldViewAccess); }
