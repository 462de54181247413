/*
 * Plays one prepared buffer at a time on each open device, through SDL, as timed silence or into a
 * WAVE file, and posts MM_WOM_DONE when the buffer ends. waveOutOpen enters the device in Devices,
 * where the other handle calls look it up before touching it. A header is prepared, written and,
 * once done, unprepared. Writing starts a timer whose Tick leads to Finish; waveOutReset gets
 * there early. Silent and file devices go by the clock, SDL by its queue running empty. The master
 * volume is shared by the devices but shapes only samples queued to SDL.
 */
#include "platform/sys/wave_out.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sys/profile.h"
#include "platform/sys/wave_out_sdl.h"
#include "platform/win/win.h"

namespace win {

struct WaveOutDevice {
    SoundOutputKind kind = SoundOutputKind::kSilent;
    WAVEFORMAT format{};
    HWND callback = nullptr;
    std::string filePath;
    // Zero stands for no SDL device, which is also how a failed open shows.
    uint32_t sdl = 0;
    // The caller's header, not a copy: it and its samples must stay in place until Finish lets go
    // of them. Null when idle.
    WAVEHDR* playing = nullptr;
    // Can be set with no buffer playing; a buffer written then waits for waveOutRestart.
    bool paused = false;
    // Silent and file devices keep time: the buffer's length, the time
    // played before the current run, and when that run began.
    DWORD durationMs = 0;
    DWORD playedMs = 0;
    DWORD runStart = 0;
    // Zero when no timer runs. Tick finds its device by this id.
    UINT_PTR timer = 0;
};

namespace {

constexpr char kSoundEnvironment[] = "LUMBRA_SOUND";
constexpr char kSoundDeviceKey[] = "SoundDevice";
constexpr char kDefaultSoundFile[] = "lumbra-sound.wav";
constexpr char kFilePrefix[] = "file:";
// How often SDL's queue is looked at.
constexpr UINT kSdlPollMs = 20;
constexpr DWORD kFullVolume = 0xFFFF;

// Indexed by device id, which is also the SoundOutputKind number, so the order must follow that
// enum.
const char* const kDeviceNames[kWaveOutDeviceCount] = {"Silent output", "SDL audio output", "WAVE file output"};

std::vector<WaveOutDevice*> Devices;
// The left level is in the low word, the right in the high word.
DWORD Volume = kFullVolume | (kFullVolume << 16);

// Compares pointers without following them, so a null or closed handle is simply not found.
bool Live(HWAVEOUT device) { return std::find(Devices.begin(), Devices.end(), device) != Devices.end(); }

std::string IniText(const char* key) {
    char value[1024] = {0};
    GetPrivateProfileString(kInitSectionName, key, "", value, int(sizeof value), kProgramSettingsName);
    return value;
}

// Only the text is lowered, so word must be given in lower case.
bool SameWord(const std::string& text, const char* word) {
    if (text.size() != std::strlen(word)) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

// The choice as written: the environment's word, else the settings file's.
std::string ChoiceText() {
    const char* environment = std::getenv(kSoundEnvironment);
    if (environment != nullptr && environment[0] != '\0') return environment;
    return IniText(kSoundDeviceKey);
}

bool IsFileChoice(const std::string& choice) {
    return SameWord(choice, "file") || choice.rfind(kFilePrefix, 0) == 0;
}

// The later time arithmetic rests on this check: rate and block size can't be zero, so the
// divisions by them are sound. 16-bit stereo needs a block of 4. nAvgBytesPerSec is neither
// checked nor used.
bool FormatPlayable(const WAVEFORMAT& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 192000) return false;
    return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

uint64_t BytesPerSecond(const WAVEFORMAT& f) { return uint64_t(f.nSamplesPerSec) * f.nBlockAlign; }

// Rounds up so that a buffer with any bytes lasts at least 1 ms: 100 bytes at 22050 bytes a second
// take 4.5 ms and count as 5.
DWORD DurationMs(const WAVEFORMAT& f, uint32_t bytes) {
    const uint64_t perSecond = BytesPerSecond(f);
    return DWORD((uint64_t(bytes) * 1000 + perSecond - 1) / perSecond);
}

void Tick(HWND, UINT, UINT_PTR id, DWORD);

void StopTimer(WaveOutDevice* d) {
    if (d->timer != 0) KillTimer(nullptr, d->timer);
    d->timer = 0;
}

// SDL keeps one repeating poll timer through pauses; the other kinds get a fresh timer for what is
// left, so 400 ms played of 1000 asks for 600. The minimum of 1 covers an empty buffer or a pause
// at the very end. False means no timer could be had, and the buffer would never finish by itself.
bool StartRun(WaveOutDevice* d) {
    d->runStart = GetTickCount();
    if (d->kind == SoundOutputKind::kSdl) {
        if (d->timer == 0) d->timer = SetTimer(nullptr, 0, kSdlPollMs, &Tick);
    } else {
        StopTimer(d);
        d->timer = SetTimer(nullptr, 0, std::max<DWORD>(1, d->durationMs - d->playedMs), &Tick);
    }
    return d->timer != 0;
}

// The bytes that playedMs covers, whole sample frames only.
uint32_t PlayedBytes(const WaveOutDevice* d) {
    const WAVEHDR* h = d->playing;
    // A full run takes the buffer as it is, including an incomplete last frame that the rounding
    // below would drop.
    if (d->playedMs >= d->durationMs) return h->dwBufferLength;
    // At 176400 bytes a second, 15 ms give 2646 bytes, cut to 2644 for 4-byte frames.
    const uint64_t bytes = uint64_t(d->playedMs) * BytesPerSecond(d->format) / 1000;
    return uint32_t(std::min<uint64_t>(bytes - bytes % d->format.nBlockAlign, h->dwBufferLength));
}

// The buffer ends: what was played is written (file device), the header
// marked done and the callback window told.
void Finish(WaveOutDevice* d) {
    StopTimer(d);
    WAVEHDR* h = d->playing;
    if (h == nullptr) return;
    // Each finished buffer replaces the file's former contents. This must come before playing is
    // cleared, since PlayedBytes reads the header through it.
    if (d->kind == SoundOutputKind::kFile)
        WriteWaveFile(d->filePath, d->format, reinterpret_cast<const uint8_t*>(h->lpData), PlayedBytes(d));
    h->dwFlags = (h->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
    // The device is free before the message goes out, so its receiver can write the next buffer at
    // once.
    d->playing = nullptr;
    d->paused = false;
    PostMessage(d->callback, MM_WOM_DONE, reinterpret_cast<WPARAM>(d), reinterpret_cast<LPARAM>(h));
}

void Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = std::find_if(Devices.begin(), Devices.end(), [id](WaveOutDevice* d) { return d->timer == id; });
    // A tick that arrives after its timer was stopped matches no device and is dropped.
    if (it == Devices.end()) return;
    WaveOutDevice* d = *it;
    if (d->kind == SoundOutputKind::kSdl) {
        // While paused, the buffer is held even if the queue is empty.
        if (!d->paused && sdl_audio::Queued(d->sdl) == 0) Finish(d);
        return;
    }
    // Marks the whole buffer as played, so that Finish writes all of it.
    d->playedMs = d->durationMs;
    Finish(d);
}

// The samples scaled by the master volume (its left level).
std::vector<uint8_t> ScaledSamples(const WAVEFORMAT& f, const WAVEHDR* h) {
    // Works on a copy; the caller's samples stay unscaled.
    std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(h->lpData),
                             reinterpret_cast<const uint8_t*>(h->lpData) + h->dwBufferLength);
    const int32_t level = int32_t(Volume & 0xFFFF);
    if (level == int32_t(kFullVolume)) return out;
    if (f.wBitsPerSample == 8) {
        // 8-bit samples are unsigned around 128, so only the distance from 128 is scaled: 228 at
        // level 32767 becomes 177.
        for (uint8_t& s : out) s = uint8_t(128 + (int32_t(s) - 128) * level / int32_t(kFullVolume));
    } else {
        // 16-bit samples are signed and little-endian. The largest product, -32768 times 65534,
        // still fits 32 bits. An odd last byte is left alone.
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            const int32_t s = int16_t(uint16_t(out[i] | (out[i + 1] << 8))) * level / int32_t(kFullVolume);
            out[i] = uint8_t(s);
            out[i + 1] = uint8_t(uint16_t(s) >> 8);
        }
    }
    return out;
}

}  // namespace

