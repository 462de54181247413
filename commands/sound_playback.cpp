/*
 * Plays one WAVE file at a time through the system's wave output, and handles volume and device
 * choice beside it. PlayWaveFile checks the file, opens the device, loads the samples and, once
 * the write succeeds, leaves the sound in Current, whose non-null device marks it as playing.
 * StopSound ends it, called by a command or by HandleWaveDoneMessage when the device's done
 * message reaches the hidden window. That message has to be dispatched to be noticed, so code
 * waiting for the end must keep calling PumpSoundMessage or run a message loop.
 */
#include "commands/sound_playback.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/wave_out.h"
#include "platform/util/files.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "platform/win/win.h"
#include "script/tool_names.h"

namespace {

constexpr char kNotifyClassName[] = "LumbraSoundNotify";
// How long PumpSoundMessage waits for a message at most.
constexpr win::DWORD kPumpWaitMs = 10;

// The current sound: the open device, its one header and the samples.
struct CurrentSound {
    // Null means no sound; IsPlaying tests nothing else, so this is set after the write has
    // succeeded and cleared when the sound is stopped.
    win::HWAVEOUT device = nullptr;
    // The device works from this header after PlayWaveFile has returned, so it must live here and
    // not on the stack.
    win::WAVEHDR header{};
    // Locked for as long as the sound exists, because header.lpData points into it.
    OwnedHandle data;
    bool paused = false;
};
CurrentSound Current;

win::HWND NotifyWindow = nullptr;
// -1 until SelectWaveDevice succeeds. PlayWaveFile opens WAVE_MAPPER whatever is chosen here.
int32_t SelectedDevice = -1;
win::WAVEOUTCAPS SelectedCaps{};

win::LRESULT NotifyWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::MM_WOM_DONE) return HandleWaveDoneMessage(window, message, wParam, lParam);
    return win::DefWindowProc(window, message, wParam, lParam);
}

// The hidden window the device reports to; null without a window system.
win::HWND EnsureNotifyWindow() {
    // IsWindow catches a remembered window that has been destroyed meanwhile; a new one is then
    // made.
    if (NotifyWindow != nullptr && win::IsWindow(NotifyWindow)) return NotifyWindow;
    NotifyWindow = nullptr;
    if (!win::WindowSystemRunning()) return nullptr;
    win::WNDCLASS existing{};
    // A window class outlives its windows, and registering the name twice would fail, so it is
    // registered just when it is not there yet.
    if (!win::GetClassInfo(nullptr, kNotifyClassName, &existing)) {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = &NotifyWindowProc;
        wc.lpszClassName = kNotifyClassName;
        if (win::RegisterClass(&wc) == 0) return nullptr;
    }
    NotifyWindow = win::CreateWindow(kNotifyClassName, "", win::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // It is never shown: nothing of it waits to be painted.
    if (NotifyWindow != nullptr) win::ValidateRect(NotifyWindow, nullptr);
    return NotifyWindow;
}

// The sound file opened for reading (not under a script's name).
class SoundFile {
public:
    explicit SoundFile(const char* name) {
        unsigned char counted[256];
        CStringToPString(name, counted);
        // A name too long for a counted string leaves ref_ unset, and open() then answers false as
        // for a file that can't be opened.
        if (std::strlen(name) <= 255) ref_ = OpenScriptFile(counted, kFileModeRead);
    }
    ~SoundFile() {
        if (ref_ != kNoFileRef) CloseFileRef(ref_);
    }
    // A copy would close the same file reference a second time.
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    bool open() const { return ref_ != kNoFileRef; }
    // A negative length becomes 0 here, since the cast alone would turn it into a huge one.
    uint64_t length() const { return uint64_t(std::max<int64_t>(0, GetFileLength(ref_))); }
    // Succeeds just when the seek lands exactly on the offset and all the bytes arrive; a short
    // read, as from a truncated file, is a failure.
    bool Read(uint64_t offset, void* out, uint32_t count) const {
        return SeekFile(ref_, int64_t(offset), kSeekFromStart) == int64_t(offset) &&
               ReadFileBytes(ref_, out, count) == int32_t(count);
    }

private:
    FileRef ref_ = kNoFileRef;
};

bool IsPlaying() { return Current.device != nullptr; }
bool IsPlayingForPlayer() { return IsPlaying(); }
void PumpForPlayer() { PumpSoundMessage(); }
const SoundPlayerState kPlayer{&PumpForPlayer, &IsPlayingForPlayer};

}  // namespace

