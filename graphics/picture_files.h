// Importing BMP and PCX files as pixel buffers: the file's rows are read
// (picture_decoders.h) and turned into rows of the buffer's colour mode,
// which follows the file's depth: one bit gives mode 0, 4 bits mode 3, 8 and
// 24 bits mode 1 (24-bit pixels reduced to the standard palette).
#pragma once
#include <cstdint>

#include "graphics/picture_decoders.h"
#include "graphics/pixel_buffers.h"

enum PictureFileKind { kPictureNone, kPictureBmp, kPicturePcx };
// By the counted path's extension, compared without regard to case: "bmp",
// "pcx" or "pcc".
PictureFileKind PictureFileKindOf(const unsigned char* path);

// A pixel buffer, or null with the error pending (SetUtilityError): 166 a
// missing file, 169 a file that is not a picture of these formats, 24 no
// memory. ImportPictureFile chooses the reader by the extension.
PixelBuffer* ImportBmpFile(const unsigned char* path);
PixelBuffer* ImportPcxFile(const unsigned char* path);
PixelBuffer* ImportPictureFile(const unsigned char* path);

// The translation of 4- or 8-bit source bytes into target bytes. 8 bits:
// entry i of the table becomes its palette index. 4 bits: each of the 16
// entries, always read blue, green, red, becomes the nearest of the 16
// colours, and a byte of two pixels maps to both; without a table the
// built-in values stand for the 16 entries.
void BuildColorMap(const uint8_t* table, uint8_t* map, int bits, int count, bool rgbOrder);

// A new buffer holding the source picture (the rows are taken); null when
// memory is short.
PixelBuffer* MakePixelImage(SourcePicture& picture);
