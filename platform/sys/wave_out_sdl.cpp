/*
 * Plays sound through one SDL device in queue mode. Open takes a reference on SDL's audio
 * subsystem and Close gives it back, so each successful Open needs one Close; the id that Open
 * returns is what the other calls act on.
 */
#include "platform/sys/wave_out_sdl.h"

#include <SDL.h>

namespace win::sdl_audio {

uint32_t Open(const WAVEFORMAT& format) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{};
    want.freq = int(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format.nChannels);
    want.samples = 4096;
    want.callback = nullptr;   // queue mode
    // No format changes are allowed, so queued bytes stay in the caller's format. The device
    // starts paused.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

void Close(uint32_t device) {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Queue(uint32_t device, const void* bytes, uint32_t count) {
    return SDL_QueueAudio(device, bytes, count) == 0;
}

void SetPaused(uint32_t device, bool paused) { SDL_PauseAudioDevice(device, paused ? 1 : 0); }
void Clear(uint32_t device) { SDL_ClearQueuedAudio(device); }
uint32_t Queued(uint32_t device) { return SDL_GetQueuedAudioSize(device); }

}  // namespace win::sdl_audio
