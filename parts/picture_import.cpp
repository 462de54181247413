// BMP and PCX files into bitmap values.
#include "parts/picture_import.h"

#include "graphics/color_model.h"
#include "graphics/picture_files.h"
#include "graphics/shapes.h"
#include "objects/component_base.h"
#include "objects/component_filters.h"
#include "parts/bitmap_object.h"
#include "script/script_value.h"

namespace {

// Turns a picture file into a bitmap value. A reader makes a pixel buffer, which is wrapped as an
// object, paired with an opaque mask of the same rectangle and placed in a temporary BitmapValue;
// the duplicate of that value goes into the content. The BMP and PCX handlers share this path and
// differ only in the reader they pass. The error hook stands apart: it is null until installed,
// and the import steps do not call it.
void (*g_errorReport)() = nullptr;

bool ImportWith(PixelBuffer* (*reader)(const unsigned char*), const unsigned char* fileName, ScriptValue* content) {
    if (fileName == nullptr || content == nullptr) return false;
    PixelBuffer* read = reader(fileName);
    if (read == nullptr) return false;
    PixelBufferObject* picture = PixelObjectOf(read);
    // Until the wrapping succeeds the raw buffer belongs to this function, so a failure frees it
    // here. Afterwards ImportPictureAsBitmap takes charge of the picture, whether or not it
    // succeeds.
    if (picture == nullptr) {
        FreePixelBuffer(read);
        return false;
    }
    return ImportPictureAsBitmap(picture, content);
}

}  // namespace

bool ImportPictureAsBitmap(PixelBufferObject* picture, ScriptValue* content) {
    if (picture == nullptr || content == nullptr) return false;
    const PortRect r = picture->buffer.rect;
    PixelBufferObject* mask = NewPixelImage();
    Handle value = NewAddDataValue(BitmapDataClass, sizeof(BitmapValue));
    // The value does not hold the images yet, so picture and mask are released separately from it.
    if (mask == nullptr || value == nullptr) {
        Release(mask);
        Release(picture);
        DisposeAddDataValue(value);
        return false;
    }
    SetRectangle(&mask->buffer, &r, 0);
    if (SetPort(&mask->buffer)) {
        SetPortNormalColors();
        DrawRectPaint(r);   // the whole picture opaque
        ResetPort();
    }
    auto* v = static_cast<BitmapValue*>(HandleData(value));
    v->reserved = 0;
    // From here the images belong to the value, and disposing it is enough.
    v->picture = picture;
    v->mask = mask;
    v->stored = nullptr;
    // The value keeps only the stored form; the images go with the temporary one.
    Handle stored = DuplicateAddDataValue(value);
    DisposeAddDataValue(value);
    // Tested only after the temporary value is gone, so both outcomes clean up alike. The content
    // is written past this point, so a failed import leaves it unchanged.
    if (stored == nullptr) return false;
    content->kind = kValueText;
    content->payload.text.handle = nullptr;
    content->payload.text.additionalData = reinterpret_cast<ObjectHandle>(stored);
    content->chunkClass = nullptr;
    return true;
}

bool ImportBmpPicture(const unsigned char* fileName, ScriptValue* content) {
    return ImportWith(&ImportBmpFile, fileName, content);
}

bool ImportPcxPicture(const unsigned char* fileName, ScriptValue* content) {
    return ImportWith(&ImportPcxFile, fileName, content);
}

void SetImportErrorReport(void (*report)()) { g_errorReport = report; }

void ReportImportError() {
    if (g_errorReport != nullptr) g_errorReport();
}

void RegisterPictureImporters(ClassRecord* bitmapClass) {
    if (bitmapClass == nullptr) return;
    FilterRegistries* filters = &ComponentClassDataOf(bitmapClass)->filters;
    // Counted strings: the first byte is the length, 6 for Bitmap. The literal is split because B
    // is a hex digit and would otherwise be read as part of the \x06 escape.
    RegisterFilterProc(bitmapClass, filters, kImportFilters, reinterpret_cast<const unsigned char*>("\x06" "Bitmap"),
                       reinterpret_cast<const unsigned char*>("\x03" "BMP"), &ImportBmpPicture);
    RegisterFilterProc(bitmapClass, filters, kImportFilters, reinterpret_cast<const unsigned char*>("\x03" "PCX"),
                       reinterpret_cast<const unsigned char*>("\x03" "PCX"), &ImportPcxPicture);
}
