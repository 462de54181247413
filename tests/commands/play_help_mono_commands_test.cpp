// play and the sound function over the silent and file devices on the
// headless window system's virtual clock, the sound layer's errors, volume
// and devices, and the help and mono commands.
#include "commands/play_help_mono_commands.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "commands/sound_playback.h"
#include "graphics/color_model.h"
#include "platform/sys/help.h"
#include "platform/sys/sys_constants.h"
#include "platform/sys/wave_out.h"
#include "platform/util/handles.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "support/temp_folder.h"

using namespace commands_test;

namespace {

// One byte a sample at 8000 samples a second, so 8000 bytes last 1000 ms and 4000 bytes last 500
// ms. The clock steps in the tests are worked out from this.
const win::WAVEFORMAT kMono8{win::WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8};

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class PlayCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The headless system's clock moves when a test advances it or a message wait passes time,
        // so how far a sound has got does not depend on the machine's speed.
        ASSERT_TRUE(win::InitWindowSystemWith("headless", 320, 240));
        // The desktop's first paint is out of the way.
        win::PumpMessages();
        // The file device test sets another value before its first play.
        setenv("LUMBRA_SOUND", "null", 1);
        samples_.resize(8000);   // one second
        // The cast wraps at 256: sample 19 is 247 and sample 20 is 260 - 256 = 4. As 13 is odd,
        // 256 samples in a row all differ, so a shifted or lost piece would show in a comparison.
        for (size_t i = 0; i < samples_.size(); ++i) samples_[i] = uint8_t(i * 13);
        folder_.Make("one.wav", Bytes(win::MakeWaveFile(kMono8, samples_.data(), uint32_t(samples_.size()))));
        folder_.Make("half.wav", Bytes(win::MakeWaveFile(kMono8, samples_.data(), 4000)));
    }
    void TearDown() override {
        // A test may end with a sound still playing, so the sound layer is closed while the window
        // system it posts its messages to is still up.
        ShutdownSound();
        // The limit would outlive the test; 0 takes it off.
        SetHandleMemoryLimit(0);
        unsetenv("LUMBRA_SOUND");
        win::ShutdownWindowSystem();
        CommandTest::TearDown();
    }
    std::string Path(const std::string& name) { return folder_.path() + "/" + name; }
    std::string Quoted(const std::string& name) { return "\"" + Path(name) + "\""; }
    std::string Sound() { return Line("put the sound"); }
    // A file with the chunks given after the RIFF header.
    void MakeRiff(const std::string& name, const std::string& chunks) {
        // The four zero bytes hold the place of the size, which is known only once the chunks are
        // joined on.
        std::string bytes = "RIFF" + std::string(4, '\0') + "WAVE" + chunks;
        // The RIFF size leaves out the tag and the size field itself. With 30 bytes of chunks the
        // file has 42 bytes and the field says 34, stored low byte first as 22 00 00 00 in hex.
        const uint32_t size = uint32_t(bytes.size() - 8);
        for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char(uint8_t(size >> (8 * i)));
        folder_.Make(name, bytes);
    }
    // The default for claimed stands for the body's true size; another value makes the chunk's
    // header disagree with what follows it.
    static std::string Chunk(const char* tag, const std::string& body, uint32_t claimed = 0xFFFFFFFF) {
        const uint32_t size = claimed == 0xFFFFFFFF ? uint32_t(body.size()) : claimed;
        std::string out(tag, 4);
        for (int i = 0; i < 4; ++i) out += char(uint8_t(size >> (8 * i)));
        out += body;
        // RIFF chunks start on even offsets, and the padding byte is not counted: "abc" is stored
        // with size 3 but takes four bytes.
        if (body.size() & 1) out += '\0';
        return out;
    }
    static std::string FormatBody(const win::WAVEFORMAT& format) {
        uint8_t bytes[win::kWaveFormatSize];
        win::WriteWaveFormat(format, bytes);
        return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
    }

    TempFolder folder_;
    std::vector<uint8_t> samples_;
};

