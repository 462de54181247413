/*
 * Keeps the records of files dropped on a window and answers questions about them by handle.
 * CreateDropHandle converts the names to system text and stores a record that the list owns; the
 * handle is that record's plain address. The queries look a handle up in the list before reading
 * through it, and DragFinish destroys the record, after which the handle counts as unknown. The
 * list has no lock, so calls must not overlap between threads.
 */
#include "platform/sys/drop_files.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/util/charset.h"

namespace win {

struct DropRecord {
    std::vector<std::string> names;   // system text
    POINT point;
    bool inClient;
};

namespace {

constexpr UINT kCountQuery = 0xFFFFFFFFu;
// Holding the records by unique_ptr keeps their addresses fixed when the vector grows, so handles
// already given out stay good.
std::vector<std::unique_ptr<DropRecord>> drops;

bool IsLive(HDROP drop) {
    // Compares addresses without reading through the handle, so a finished one can be tested too.
    return drop != nullptr &&
           std::any_of(drops.begin(), drops.end(), [drop](const auto& d) { return d.get() == drop; });
}

}  // namespace

HDROP CreateDropHandle(const std::vector<std::string>& utf8Paths, POINT clientPoint, bool inClient) {
    auto record = std::make_unique<DropRecord>();
    for (const std::string& path : utf8Paths) record->names.push_back(Utf8ToMacRoman(path));
    record->point = clientPoint;
    record->inClient = inClient;
    drops.push_back(std::move(record));
    return drops.back().get();
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!IsLive(drop)) return 0;
    if (index == kCountQuery) return UINT(drop->names.size());
    if (index >= drop->names.size()) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
    const std::string& name = drop->names[index];
    if (buffer == nullptr) return UINT(name.size());
    if (size == 0) return 0;
    // With size 5 and an 8-character name, n is 4 and the zero goes into buffer[4].
    size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    if (!IsLive(drop)) return 0;
    if (point != nullptr) *point = drop->point;
    return drop->inClient ? 1 : 0;
}

void DragFinish(HDROP drop) {
    std::erase_if(drops, [drop](const auto& d) { return d.get() == drop; });
}

int CountOpenDrops() { return int(drops.size()); }

WPARAM ToDropParam(HDROP drop) { return reinterpret_cast<WPARAM>(drop); }

HDROP FromDropParam(WPARAM value) {
    HDROP drop = reinterpret_cast<HDROP>(value);
    return IsLive(drop) ? drop : nullptr;
}

}  // namespace win
