/*
 * Reads the start of a file into a new handle, reports failures through the utility error and
 * converts the text once the file is closed.
 */
#include "services/whole_files.h"

#include <algorithm>
#include <cstring>

#include "graphics/picture_decoders.h"
#include "platform/util/errors.h"
#include "services/char_translation.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

Handle ReadWholeFile(const unsigned char* path, uint32_t limit) {
    // Cleared first, so an error left from earlier cannot make an empty file look like a failure.
    SetUtilityError(0, nullptr);
    if (path == nullptr) {
        SetUtilityError(kErrImportFileNotFound, nullptr);
        return nullptr;
    }
    unsigned char copy[256];
    // Copies the count byte too; even a 255-character path fits the 256 bytes.
    std::memcpy(copy, path, size_t(path[0]) + 1);
    const int16_t file = _GTN_FILEOPEN(copy, kOpenReadOnly);
    if (file < 0) {
        SetUtilityError(kErrImportFileNotFound, nullptr);
        return nullptr;
    }
    Handle text = nullptr;
    const uint32_t length = _GTN_FILELENGTH(file);
    if (length != 0) {
        const uint32_t size = std::min(length, limit);
        text = AllocHandle(size);
        if (text == nullptr) {
            SetUtilityError(kErrImportOutOfMemory, nullptr);
        } else {
            const uint32_t read = size != 0 ? _GTN_FILEREAD(file, HandleData(text), size) : 0;
            // Cut to the bytes read, so the conversion never sees unfilled memory.
            if (read < size) ResizeHandle(text, read);
        }
    }
    _GTN_FILECLOSE(file);
    if (text != nullptr) ConvertLineEnds(0, text, true, nullptr);
    return text;
}
