// Class icons: the picture a "define class ... with icon" gave its run-time
// class, kept with the class as a copy of the paint object's picture (an
// image object of the drawing layer) while the program runs.
#pragma once
#include "runtime/korvin.h"

// Keeps a copy of the image as the class's icon, replacing one it had; null
// image drops it. False when the copy cannot be made.
bool SetClassIcon(ClassRecord* cls, ObjectHandle image);
// The class's icon image, not retained; null when it has none.
ObjectHandle GetClassIcon(ClassRecord* cls);
// Lets go of every icon kept (the classes go at shutdown).
void ForgetClassIcons();
