// Picture import into bitmap parts: the two import filters of the bitmap
// object ("Bitmap", tag BMP, and "PCX", tag PCX) and the bitmap value a read
// picture becomes, whose mask makes the whole picture opaque.
#pragma once
#include <cstdint>

#include "graphics/pixel_classes.h"

struct ScriptValue;
struct ClassRecord;

// The filters' handlers: the file read as BMP or PCX into the content
// value; false (the utility error set) when it gives no picture.
bool ImportBmpPicture(const unsigned char* fileName, ScriptValue* content);
bool ImportPcxPicture(const unsigned char* fileName, ScriptValue* content);
// The content value of a picture: no text and a bitmap value in stored form
// holding the picture and an all-black mask of its rectangle. The picture's
// reference is taken over. False when memory is short.
bool ImportPictureAsBitmap(PixelBufferObject* picture, ScriptValue* content);
// Enters both filters in the class's import list.
void RegisterPictureImporters(ClassRecord* bitmapClass);

// A failed Import command of a part's view shows the pending library error
// (the dialogs' ShowPendingError, installed at start-up; none: nothing).
void SetImportErrorReport(void (*report)());
void ReportImportError();