TEST_F(PlayCommandTest, FilesThatDoNotPlay) {
    folder_.Make("text.wav", "this is only text, not a sound at all");
    // Format tag 2 is not PCM, though the file is otherwise well formed.
    MakeRiff("adpcm.wav", Chunk("fmt ", FormatBody({2, 1, 8000, 4000, 256, 4})) + Chunk("data", "abcd"));
    // PCM, but with 24 bits a sample: three bytes a block, 24000 bytes a second.
    MakeRiff("deep.wav", Chunk("fmt ", FormatBody({1, 1, 8000, 24000, 3, 24})) + Chunk("data", "abc"));
    MakeRiff("empty.wav", Chunk("fmt ", FormatBody(kMono8)) + Chunk("data", ""));
    MakeRiff("nodata.wav", Chunk("fmt ", FormatBody(kMono8)) + Chunk("LIST", "xy"));
    // The data chunk claims 100 bytes and the file ends after 4.
    MakeRiff("short.wav", Chunk("fmt ", FormatBody(kMono8)) + Chunk("data", "abcd", 100));
    folder_.MakeFolder("folder.wav");
    // A missing file and a folder give 206, contents without a complete, non-empty wave give 207,
    // and a whole wave in a format that is not played gives 208.
    const std::pair<const char*, const char*> cases[] = {
        {"missing.wav", "error 206"}, {"folder.wav", "error 206"}, {"text.wav", "error 207"},
        {"adpcm.wav", "error 208"},   {"deep.wav", "error 208"},   {"empty.wav", "error 207"},
        {"nodata.wav", "error 207"},  {"short.wav", "error 207"},
    };
    for (const auto& [file, expected] : cases) {
        EXPECT_EQ(Line("play " + Quoted(file)), expected) << file;
        EXPECT_FALSE(IsSoundPlaying()) << file;
    }
    EXPECT_EQ(Sound(), "done");
}

TEST_F(PlayCommandTest, TheSoundGivesTheNameThenDone) {
    EXPECT_EQ(Sound(), "done");
    EXPECT_EQ(Line("play " + Quoted("one.wav")), "");
    EXPECT_EQ(Sound(), Path("one.wav"));
    // 600 ms and then 400 ms make up exactly the 1000 ms of one.wav, so the end falls due on the
    // second step.
    win::AdvanceClock(600);
    EXPECT_EQ(Sound(), Path("one.wav"));
    win::AdvanceClock(400);
    EXPECT_EQ(Sound(), "done");
    EXPECT_FALSE(IsSoundPlaying());
}

TEST_F(PlayCommandTest, TheSoundNeverBlocksAndLeavesAQuitForTheMainLoop) {
    ASSERT_EQ(Line("play " + Quoted("one.wav")), "");
    const win::DWORD before = win::VirtualClock();
    EXPECT_EQ(Sound(), Path("one.wav"));
    // One look waits a moment at most, not for the sound's end.
    EXPECT_LT(win::VirtualClock() - before, 100u);
    win::PostQuitMessage(3);
    win::AdvanceClock(2000);
    // The sound's second is long over, but while the quit waits in the queue the function does not
    // get to the sound's end, so the name still stands.
    EXPECT_EQ(Sound(), Path("one.wav"));
    win::MSG message{};
    // With no window and no range given this sees a message of any kind; PM_NOREMOVE leaves the
    // quit for the removal below.
    ASSERT_TRUE(win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE));
    EXPECT_EQ(message.message, win::WM_QUIT);
    ASSERT_TRUE(win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE));
    // A wait for the end in a loop comes to it on the virtual clock too.
    int rounds = 0;
    while (!PumpSoundMessage() && rounds < 1000) ++rounds;
    // The loop stops after 1000 rounds, so an end that never comes fails here instead of hanging
    // the test.
    EXPECT_FALSE(IsSoundPlaying());
}

