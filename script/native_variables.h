// Script variables read and written by name from native code (the program
// and extension libraries): whole values, or one line at a time. `global`
// chooses the globals, otherwise the running handler's locals. Names are
// counted strings; they are folded to lower case as scripts fold them.
//
// A missing variable counts 0 lines, has no line and is no boolean; the
// whole-value readers give its name, as a script reading it would; writes
// create it. Errors of the variables context are not raised.
#pragma once
#include <cstdint>
#include "platform/util/handles.h"
#include "platform/util/rect.h"
#include "script/script_value.h"

int32_t CountVariableLines(bool global, const unsigned char* name);
// Line n (from 1) as a counted string of at most 255 characters.
bool GetVariableLine(bool global, const unsigned char* name, int32_t n, unsigned char* counted);
// Deletes line n with its return.
int32_t DeleteVariableLine(bool global, const unsigned char* name, int32_t n);
// The first line equal to the text (letter case and marks ignored); 0 when none.
int32_t FindVariableLine(bool global, const unsigned char* name, const unsigned char* text);
int32_t AppendVariableLine(bool global, const unsigned char* name, const unsigned char* text);
// Appends the text, made upper case in place, unless a line already equals it.
int32_t AddVariableLineOnce(bool global, const unsigned char* name, unsigned char* text);
// The text and a return before the whole content.
int32_t PrependVariableLine(bool global, const unsigned char* name, const unsigned char* text);

// Whole values. The value is consumed: released and left as none.
int32_t SetScriptVariable(const unsigned char* name, bool global, ScriptValue* value);
int32_t SetVariableValue(const unsigned char* name, ScriptValue* value, bool global);
int32_t SetVariableText(const unsigned char* name, const unsigned char* counted, bool global);
int32_t SetVariableBoolean(const unsigned char* name, bool value, bool global);
// Takes the handle over; a null handle stores the empty value.
int32_t SetVariableFromHandle(const unsigned char* name, Handle handle, bool global);
int32_t SetVariableRect(const unsigned char* name, const PortRect& rect, bool global);

bool GetVariableString(const unsigned char* name, unsigned char* counted, bool global);
// The value read as a rectangle; when it is none, SharedBoundsRect and false.
bool GetVariableRect(const unsigned char* name, PortRect* rect, bool global);
bool GetVariableBoolean(const unsigned char* name, bool global);
// A new handle the caller owns; null when the value has no text form.
Handle GetVariableHandle(const unsigned char* name, bool global);
int32_t GetVariableValue(const unsigned char* name, ScriptValue* value, bool global, bool release);
