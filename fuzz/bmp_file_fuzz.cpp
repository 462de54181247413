// Fuzz target of the BMP reader.
#include "picture_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CheckPictureReader(data, size, &ReadBmpPicture);
}