TEST_F(PlayCommandTest, StopConsumesTheDoneItCauses) {
    ASSERT_EQ(Line("play " + Quoted("one.wav")), "");
    EXPECT_EQ(Line("play stop"), "");
    EXPECT_FALSE(IsSoundPlaying());
    win::MSG stale{};
    // The range holds MM_WOM_DONE alone. One left behind could later be taken for the end of the
    // next sound.
    EXPECT_FALSE(win::PeekMessage(&stale, nullptr, win::MM_WOM_DONE, win::MM_WOM_DONE, win::PM_NOREMOVE));
    EXPECT_EQ(Sound(), "done");
    // A second play ends the first at once; the first's end never ends the second.
    ASSERT_EQ(Line("play " + Quoted("one.wav")), "");
    ASSERT_EQ(Line("play " + Quoted("half.wav")), "");
    EXPECT_EQ(Sound(), Path("half.wav"));
    // Asked twice, because the first look could itself handle a leftover message of one.wav and
    // only the second would show the harm.
    EXPECT_EQ(Sound(), Path("half.wav"));
    EXPECT_EQ(Line("play stop"), "");
    // Stopping when nothing plays is no error.
    EXPECT_EQ(Line("play stop"), "");
}

TEST_F(PlayCommandTest, PauseAndResumeContinueTheSameBuffer) {
    // Nothing plays yet: resume and pause are both accepted quietly.
    EXPECT_EQ(Line("play resume"), "");
    EXPECT_EQ(Line("play pause"), "");
    ASSERT_EQ(Line("play " + Quoted("one.wav")), "");
    win::AdvanceClock(500);
    EXPECT_EQ(Line("play pause"), "");
    EXPECT_TRUE(IsSoundPaused());
    // Five times the sound's length passes, yet a paused sound uses up none of it.
    win::AdvanceClock(5000);
    EXPECT_EQ(Sound(), Path("one.wav"));
    EXPECT_EQ(Line("play resume"), "");
    EXPECT_FALSE(IsSoundPaused());
    // 500 ms before the pause and 450 ms now make 950 of 1000, so it still plays; the next 100 ms
    // carry it past the end.
    win::AdvanceClock(450);
    EXPECT_EQ(Sound(), Path("one.wav"));
    win::AdvanceClock(100);
    EXPECT_EQ(Sound(), "done");
}

TEST_F(PlayCommandTest, TheFileDeviceWritesTheSamplesPlayed) {
    setenv("LUMBRA_SOUND", ("file:" + Path("out.wav")).c_str(), 1);
    // The tempo and notes are accepted but leave the samples as they are, as the comparison below
    // shows.
    ASSERT_EQ(Line("play " + Quoted("one.wav") + " tempo 120 \"c d e\""), "");
    win::AdvanceClock(1000);
    EXPECT_EQ(Sound(), "done");
    // The whole files are compared, headers included. Comparing inside EXPECT_TRUE keeps a failure
    // from printing thousands of raw bytes.
    EXPECT_TRUE(folder_.Read("out.wav") == folder_.Read("one.wav"));
}

TEST_F(PlayCommandTest, NoMemoryForTheSoundIsSaidSo) {
    // A data chunk beyond the limit is never read into memory.
    MakeRiff("vast.wav", Chunk("fmt ", FormatBody(kMono8)) + Chunk("data", "ab", 0x20000000));
    // The chunk claims 512 MB and holds two bytes. The answer is 368 and not the 207 of short.wav,
    // so the size is judged before the missing data is noticed.
    EXPECT_EQ(Line("play " + Quoted("vast.wav")), "error 368");
    // Only 1000 bytes more may be taken, too few for the 8000 samples.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 1000);
    EXPECT_EQ(Line("play " + Quoted("one.wav")), "error 368");
    SetHandleMemoryLimit(0);
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_EQ(ScriptErrorText(368), "not enough memory to play the sound");
    EXPECT_EQ(Line("play " + Quoted("one.wav")), "");
}

