// Wave output and the auxiliary volume, with the old call names.
//
// Three output devices, each played in real time on the window system's
// clock (the headless backend's virtual clock too): a silent one, SDL's
// audio, and one that writes what was played to a WAVE file. The wave
// mapper is the one the settings choose: LUMBRA_SOUND ("null", "sdl",
// "file" or "file:PATH") when set, else LUMBRA.INI's [Init] SoundDevice
// (the same words) with SoundFile for the file device's path; without
// either, SDL when the display is SDL's and the silent device otherwise.
//
// A written buffer ends with MM_WOM_DONE posted to the callback window
// (wParam the device, lParam the header); waveOutReset ends it at once the
// same way. Everything runs on the program's thread: the devices are looked
// at by window-system timers, never from another thread.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sys/sys_types.h"
#include "platform/sys/wave_file.h"

namespace win {

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;
using MMRESULT = UINT;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr UINT WAVE_MAPPER = UINT(-1);
inline constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
inline constexpr DWORD CALLBACK_WINDOW = 0x00010000;

inline constexpr UINT MM_WOM_OPEN = 0x3BB;
inline constexpr UINT MM_WOM_CLOSE = 0x3BC;
inline constexpr UINT MM_WOM_DONE = 0x3BD;

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    uintptr_t dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    uintptr_t reserved;
};
inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEOUTCAPS {
    uint16_t wMid;
    uint16_t wPid;
    UINT vDriverVersion;
    char szPname[32];
    DWORD dwFormats;
    uint16_t wChannels;
    DWORD dwSupport;
};

struct AUXCAPS {
    uint16_t wMid;
    uint16_t wPid;
    UINT vDriverVersion;
    char szPname[32];
    uint16_t wTechnology;
    DWORD dwSupport;
};
inline constexpr DWORD AUXCAPS_VOLUME = 0x0001;
inline constexpr DWORD AUXCAPS_LRVOLUME = 0x0002;

// The devices, in their numbers' order.
enum class SoundOutputKind { kSilent = 0, kSdl = 1, kFile = 2 };
inline constexpr UINT kWaveOutDeviceCount = 3;
// The device the mapper stands for now, and the file device's host path.
SoundOutputKind ChosenSoundOutput();
std::string SoundOutputFilePath();

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT device, WAVEOUTCAPS* caps, UINT size);
// With WAVE_FORMAT_QUERY only asks whether the device takes the format
// (PCM, 1 or 2 channels, 8 or 16 bits, 1,000 to 192,000 samples a second,
// the block size channels × bytes per sample).
MMRESULT waveOutOpen(HWAVEOUT* device, UINT id, const WAVEFORMAT* format, uintptr_t callback, uintptr_t instance,
                     DWORD flags);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
// One buffer at a time; a second write while one plays is refused.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);

// One auxiliary device, the output's master volume (one level for both
// channels; low word left, high word right, 0xFFFF loudest).
UINT auxGetNumDevs();
MMRESULT auxGetDevCaps(UINT device, AUXCAPS* caps, UINT size);
MMRESULT auxSetVolume(UINT device, DWORD volume);
MMRESULT auxGetVolume(UINT device, DWORD* volume);

}  // namespace win
