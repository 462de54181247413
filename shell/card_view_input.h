// What the card view's mouse, keyboard and idle handling shares with the
// rest of the program: the idle pause, the selection zones of a selected
// part and their cursors, and the card navigation the keys ask for.
#pragma once
#include <cstdint>

#include "platform/util/rect.h"
#include "shell/card_view.h"

// Before this tick count the card views send no idle messages (0: no pause).
void SetIdleDeadline(uint32_t ticks);
uint32_t IdleDeadline();

// The zone of a part's rectangle under the point: 1-4 corners (top-left,
// top-right, bottom-left, bottom-right), 5-8 edges (top, left, bottom,
// right), 9 inside.
int16_t SelectionZoneAt(const PortRect& rect, PortPoint point);
// The cursor number of a zone (0: the arrow).
int16_t CursorForZone(int16_t zone);

// Card navigation by the keys; installed by the card windows (null: the
// keys find no card to go to). Relative positions: 0 first, 1 last,
// 4 previous, 5 next; history steps 0 back, 1 forth.
struct CardNavigation {
    bool (*goRelative)(CardView* view, int16_t position, int16_t mode);
    bool (*stepHistory)(CardView* view, int16_t direction, int16_t mode);
};
void SetCardNavigation(const CardNavigation* navigation);

inline constexpr int16_t kGoFirst = 0;
inline constexpr int16_t kGoLast = 1;
inline constexpr int16_t kGoPrevious = 4;
inline constexpr int16_t kGoNext = 5;
inline constexpr int16_t kNavigationMode = 7;
inline constexpr uint32_t kIdlePauseAfterReport = 300;