TEST_F(PlayCommandTest, VolumeAndDevices) {
    // One level for both channels: the mean of the two halves.
    ASSERT_TRUE(SetSoundVolume(0x0000FFFF));
    // The halves are 0xFFFF and 0: 65535 / 2 rounds down to 32767, which is 0x7FFF.
    EXPECT_EQ(GetSoundVolume(), 0x7FFFu);
    ASSERT_TRUE(SetSoundVolume(0xFFFFFFFF));
    EXPECT_FALSE(SelectWaveDevice(-1, "No such device"));
    // With -1 the device is looked up by name, without regard to case. Indexes count from 0, so
    // the second device is 1.
    EXPECT_TRUE(SelectWaveDevice(-1, "sdl AUDIO output"));
    EXPECT_EQ(SelectedWaveDevice(), 1);
    EXPECT_TRUE(SelectWaveDevice(-1, "SDL audio output"));
    EXPECT_TRUE(SelectWaveDevice(2, nullptr));
    EXPECT_EQ(SelectedWaveDevice(), 2);
    // Without a name the index decides, and 7 is beyond the three devices.
    EXPECT_FALSE(SelectWaveDevice(7, nullptr));
    Handle list = ListWaveDevices();
    ASSERT_NE(list, nullptr);
    // The text is measured by the handle's size, which counts no ending zero; the names are parted
    // by returns.
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(list)), GetHandleSize(list)),
              "Silent output\rSDL audio output\rWAVE file output");
    FreeHandle(list);
    const unsigned char name[] = {3, 'a', 'b', 'c'};
    Handle text = CopyToCStringHandle(name);
    ASSERT_NE(text, nullptr);
    // The leading length byte goes and an ending zero comes: three letters and the zero make 4.
    EXPECT_EQ(GetHandleSize(text), 4u);
    EXPECT_STREQ(static_cast<const char*>(HandleData(text)), "abc");
    FreeHandle(text);
}

TEST_F(PlayCommandTest, HelpReachesTheHelpService) {
    std::vector<std::vector<std::string>> viewed;
    // The launcher writes to a local vector, so it has to be taken out again before the test ends.
    win::SetHelpViewerLauncher([&](const std::vector<std::string>& argv) {
        viewed.push_back(argv);
        return true;
    });
    win::ClearHelpRequests();
    folder_.Make("guide.hlp", "help");
    const std::string guide = Quoted("guide.hlp");
    EXPECT_EQ(Line("help " + guide), "");
    EXPECT_EQ(Line("help " + guide + " topic 12"), "");
    EXPECT_EQ(Line("help " + guide + " key \"Cards\""), "");
    EXPECT_EQ(Line("help " + Quoted("absent.hlp")), "error 141");
    EXPECT_EQ(Line("help " + guide + " topic \"x\""), "error 50");
    const std::vector<win::HelpRequest>& requests = win::GetHelpRequests();
    // Three good lines and one of the two failing ones are recorded, while the viewer starts only
    // three times.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].command, win::HELP_INDEX);
    EXPECT_EQ(requests[1].command, win::HELP_CONTEXT);
    EXPECT_EQ(requests[1].data, 12u);
    EXPECT_EQ(requests[2].command, win::HELP_KEY);
    EXPECT_EQ(requests[2].keyword, "Cards");
    EXPECT_EQ(viewed.size(), 3u);
    win::SetHelpViewerLauncher(nullptr);
    win::ClearHelpRequests();
}

TEST_F(PlayCommandTest, MonoSwitchesTheColourMode) {
    EXPECT_EQ(Line("mono true"), "");
    EXPECT_EQ(GetDrawingColorMode(), 0);
    EXPECT_EQ(Line("mono false"), "");
    // Turning mono off goes back to the display's own mode, not to a fixed number.
    EXPECT_EQ(GetDrawingColorMode(), DisplayColorMode());
    EXPECT_EQ(Line("mono 3"), "error 63");
}

}  // namespace
