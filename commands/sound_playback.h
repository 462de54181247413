// Sound playback: one WAVE sound at a time, read whole into memory and
// handed to the wave output in one buffer, with stop, pause and resume; the
// master volume; and the choice of a wave device for extensions.
//
// The device tells the end of a buffer with MM_WOM_DONE to the sound's own
// hidden window, which passes it to HandleWaveDoneMessage.
#pragma once
#include <cstdint>

#include "platform/sys/sys_types.h"
#include "platform/util/handles.h"

// The errors a sound can give.
inline constexpr int32_t kErrSoundNotFound = 142;
inline constexpr int32_t kErrCantFindSoundFile = 206;
inline constexpr int32_t kErrNotAWaveFile = 207;
inline constexpr int32_t kErrUnknownWaveFormat = 208;
inline constexpr int32_t kErrCantOpenOutputDevice = 209;
inline constexpr int32_t kErrCantPlaySound = 210;
inline constexpr int32_t kErrNoMemoryForSound = 368;

// SoundControl's operations.
inline constexpr int32_t kSoundStop = 0;
inline constexpr int32_t kSoundPlay = 1;
inline constexpr int32_t kSoundPlayMelody = 2;
inline constexpr int32_t kSoundResume = 3;
inline constexpr int32_t kSoundPause = 4;

// Starts playing the file (zero-terminated, system text); 0 or an error.
// The caller stops any current sound first.
int32_t PlayWaveFile(const char* fileName);
// 0 or an error. Stop; play (the melody, when given, is the caller's: the
// file is what plays); resume and pause do nothing without a sound.
int32_t SoundControl(const char* fileName, Handle melody, int32_t operation);
// Ends the current sound and frees it; with consumeDone the MM_WOM_DONE
// that ending it posts is taken from the queue, so it is never handled.
void StopSound(bool consumeDone);
win::LRESULT HandleWaveDoneMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
bool IsSoundPlaying();
bool IsSoundPaused();

void InitSound();
void ShutdownSound();

// True at once without a sound; otherwise waits briefly for one message
// (never blocking the program), handles it (a quit message is left where
// it is, for the main loop) and answers whether the sound has ended.
bool PumpSoundMessage();

// Low word left, high word right (0xFFFF loudest).
bool SetSoundVolume(uint32_t volume);
uint32_t GetSoundVolume();

// For extensions: a device by number, or (number -1) by product name.
bool SelectWaveDevice(int32_t number, const char* productName);
int32_t SelectedWaveDevice();
// The product names, one per line; null without devices.
Handle ListWaveDevices();
// A new handle with the counted string as zero-terminated text.
Handle CopyToCStringHandle(const unsigned char* counted);

// Installs the sound as the engine's player (the sound function) and
// closes it at shutdown through the engine's shutdown step.
void InstallSoundPlayback();
