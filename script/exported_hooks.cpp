/*
 * Supplies the default hook bodies, which ignore their arguments and keep no state. The object
 * hooks that return a value answer true, MainWindowCreatedHook answers 1 whatever it is given, and
 * the void hooks return at once.
 */
#include "script/exported_hooks.h"

void PersistentObjectHook(ObjectHandle, void*) {}
bool ComponentBaseHook(ObjectHandle, void*) { return true; }
bool TextFieldHook(ObjectHandle, void*) { return true; }
bool FieldVariantHook(ObjectHandle, void*) { return true; }
bool WpFieldHook(ObjectHandle, void*) { return true; }
bool ButtonHook(ObjectHandle, void*) { return true; }
bool DrawObjectHook(ObjectHandle, void*) { return true; }
bool PaintObjectHook(ObjectHandle, void*) { return true; }
bool ExternalDrawHook(ObjectHandle, void*) { return true; }
bool CardBackgroundHook(ObjectHandle, void*) { return true; }
bool StackHook(ObjectHandle, void*) { return true; }
void ProtectStackHook(int16_t, int16_t) {}
int16_t MainWindowCreatedHook(int16_t) { return 1; }
void MainWindowDestroyedHook() {}
