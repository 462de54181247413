// The text fields' edit records as the word-processor field requests of
// external routines use them (shell/external_commands.h): a copy of a
// field's record to read, and a record's text and styles put into a field.
#pragma once

struct ExternalFieldRecords;

const ExternalFieldRecords* FieldRecordsForExternals();