int32_t PlayWaveFile(const char* fileName) {
    if (fileName == nullptr) return kErrCantFindSoundFile;
    SoundFile file(fileName);
    if (!file.open()) return kErrCantFindSoundFile;
    const win::WaveByteReader read = [&file](uint64_t offset, void* out, uint32_t count) {
        return file.Read(offset, out, count);
    };
    win::WaveChunkPlace formatPlace, dataPlace;
    if (win::FindWaveChunks(read, file.length(), &formatPlace, &dataPlace) != win::kWaveWalkOk)
        return kErrNotAWaveFile;

    win::WAVEFORMAT format{};
    {
        OwnedHandle formatBytes(AllocHandle(formatPlace.size));
        if (!formatBytes) return kErrNoMemoryForSound;
        HandleLock bytes(formatBytes.get());
        if (!file.Read(formatPlace.offset, bytes.data(), formatPlace.size)) return kErrNotAWaveFile;
        win::ReadWaveFormat(bytes.data(), formatPlace.size, &format);
    }
    // WAVE_FORMAT_QUERY asks whether the format can be played without opening a device, so an
    // unplayable format gets its own error, apart from a device that can't be opened.
    if (format.wFormatTag != win::WAVE_FORMAT_PCM ||
        win::waveOutOpen(nullptr, win::WAVE_MAPPER, &format, 0, 0, win::WAVE_FORMAT_QUERY) != win::MMSYSERR_NOERROR)
        return kErrUnknownWaveFormat;
    if (!dataPlace.found || dataPlace.size == 0) return kErrNotAWaveFile;

    // The window must exist before the device is opened, because CALLBACK_WINDOW names it as the
    // receiver of the done message. Without a window system the sound therefore fails with
    // kErrCantOpenOutputDevice.
    const win::HWND window = EnsureNotifyWindow();
    win::HWAVEOUT device = nullptr;
    if (window == nullptr || win::waveOutOpen(&device, win::WAVE_MAPPER, &format, reinterpret_cast<uintptr_t>(window),
                                              0, win::CALLBACK_WINDOW) != win::MMSYSERR_NOERROR)
        return kErrCantOpenOutputDevice;
    // From here on every failure closes the device and frees the samples.
    ScopeExit closeDevice([&] { win::waveOutClose(device); });

    // Samples beyond kMaxWaveData are not even allocated; they give the same error as a failed
    // allocation.
    OwnedHandle data(dataPlace.size <= win::kMaxWaveData ? AllocHandle(dataPlace.size) : nullptr);
    if (!data) return kErrNoMemoryForSound;
    {
        HandleLock bytes(data.get());
        if (!file.Read(dataPlace.offset, bytes.data(), dataPlace.size)) return kErrNotAWaveFile;
    }
    win::WAVEHDR header{};
    // The lock used for reading ended with its block. This one fixes the samples in place for the
    // whole time the device plays them.
    header.lpData = static_cast<char*>(LockHandle(data.get()));
    header.dwBufferLength = dataPlace.size;
    // Declared after data, so on a failure the samples are unlocked before data frees them, and
    // the device is closed last.
    ScopeExit unlock([&] { UnlockHandle(data.get()); });
    if (win::waveOutPrepareHeader(device, &header, sizeof header) != win::MMSYSERR_NOERROR) return kErrNoMemoryForSound;
    Current.header = header;
    if (win::waveOutWrite(device, &Current.header, sizeof Current.header) != win::MMSYSERR_NOERROR) {
        win::waveOutUnprepareHeader(device, &Current.header, sizeof Current.header);
        return kErrCantPlaySound;
    }
    // The sound plays on; the samples stay locked until it is stopped.
    unlock.Dismiss();
    // Dismissing both guards passes the open device and the locked samples to Current; from now on
    // StopSound must release them.
    closeDevice.Dismiss();
    Current.device = device;
    Current.data = std::move(data);
    Current.paused = false;
    return 0;
}

