// Shared between the text field's files: the info record held for one call,
// the field's settings read through it, and the operations each file binds
// into the one method table of TextField.
#pragma once
#include <cstdint>

#include "objects/persistent_internal.h"
#include "parts/text_field.h"

struct ChunkList;
struct ScriptValue;

namespace text_field {

// The field's info record as a TextFieldInfo for one call (null when it
// cannot be loaded).
struct FieldInfo {
    explicit FieldInfo(ObjectHandle field) : hold(HoldInfoRecord(field)) {}
    TextFieldInfo* operator->() const { return get(); }
    explicit operator bool() const { return hold.get() != nullptr; }
    TextFieldInfo* get() const { return static_cast<TextFieldInfo*>(hold.get()); }
    Retained<> hold;
};

// A setting through the field's own operation (so that the variants'
// overrides answer).
inline bool Setting(TextField* self, Selector getter) { return Send<FieldFlagGetMethod>(self, getter) != 0; }
inline bool IsMultiFont(TextField* self) { return Setting(self, kSelGetMultiFont); }

TextFieldClassData* DataOf(const void* field);
ClassRecord* ChunkClassOf(const void* field);
// Whether the list holds exactly one chunk and it is "labeltext".
bool IsLabelTextChunk(TextField* self, const ChunkList* chunks);

// The application's object's settings the field reads.
ObjectHandle ApplicationEditTarget();   // retained, or null
bool ApplicationLocksScreen();

// Content operations (text_field_content.cpp).
intptr_t EnsureTextEdit(TextField* self, ObjectHandle view);
intptr_t GetData(TextField* self, ScriptValue* value, ChunkList* chunks);
intptr_t SetData(TextField* self, const ScriptValue* value, ChunkList* chunks, uint16_t mode);
intptr_t DeleteData(TextField* self, ChunkList* chunks, uint8_t flag);
intptr_t SelectData(TextField* self, ChunkList* chunks, int16_t mode);
intptr_t GetSelectedData(TextField* self, ScriptValue* value, ChunkList* chunks);
intptr_t SetSelectedData(TextField* self, const ScriptValue* value, ChunkList* chunks, uint16_t mode);
intptr_t GetTextRange(TextField* self, int32_t start, int32_t end, Handle handle);
intptr_t ReplaceText(TextField* self, const uint8_t* text, uint16_t length, uint16_t start, uint16_t end,
                     uint8_t mode);
intptr_t GetChunkDesc(TextField* self, int32_t start, int32_t end, unsigned char* out);
intptr_t GetLineDesc(TextField* self, int32_t line, unsigned char* out);
intptr_t GetLineNo(TextField* self, int32_t offset);
intptr_t GetClickChunkDesc(TextField* self, unsigned char* out);
intptr_t GetClickData(TextField* self, ScriptValue* value);
intptr_t GetClickLineDesc(TextField* self, unsigned char* out);
intptr_t Print(TextField* self);
intptr_t PrintSelection(TextField* self);
// The chunk range over the current text (end exclusive); 0 or an error.
int32_t ResolveRange(TextField* self, ChunkList* chunks, int32_t* start, int32_t* end);
void DisposeEditRecord(TextField* self);

// Properties and text attributes (text_field_properties.cpp).
intptr_t GetPropertyById(TextField* self, int32_t request, ChunkList* chunks);
intptr_t SetPropertyById(TextField* self, int32_t request, ChunkList* chunks);
intptr_t GetTextAttributes(TextField* self, uint16_t* mask, TextStyleSpec* spec);
intptr_t SetTextAttributes(TextField* self, uint16_t mask, TextStyleSpec* spec);
intptr_t SetTextFont(TextField* self, int16_t value);
intptr_t SetTextStyle(TextField* self, int16_t value);
intptr_t SetTextSize(TextField* self, int16_t value);
intptr_t SetTextHeight(TextField* self, int16_t value);
intptr_t SetTextColor(TextField* self, uint32_t color);
intptr_t GetTextFont(TextField* self);
intptr_t GetTextStyle(TextField* self);
intptr_t GetTextSize(TextField* self);
intptr_t GetTextHeight(TextField* self);
intptr_t GetTextColor(TextField* self);
intptr_t SetMultiFont(TextField* self, uint8_t on);
intptr_t GetFormat(TextField* self, unsigned char* counted);
intptr_t SetFormat(TextField* self, const unsigned char* counted);
intptr_t GetFormatText(TextField* self, unsigned char* counted, uint8_t asText);
intptr_t SetFormatText(TextField* self, const unsigned char* counted);

// The superclass's operations, looked up once when the class is prepared.
intptr_t SuperGetPropertyById(TextField* self, int32_t request, ChunkList* chunks);
intptr_t SuperSetPropertyById(TextField* self, int32_t request, ChunkList* chunks);

}  // namespace text_field
