// A text view's scroll origin and geometry: the record's view rectangle is
// the view's rectangle, its destination that rectangle moved up and left by
// the origin. Vertical scrolling goes by whole lines, horizontal scrolling by
// pixels over a fixed width of 2,000.
#pragma once
#include <cstdint>

#include "runtime/call.h"
#include "text/text_edit_record.h"

inline constexpr int32_t kHorizontalScrollWidth = 2000;
inline constexpr int16_t kHorizontalScrollStep = 16;

// Scroll kinds of TextOpScroll.
inline constexpr int16_t kScrollLineUp = 1;
inline constexpr int16_t kScrollLineDown = 2;
inline constexpr int16_t kScrollPageUp = 3;
inline constexpr int16_t kScrollPageDown = 4;
inline constexpr int16_t kScrollToLine = 5;
inline constexpr int16_t kScrollToPixel = 6;

// The kind and value of a scroll as one word: kind low, value high.
constexpr int32_t ScrollCode(int16_t kind, int16_t value) {
    return int32_t(uint32_t(uint16_t(value)) << 16 | uint16_t(kind));
}
constexpr int16_t ScrollKindOf(int32_t code) { return int16_t(code & 0xFFFF); }
constexpr int16_t ScrollValueOf(int32_t code) { return int16_t(uint32_t(code) >> 16); }

void TextOpGetScrollOffset(TextEditRecord* record, ObjectHandle view, PortPoint* offset);
bool TextOpSetOrigin(TextEditRecord* record, ObjectHandle view, PortPoint* newOrigin, PortPoint oldOrigin);
void TextOpBindToOrigin(TextEditRecord* record, uint32_t fixedTop, PortPoint origin, int16_t topLine);
int32_t TextOpScroll(TextEditRecord* record, ObjectHandle view, bool byLines, int32_t kindAndValue);
void TextOpGetScrollInfo(TextEditRecord* record, ObjectHandle view, bool vertical, int32_t* minimum,
                         int32_t* maximum, int32_t* current);
int32_t TextOpSelView(TextEditRecord* record, ObjectHandle view, int16_t direction);
bool AutoScrollToSelection(TextEditRecord* record, ObjectHandle view, const PortPoint* point, uint16_t offset,
                           ObjectHandle object, ObjectHandle window);
void TextOpSetRect(TextEditRecord* record, ObjectHandle view, const PortRect& rectangle,
                   const ClassRecord* superclass);

// The view's status word and origin through its operations (0 and 0, 0
// without a view).
uint16_t TextViewStatus(ObjectHandle view);
PortPoint TextViewOrigin(ObjectHandle view);