void StopSound(bool consumeDone) {
    if (!IsPlaying()) return;
    // The order matters: the reset makes the device give up the buffer, which can't be unprepared
    // while it is queued, and the samples may be unlocked and freed only when the device no longer
    // uses them.
    win::waveOutReset(Current.device);
    win::waveOutUnprepareHeader(Current.device, &Current.header, sizeof Current.header);
    win::waveOutClose(Current.device);
    if (Current.data) UnlockHandle(Current.data.get());
    Current.data.reset();
    Current.device = nullptr;
    Current.header = win::WAVEHDR{};
    Current.paused = false;
    if (consumeDone && NotifyWindow != nullptr) {
        win::MSG stale{};
        // A done message left behind carries the old device's handle. Should the next sound get
        // the same handle value, HandleWaveDoneMessage would take it for that sound's end and cut
        // it short. The filter leaves messages of other kinds and windows queued.
        while (win::PeekMessage(&stale, NotifyWindow, win::MM_WOM_DONE, win::MM_WOM_DONE, win::PM_REMOVE)) {
        }
    }
}

// wParam carries the handle of the device that finished. StopSound gets false because the message
// being handled has already left the queue.
win::LRESULT HandleWaveDoneMessage(win::HWND, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    // Only the current sound's own end ends it.
    if (message == win::MM_WOM_DONE && IsPlaying() && wParam == reinterpret_cast<win::WPARAM>(Current.device))
        StopSound(false);
    return 0;
}

int32_t SoundControl(const char* fileName, Handle, int32_t operation) {
    switch (operation) {
    case kSoundStop: StopSound(true); return 0;
    case kSoundPlay:
    // Stops the old sound and drops its done message first, since PlayWaveFile overwrites Current
    // without releasing what it held.
    case kSoundPlayMelody: StopSound(true); return PlayWaveFile(fileName);
    case kSoundResume:
        // The flag follows the device: it changes just when the call succeeds, and resuming a
        // sound that isn't paused does nothing.
        if (IsPlaying() && Current.paused && win::waveOutRestart(Current.device) == win::MMSYSERR_NOERROR)
            Current.paused = false;
        return 0;
    case kSoundPause:
        if (IsPlaying() && !Current.paused && win::waveOutPause(Current.device) == win::MMSYSERR_NOERROR)
            Current.paused = true;
        return 0;
    default: return 0;
    }
}

bool IsSoundPlaying() { return IsPlaying(); }
bool IsSoundPaused() { return IsPlaying() && Current.paused; }

void InitSound() {}

void ShutdownSound() {
    // Queued done messages need no removal here, because the window they are meant for is
    // destroyed next.
    StopSound(false);
    if (NotifyWindow != nullptr && win::IsWindow(NotifyWindow)) win::DestroyWindow(NotifyWindow);
    NotifyWindow = nullptr;
}

bool PumpSoundMessage() {
    if (!IsPlaying()) return true;
    if (!win::WindowSystemRunning()) return !IsPlaying();
    win::WaitMessageTimeout(kPumpWaitMs);
    win::MSG message{};
    // A quit stays in the queue for the main loop.
    if (win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE) && message.message != win::WM_QUIT &&
        win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&message);
        // This may run any window procedure, including the one that stops the sound, so IsPlaying
        // is asked again below.
        win::DispatchMessage(&message);
    }
    // The device's end is posted behind the message that noticed it; it
    // belongs to the same round.
    win::MSG done{};
    if (IsPlaying() && NotifyWindow != nullptr &&
        win::PeekMessage(&done, NotifyWindow, win::MM_WOM_DONE, win::MM_WOM_DONE, win::PM_REMOVE))
        win::DispatchMessage(&done);
    return !IsPlaying();
}

