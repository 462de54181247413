// The check the picture-file fuzz targets share: the input is the file, read
// from memory. A picture that reads must come with rows of its promised size,
// which are all touched so that the sanitizer sees a short block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/picture_decoders.h"

inline int CheckPictureReader(const uint8_t* data, size_t size,
                              int32_t (*read)(ByteSource&, SourcePicture*)) {
    std::vector<uint8_t> file(data, data + size);   // exactly sized
    MemorySource source(file.data(), uint32_t(file.size()));
    SourcePicture picture;
    int32_t error = read(source, &picture);
    if (error != 0) {
        if (error != kErrImportFormat && error != kErrImportOutOfMemory) std::abort();
        if (picture.rows) std::abort();
        return 0;
    }
    if (!picture.rows || picture.rowBytes <= 0 || RectWidth(picture.rect) <= 0 || RectHeight(picture.rect) <= 0)
        std::abort();
    if (picture.tableCount < 0 || picture.tableCount > 256) std::abort();
    uint8_t sum = 0;
    const uint8_t* rows = picture.rows.get();
    size_t bytes = size_t(picture.rowBytes) * size_t(RectHeight(picture.rect));
    for (size_t i = 0; i < bytes; ++i) sum ^= rows[i];
    volatile uint8_t keep = sum;
    (void)keep;
    return 0;
}
