#include "parts/field_external_records.h"

#include "objects/component_base.h"
#include "parts/text_field.h"
#include "shell/external_commands.h"
#include "text/style_runs.h"
#include "text/text_edit_record.h"

namespace {

TextEditRecord* CopyOf(ObjectHandle field) {
    TextEditRecord* record = FieldEnsureTextEdit(field, nullptr);
    return record != nullptr ? TextEditDuplicate(record) : nullptr;
}

// The text goes in through the field, which stores it and redraws; the
// record's styles then replace the field's, and the field stores those too.
bool PutInto(TextEditRecord* source, ObjectHandle field) {
    TextEditRecord* target = FieldEnsureTextEdit(field, nullptr);
    if (target == nullptr) return false;
    Send<FieldReplaceTextMethod>(field, kSelReplaceText, source->length > 0 ? TextBytes(source) : nullptr,
                                 source->length, uint16_t(0), target->length, uint8_t(0));
    target = FieldEnsureTextEdit(field, nullptr);
    if (target == nullptr || target->length != source->length) return false;
    TextEditCopyStyle(source, target);
    TextEditInvalidateLines(target);
    Send<PartMarkChangedMethod>(field, kSelMarkDataChanged, kMarkAddData, intptr_t(kFieldRecalcTextStyle));
    return true;
}

void Dispose(TextEditRecord* record) { TextEditDispose(record); }

const ExternalFieldRecords kRecords = {&CopyOf, &PutInto, &Dispose};

}  // namespace

const ExternalFieldRecords* FieldRecordsForExternals() { return &kRecords; }
