// The moving stripes of selection frames, on the tick clock, and the mouse
// cursor by number.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

// The four patterns of the stripes, each the one before moved by one row.
inline constexpr uint8_t kMarchingAntsPhases[4][8] = {
    {0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC},
    {0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66},
    {0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99, 0x33},
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},
};
// The stripes move on at most every this many ticks and one more.
inline constexpr uint32_t kMarchingAntsInterval = 10;

// The current phase's pattern, moving on first when more than the interval
// has passed since the last move.
void NextMarchingAntsPattern(uint8_t* destination);
// Answers whether the running state changed; off also cancels a delayed start.
bool SetMarchingAnts(bool on);
// The animation starts by itself once `ticks` have passed.
void SetMarchingAntsDelay(uint32_t ticks);
// True when the animation runs and the stripes are due to move (the card
// view's idle time then redraws its selection frames).
bool MarchingAntsDue();
bool MarchingAntsRunning();
// Back to the start: running, phase 0, no deadline.
void ResetMarchingAnts();
// Makes the drawing layer's selection frames take their pattern from here.
void InstallMarchingAnts();

// The built-in cursors are numbers 0 to 56; any other names a cursor
// resource of the stack, made the mouse cursor. False when there is none.
inline constexpr int16_t kLastBuiltinCursor = 56;
bool SetCursorById(int16_t number, ObjectHandle stack);