SoundOutputKind ChosenSoundOutput() {
    const std::string choice = ChoiceText();
    if (SameWord(choice, "null") || SameWord(choice, "silent")) return SoundOutputKind::kSilent;
    if (SameWord(choice, "sdl")) return SoundOutputKind::kSdl;
    if (IsFileChoice(choice)) return SoundOutputKind::kFile;
    // An empty or unknown choice follows the window backend.
    return BackendName() == "sdl" ? SoundOutputKind::kSdl : SoundOutputKind::kSilent;
}

// A path after "file:" is used as written, while a configured or default name goes through
// ProfileFilePath. The answer doesn't depend on the chosen kind, so a file device opened by its id
// gets a path too.
std::string SoundOutputFilePath() {
    const std::string choice = ChoiceText();
    if (choice.rfind(kFilePrefix, 0) == 0 && choice.size() > std::strlen(kFilePrefix))
        return choice.substr(std::strlen(kFilePrefix));
    const std::string configured = IniText(kSoundFileSettingName);
    return ProfileFilePath(configured.empty() ? kDefaultSoundFile : configured.c_str());
}

UINT waveOutGetNumDevs() { return kWaveOutDeviceCount; }

MMRESULT waveOutGetDevCaps(UINT device, WAVEOUTCAPS* caps, UINT size) {
    if (device == WAVE_MAPPER) device = UINT(ChosenSoundOutput());
    if (device >= kWaveOutDeviceCount) return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || size < sizeof(WAVEOUTCAPS)) return MMSYSERR_ERROR;
    *caps = WAVEOUTCAPS{};
    // The cleared record supplies the final zero when a name fills the field.
    std::strncpy(caps->szPname, kDeviceNames[device], sizeof caps->szPname - 1);
    caps->wChannels = 2;
    caps->dwSupport = device == UINT(SoundOutputKind::kSdl) ? DWORD(1) : DWORD(0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* device, UINT id, const WAVEFORMAT* format, uintptr_t callback, uintptr_t,
                     DWORD flags) {
    if (id != WAVE_MAPPER && id >= kWaveOutDeviceCount) return MMSYSERR_BADDEVICEID;
    if (format == nullptr || !FormatPlayable(*format)) return WAVERR_BADFORMAT;
    // A format query ends before the device pointer is looked at, so that may be null here.
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (device == nullptr) return MMSYSERR_ERROR;
    *device = nullptr;
    auto* d = new WaveOutDevice;
    d->kind = id == WAVE_MAPPER ? ChosenSoundOutput() : SoundOutputKind(id);
    d->format = *format;
    d->callback = (flags & CALLBACK_WINDOW) ? reinterpret_cast<HWND>(callback) : nullptr;
    // The path is settled at opening; later changes of the settings don't move an open device's
    // output.
    if (d->kind == SoundOutputKind::kFile) d->filePath = SoundOutputFilePath();
    // A failed SDL open drops the device before it is listed, and the caller's handle stays null.
    if (d->kind == SoundOutputKind::kSdl && (d->sdl = sdl_audio::Open(*format)) == 0) {
        delete d;
        return MMSYSERR_NODRIVER;
    }
    Devices.push_back(d);
    *device = d;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    if (!Live(device)) return MMSYSERR_INVALHANDLE;
    // A playing buffer must end or be reset first, as its header is still in use.
    if (device->playing != nullptr) return WAVERR_STILLPLAYING;
    StopTimer(device);
    sdl_audio::Close(device->sdl);
    std::erase(Devices, device);
    delete device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
    if (!Live(device)) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_ERROR;
    // Preparing only sets the flag that waveOutWrite asks for.
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
    if (!Live(device)) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_ERROR;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size) {
    if (!Live(device)) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_ERROR;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    // There is no queue of headers: the next write has to wait for the current buffer's end.
    if (device->playing != nullptr) return WAVERR_STILLPLAYING;
    device->durationMs = DurationMs(device->format, header->dwBufferLength);
    device->playedMs = 0;
    if (device->kind == SoundOutputKind::kSdl) {
        const std::vector<uint8_t> samples = ScaledSamples(device->format, header);
        // Queued before the header is marked, so a refusal leaves its flags as they were.
        if (!sdl_audio::Queue(device->sdl, samples.data(), uint32_t(samples.size()))) return MMSYSERR_ERROR;
        // Finish and waveOutReset clear the paused flag without telling SDL, so the state is sent
        // again with each buffer.
        sdl_audio::SetPaused(device->sdl, device->paused);
    }
    device->playing = header;
    header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
    if (device->paused) return MMSYSERR_NOERROR;
    if (!StartRun(device)) {
        // Without a timer the end would go unnoticed, so the write is undone and no done message
        // is posted.
        sdl_audio::Clear(device->sdl);
        device->playing = nullptr;
        header->dwFlags &= ~WHDR_INQUEUE;
        return MMSYSERR_ERROR;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
    if (!Live(device)) return MMSYSERR_INVALHANDLE;
    if (device->paused) return MMSYSERR_NOERROR;
    device->paused = true;
    if (device->kind == SoundOutputKind::kSdl) {
        sdl_audio::SetPaused(device->sdl, true);
    } else if (device->playing != nullptr) {
        StopTimer(device);
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        // The limit covers a timer that is overdue.
        device->playedMs = std::min(device->durationMs, device->playedMs + (GetTickCount() - device->runStart));
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
    if (!Live(device)) return MMSYSERR_INVALHANDLE;
    if (!device->paused) return MMSYSERR_NOERROR;
    device->paused = false;
    if (device->kind == SoundOutputKind::kSdl) sdl_audio::SetPaused(device->sdl, false);
    // Also gives a buffer written during the pause its first timer.
    if (device->playing != nullptr && !StartRun(device)) return MMSYSERR_ERROR;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    if (!Live(device)) return MMSYSERR_INVALHANDLE;
    if (device->kind == SoundOutputKind::kSdl) sdl_audio::Clear(device->sdl);
    // Counts the current run before Finish turns playedMs into file bytes. A paused device has
    // already counted it.
    if (device->playing != nullptr && !device->paused && device->kind != SoundOutputKind::kSdl)
        device->playedMs = std::min(device->durationMs, device->playedMs + (GetTickCount() - device->runStart));
    Finish(device);
    // Finish returns early when nothing plays, so an idle paused device is released here.
    device->paused = false;
    return MMSYSERR_NOERROR;
}

UINT auxGetNumDevs() { return 1; }

MMRESULT auxGetDevCaps(UINT device, AUXCAPS* caps, UINT size) {
    if (device != 0) return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || size < sizeof(AUXCAPS)) return MMSYSERR_ERROR;
    *caps = AUXCAPS{};
    std::strncpy(caps->szPname, "Master volume", sizeof caps->szPname - 1);
    caps->dwSupport = AUXCAPS_VOLUME;
    return MMSYSERR_NOERROR;
}

// Takes effect with the next buffer written; samples already queued keep their old level.
MMRESULT auxSetVolume(UINT device, DWORD volume) {
    if (device != 0) return MMSYSERR_BADDEVICEID;
    Volume = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT auxGetVolume(UINT device, DWORD* volume) {
    if (device != 0) return MMSYSERR_BADDEVICEID;
    if (volume == nullptr) return MMSYSERR_ERROR;
    *volume = Volume;
    return MMSYSERR_NOERROR;
}

}  // namespace win
