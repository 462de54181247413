// The wave output on the headless window system's virtual clock: formats,
// the choice of device, the silent device's pacing with pause, restart and
// reset, the file device's output, and the volume.
#include "platform/sys/wave_out.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/temp_folder.h"
#include "win_test_support.h"

using namespace wintest;

namespace {

// Drives the waveOut calls on a virtual clock, so that a second of sound passes without waiting.
// The fixture makes a window that records its messages, one second of samples and a single header
// that the tests share. A sound goes through Open, Play and After, which moves the clock and then
// pumps messages, and its end is seen as an MM_WOM_DONE counted by Dones. Close works only once
// the sound has ended or been reset, because a playing header cannot be unprepared. The
// LUMBRA_SOUND variable picks the device, so it is set before Open.
const WAVEFORMAT kMono8{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8};

class WaveOutTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        RegisterSimple("WaveOutTestWindow", RecordingProc);
        window_ = CreateWindow("WaveOutTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        setenv("LUMBRA_SOUND", "null", 1);
        // At 8000 bytes a second these 8000 bytes last 1000 ms, which the times in the tests rely
        // on.
        samples_.resize(8000);   // one second
        for (size_t i = 0; i < samples_.size(); ++i) samples_[i] = uint8_t(i * 7);
        // The header points into the vector's own storage, so samples_ must not be resized while a
        // sound plays.
        header_.lpData = reinterpret_cast<char*>(samples_.data());
        header_.dwBufferLength = uint32_t(samples_.size());
    }
    void TearDown() override {
        unsetenv("LUMBRA_SOUND");
        WinTest::TearDown();
    }
    HWAVEOUT Open() {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &kMono8, reinterpret_cast<uintptr_t>(window_), 0, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
        return device;
    }
    void Play(HWAVEOUT device) {
        ASSERT_EQ(waveOutPrepareHeader(device, &header_, sizeof header_), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &header_, sizeof header_), MMSYSERR_NOERROR);
    }
    void Close(HWAVEOUT device) {
        EXPECT_EQ(waveOutUnprepareHeader(device, &header_, sizeof header_), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
    // Moves the clock on and handles what is due.
    void After(DWORD ms) {
        // The clock goes first: the done notice falls due by it, and pumping then brings the
        // notice to the window's log.
        AdvanceClock(ms);
        PumpMessages();
    }
    int Dones() { return CountOf(window_, MM_WOM_DONE); }

    HWND window_ = nullptr;
    std::vector<uint8_t> samples_;
    WAVEHDR header_{};
};

TEST_F(WaveOutTest, TakesPlainPcmOnly) {
    struct Case {
        WAVEFORMAT format;
        MMRESULT expected;
    };
    // A format's fields must agree with each other. Two channels of 8 bits need a block of 2
    // bytes, so the fifth case fails on its block size of 1 alone.
    const Case cases[] = {
        {kMono8, MMSYSERR_NOERROR},
        {{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16}, MMSYSERR_NOERROR},
        {{2, 1, 8000, 4000, 256, 4}, WAVERR_BADFORMAT},                 // ADPCM
        {{WAVE_FORMAT_PCM, 1, 8000, 24000, 3, 24}, WAVERR_BADFORMAT},   // 24 bits
        {{WAVE_FORMAT_PCM, 2, 8000, 8000, 1, 8}, WAVERR_BADFORMAT},     // wrong block size
        {{WAVE_FORMAT_PCM, 3, 8000, 24000, 3, 8}, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 1, 0, 0, 1, 8}, WAVERR_BADFORMAT},
    };
    // With WAVE_FORMAT_QUERY no device is opened, so a null handle pointer is allowed and there is
    // nothing to close.
    for (const Case& c : cases)
        EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &c.format, 0, 0, WAVE_FORMAT_QUERY), c.expected)
            << c.format.wFormatTag << " " << c.format.wBitsPerSample;
}

