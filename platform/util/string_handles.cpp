// String handles and in-place byte edits of handles.
#include "platform/util/string_handles.h"

#include <cstring>

// The empty string is written first, so the early returns leave a valid counted string behind.
void GetStringHandle(Handle handle, unsigned char* destination) {
    destination[0] = 0;
    if (handle == nullptr) return;
    const uint32_t size = GetHandleSize(handle);
    const auto* text = static_cast<const unsigned char*>(HandleData(handle));
    // A length byte of 5 needs 6 bytes in the handle; with only 5 the text reads as empty.
    if (size == 0 || uint32_t(text[0]) + 1 > size) return;
    std::memcpy(destination, text, uint32_t(text[0]) + 1);
}

bool ReplaceStringHandle(Handle* slot, const unsigned char* text) {
    unsigned char held[256];
    GetStringHandle(*slot, held);
    const uint32_t length = text != nullptr ? text[0] : 0;
    if (held[0] == length && (length == 0 || std::memcmp(held + 1, text + 1, length) == 0))
        return false;
    Handle replacement = nullptr;
    if (length != 0) {
        // The new handle is made before the old one is freed, so a failure here leaves the slot as
        // it was.
        replacement = NewStringHandle(text);
        if (replacement == nullptr) return false;
    }
    FreeHandle(*slot);
    *slot = replacement;
    return true;
}

bool ReplaceHandleBytes(Handle handle, uint32_t offset, uint32_t oldLength, const void* bytes,
                        uint32_t newLength) {
    if (handle == nullptr) return false;
    const uint32_t size = GetHandleSize(handle);
    // Subtracting avoids the wrap that offset + oldLength could have in 32 bits.
    if (offset > size || oldLength > size - offset) return false;
    const uint32_t tail = size - offset - oldLength;
    if (uint64_t(size) - oldLength + newLength > 0xFFFFFFFFu) return false;
    const uint32_t newSize = size - oldLength + newLength;
    // Growing comes before the move, shrinking after it. With size 10, offset 2, 3 bytes replaced
    // by 5, the handle grows to 12 and the 5 tail bytes move from 5 to 7. The data pointer is
    // fetched afterwards because resizing may move the block.
    if (newLength > oldLength && !ResizeHandle(handle, newSize)) return false;
    auto* data = static_cast<uint8_t*>(HandleData(handle));
    std::memmove(data + offset + newLength, data + offset + oldLength, tail);
    if (bytes != nullptr)
        std::memcpy(data + offset, bytes, newLength);
    else
        std::memset(data + offset, 0, newLength);
    // A shrink that the host cannot serve keeps the longer block; zeroing its
    // tail leaves no stale bytes behind the moved ones.
    if (newLength < oldLength && !ResizeHandle(handle, newSize))
        std::memset(data + newSize, 0, size - newSize);
    return true;
}
