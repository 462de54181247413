// SDL's audio for the wave output: a queue-mode device fed one buffer at a
// time (SDL's own thread drains the queue; the program only looks at how
// much is left).
#pragma once
#include <cstdint>

#include "platform/sys/wave_file.h"

namespace win::sdl_audio {

// 0 when no device could be opened.
uint32_t Open(const WAVEFORMAT& format);
void Close(uint32_t device);
bool Queue(uint32_t device, const void* bytes, uint32_t count);
void SetPaused(uint32_t device, bool paused);
void Clear(uint32_t device);
// Bytes queued and not yet handed to the device.
uint32_t Queued(uint32_t device);

}  // namespace win::sdl_audio