TEST_F(WaveOutTest, TheEnvironmentChoosesTheDevice) {
    EXPECT_EQ(ChosenSoundOutput(), SoundOutputKind::kSilent);
    setenv("LUMBRA_SOUND", "SDL", 1);
    EXPECT_EQ(ChosenSoundOutput(), SoundOutputKind::kSdl);
    setenv("LUMBRA_SOUND", "file:/tmp/played.wav", 1);
    EXPECT_EQ(ChosenSoundOutput(), SoundOutputKind::kFile);
    EXPECT_EQ(SoundOutputFilePath(), "/tmp/played.wav");
    setenv("LUMBRA_SOUND", "bogus", 1);
    // Headless: the silent device.
    EXPECT_EQ(ChosenSoundOutput(), SoundOutputKind::kSilent);
    EXPECT_EQ(waveOutGetNumDevs(), kWaveOutDeviceCount);
    WAVEOUTCAPS caps{};
    // Devices count from 0, so 2 is the last one and 3 is refused.
    ASSERT_EQ(waveOutGetDevCaps(2, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "WAVE file output");
    EXPECT_EQ(waveOutGetDevCaps(3, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveOutTest, TheSilentDeviceKeepsTime) {
    HWAVEOUT device = Open();
    Play(device);
    // While the header is queued it can be neither written again nor unprepared, and the device
    // cannot be closed.
    EXPECT_EQ(waveOutWrite(device, &header_, sizeof header_), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header_, sizeof header_), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
    // One millisecond short of the full second, to show that the notice does not come early.
    After(999);
    EXPECT_EQ(Dones(), 0);
    After(1);
    ASSERT_EQ(Dones(), 1);
    EXPECT_EQ(Log().back().lParam, reinterpret_cast<LPARAM>(&header_));
    EXPECT_EQ(Log().back().wParam, reinterpret_cast<WPARAM>(device));
    EXPECT_TRUE(header_.dwFlags & WHDR_DONE);
    Close(device);
}

TEST_F(WaveOutTest, PauseHoldsTheTimeAndResetEndsAtOnce) {
    HWAVEOUT device = Open();
    Play(device);
    After(400);
    EXPECT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    After(5000);
    EXPECT_EQ(Dones(), 0);
    EXPECT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
    // 400 ms played before the pause and 599 after it make 999. The 5000 ms spent paused do not
    // count.
    After(599);
    EXPECT_EQ(Dones(), 0);
    After(1);
    EXPECT_EQ(Dones(), 1);
    // Played again, then reset half-way: done at once.
    Play(device);
    After(500);
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    // Pumps without moving the clock, so this notice can come only from the reset.
    PumpMessages();
    EXPECT_EQ(Dones(), 2);
    // Goes past the moment the sound would have ended by itself: the reset must leave no second
    // notice behind.
    After(2000);
    EXPECT_EQ(Dones(), 2);
    Close(device);
}

TEST_F(WaveOutTest, TheFileDeviceWritesWhatWasPlayed) {
    TempFolder folder;
    const std::string path = folder.path() + "/played.wav";
    setenv("LUMBRA_SOUND", ("file:" + path).c_str(), 1);
    HWAVEOUT device = Open();
    Play(device);
    After(1000);
    ASSERT_EQ(Dones(), 1);
    // Read while the device is still open, so the file must be complete by the time the done
    // notice arrives.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, MakeWaveFile(kMono8, samples_.data(), uint32_t(samples_.size())));
    // Stopped after a quarter: a quarter of the samples.
    Play(device);
    // 250 ms at 8000 bytes a second are 2000 bytes. The second play replaces the file's earlier
    // contents, and its header must state the shorter length.
    After(250);
    waveOutReset(device);
    std::ifstream again(path, std::ios::binary);
    const std::vector<uint8_t> quarter((std::istreambuf_iterator<char>(again)), {});
    EXPECT_EQ(quarter, MakeWaveFile(kMono8, samples_.data(), 2000));
    Close(device);
}

TEST_F(WaveOutTest, TheMasterVolume) {
    AUXCAPS caps{};
    ASSERT_EQ(auxGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_TRUE(caps.dwSupport & AUXCAPS_VOLUME);
    EXPECT_FALSE(caps.dwSupport & AUXCAPS_LRVOLUME);
    EXPECT_EQ(auxSetVolume(0, 0x1234), MMSYSERR_NOERROR);
    DWORD volume = 0;
    EXPECT_EQ(auxGetVolume(0, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x1234u);
    EXPECT_EQ(auxSetVolume(1, 0), MMSYSERR_BADDEVICEID);
    // Leaves the volume at its maximum instead of the test's value.
    auxSetVolume(0, 0xFFFFFFFF);
}

}  // namespace