bool SetSoundVolume(uint32_t volume) {
    win::AUXCAPS caps{};
    if (win::auxGetDevCaps(0, &caps, sizeof caps) != win::MMSYSERR_NOERROR || !(caps.dwSupport & win::AUXCAPS_VOLUME))
        return false;
    // Without separate channels the low word gets the mean of both sides: left 0xFFFF and right 0
    // give 32767. Each half is rounded down, so full volume on both sides gives 65534.
    if (!(caps.dwSupport & win::AUXCAPS_LRVOLUME)) volume = (volume & 0xFFFF) / 2 + (volume >> 16) / 2;
    return win::auxSetVolume(0, volume) == win::MMSYSERR_NOERROR;
}

// A result of 0 can mean silence as well as a device without volume control or a failed call.
uint32_t GetSoundVolume() {
    win::AUXCAPS caps{};
    win::DWORD volume = 0;
    if (win::auxGetDevCaps(0, &caps, sizeof caps) != win::MMSYSERR_NOERROR || !(caps.dwSupport & win::AUXCAPS_VOLUME) ||
        win::auxGetVolume(0, &volume) != win::MMSYSERR_NOERROR)
        return 0;
    return volume;
}

bool SelectWaveDevice(int32_t number, const char* productName) {
    const win::UINT count = win::waveOutGetNumDevs();
    if (count == 0) return false;
    if (number >= 0) {
        // Devices are numbered from 0, so with 2 devices the number 2 is already refused. A
        // refusal leaves the earlier choice as it was.
        if (win::UINT(number) >= count) return false;
        SelectedDevice = number;
        win::waveOutGetDevCaps(win::UINT(number), &SelectedCaps, sizeof SelectedCaps);
        return true;
    }
    if (productName == nullptr) return false;
    auto same = [&](const char* name) {
        return EqualTextsByMode(name, uint32_t(std::strlen(name)), productName, uint32_t(std::strlen(productName)),
                                kCompareIgnoreCase);
    };
    // The present choice is tried first, so when two devices share a name, a second one chosen by
    // number stays chosen instead of giving way to the first.
    if (SelectedDevice >= 0 && same(SelectedCaps.szPname)) return true;
    for (win::UINT i = 0; i < count; ++i) {
        win::WAVEOUTCAPS caps{};
        if (win::waveOutGetDevCaps(i, &caps, sizeof caps) == win::MMSYSERR_NOERROR && same(caps.szPname)) {
            SelectedDevice = int32_t(i);
            SelectedCaps = caps;
            return true;
        }
    }
    return false;
}

int32_t SelectedWaveDevice() { return SelectedDevice; }

Handle ListWaveDevices() {
    const win::UINT count = win::waveOutGetNumDevs();
    if (count == 0) return nullptr;
    std::string names;
    for (win::UINT i = 0; i < count; ++i) {
        win::WAVEOUTCAPS caps{};
        win::waveOutGetDevCaps(i, &caps, sizeof caps);
        // The separator goes between names and not after the last: "A" and "B" give the 3 bytes A,
        // return, B.
        if (i > 0) names += '\r';
        names += caps.szPname;
    }
    // The handle is exactly as long as the text and has no terminating zero, so readers must go by
    // its size.
    Handle list = AllocHandle(uint32_t(names.size()));
    if (list != nullptr) CopyBytes(names.data(), HandleData(list), uint32_t(names.size()));
    return list;
}

Handle CopyToCStringHandle(const unsigned char* counted) {
    // One byte more than the text, for the zero: a counted "abc" takes 4 bytes.
    Handle text = AllocHandle(uint32_t(counted[0]) + 1);
    if (text == nullptr) return nullptr;
    auto* chars = static_cast<unsigned char*>(HandleData(text));
    CopyBytes(counted + 1, chars, counted[0]);
    chars[counted[0]] = 0;
    return text;
}

// The engine is given the address of kPlayer, which is static and so stays valid until the program
// ends.
void InstallSoundPlayback() { SetSoundPlayerState(&kPlayer); }
