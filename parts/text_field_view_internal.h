// What the two files of the field view share: the helpers over the view's
// field and edit record, and the methods of the layout file that the
// method tables (in the input file) bind.
#pragma once
#include <cstdint>

#include "parts/text_field_view.h"
#include "text/text_edit_record.h"

namespace fieldview {

ObjectHandle Field(TextFieldView* self);               // not retained
TextEditRecord* Record(TextFieldView* self);            // bound to the view, or null
intptr_t AskApplication(Selector selector, intptr_t argument, bool withArgument);
bool HCCompatibility(uint32_t bits);
ObjectHandle CardViewOf(TextFieldView* self);           // retained, or null
bool CardViewEditing(TextFieldView* self);
bool IsTarget(TextFieldView* self);                     // the card view's selected view
bool FieldFlagOf(TextFieldView* self, Selector getter);
int16_t StyleOf(TextFieldView* self);
bool ReadOnly(TextFieldView* self, bool ignoreUserLevel);
bool CanType(TextFieldView* self);
void DeferRedraws(TextFieldView* self, bool on);
void Invalidate(TextFieldView* self, const PortRect& rect);
void FullRedraw(TextFieldView* self);
void TakeScroll(TextFieldView* self, TextEditRecord* record, int32_t line);
void UpdateScrollBar(TextFieldView* self);
// The edit committed: with a display format the whole text is put back
// through the field (formatted and checked); the edited flag cleared.
void CommitEdit(TextFieldView* self);
void Relayout(TextFieldView* self, uint32_t flags, bool deferred);
void ApplyPendingSelection(TextFieldView* self, bool fromFind);

intptr_t VTxt_Draw(TextFieldView* self, const PortRect* update);
intptr_t VTxt_DoRecalc(TextFieldView* self, uint32_t flags);
intptr_t VTxt_Init(TextFieldView* self);
intptr_t VTxt_Free(TextFieldView* self);
intptr_t VTxt_MarkReferences(TextFieldView* self);
intptr_t VTxt_SetModel(TextFieldView* self, ObjectHandle field);
intptr_t VTxt_SetViewRect(TextFieldView* self, const PortRect* rect);
intptr_t VTxt_GetObjOrigin(TextFieldView* self, PortPoint* origin);
intptr_t VTxt_SetObjOrigin(TextFieldView* self, PortPoint* origin);
intptr_t VTxt_GetStatus(TextFieldView* self);
intptr_t VTxt_SetStatus(TextFieldView* self, uint16_t bits, uint8_t on);
intptr_t VTxt_Scroll(TextFieldView* self, uint8_t kind, int32_t request);
intptr_t VTxt_SelView(TextFieldView* self, int16_t direction);
intptr_t VTxt_SetLineScroll(TextFieldView* self, int16_t line);
intptr_t VTxt_SetScroll(TextFieldView* self, int16_t pixels);
intptr_t VTxt_SetDontWrap(TextFieldView* self, uint8_t flag);
intptr_t VTxt_SetFixedLineHeight(TextFieldView* self, uint8_t flag);
intptr_t VTxt_SetSelection(TextFieldView* self, int32_t start, int32_t end);
intptr_t VTxt_SetFoundSelection(TextFieldView* self, int32_t start, int32_t end);
intptr_t VTxt_ChangedSelected(TextFieldView* self, uint8_t selected);
intptr_t VTxt_SetActive(TextFieldView* self, uint8_t flag);
intptr_t VTxt_CanClose(TextFieldView* self, uint8_t force);
intptr_t VTxt_CheckDataModified(TextFieldView* self, uint8_t clear);
intptr_t VTxt_BeginPrint(TextFieldView* self, PortRect* united);
intptr_t VTxt_EndPrint(TextFieldView* self);
intptr_t VTxt_ContainsPoint(TextFieldView* self, PortPoint point);
intptr_t VTxt_AcceptTab(TextFieldView* self);
intptr_t VTxt_HasFrame(TextFieldView* self);
intptr_t VTxt_GetSelectedChunkDesc(TextFieldView* self, unsigned char* out);
intptr_t VTxt_GetSelectedLineDesc(TextFieldView* self, unsigned char* out);
intptr_t VTxt_Idle(TextFieldView* self);
intptr_t VTxt_Update(TextFieldView* self, ObjectHandle sender, Selector selector, intptr_t value);

}  // namespace fieldview
