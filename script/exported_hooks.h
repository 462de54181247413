// Hooks the object classes and the frame window call at fixed moments, for
// a customised build or an extension to act there. Here they only answer.
#pragma once
#include <cstdint>
#include "runtime/korvin.h"

void PersistentObjectHook(ObjectHandle object, void* messageData);
bool ComponentBaseHook(ObjectHandle object, void* messageData);
bool TextFieldHook(ObjectHandle object, void* messageData);
bool FieldVariantHook(ObjectHandle object, void* messageData);
bool WpFieldHook(ObjectHandle object, void* messageData);
bool ButtonHook(ObjectHandle object, void* messageData);
bool DrawObjectHook(ObjectHandle object, void* messageData);
bool PaintObjectHook(ObjectHandle object, void* messageData);
bool ExternalDrawHook(ObjectHandle object, void* messageData);
bool CardBackgroundHook(ObjectHandle object, void* messageData);
bool StackHook(ObjectHandle object, void* messageData);
void ProtectStackHook(int16_t first, int16_t second);
int16_t MainWindowCreatedHook(int16_t value);
void MainWindowDestroyedHook();
