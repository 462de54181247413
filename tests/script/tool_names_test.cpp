// Tool names by number and from script words, melodies from note strings,
// the tempo and the sound name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/card_object.h"
#include "platform/util/handles.h"
#include "script/scanner.h"
#include "script/tool_names.h"
#include "script_test_support.h"

namespace {

using script_test::Counted;
using script_test::ScriptText;
using script_test::Text;

// Script text and tool numbers go in here, and tool names, tool numbers, note events, a tempo and
// a sound name come out. The word tests share one path: StartScanning points the scanner at a
// text, then ParseToolName or ParseTempo reads from it, so the text must stay alive until the
// parse is done. Tests needing the engine use this fixture, while the melody, paint name and sound
// tests run as plain tests. Names come back as counted strings in 256-byte buffers.
class ToolNamesTest : public script_test::EngineTest {};

// The event count comes from the handle's final size, and the events are copied out before the
// handle is freed. Text without a single note still has to parse successfully and gives an empty
// vector.
std::vector<MelodyEvent> Melody(const std::string& notes, int32_t tempo) {
    Handle events = AllocHandle(0);
    EXPECT_TRUE(ParseMelody(Counted(notes), events, tempo));
    std::vector<MelodyEvent> out(GetHandleSize(events) / sizeof(MelodyEvent));
    if (!out.empty()) CopyBytes(HandleData(events), out.data(), GetHandleSize(events));
    FreeHandle(events);
    return out;
}

TEST(MelodyTest, NotesTakeTheirPitchAndTheCurrentDuration) {
    auto events = Melody("c4q e", 100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, kMelodyNote);
    EXPECT_EQ(events[0].pitch, 60);
    EXPECT_EQ(events[0].duration, 1000);
    EXPECT_EQ(events[1].pitch, 64);
    EXPECT_EQ(events[1].duration, 1000);
}

TEST(MelodyTest, SharpsDottedDurationsTripletsAndRests) {
    auto events = Melody("c#5e. r db3s3 a4", 100);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].pitch, 73);
    // The dotted eighth is 48 + 24 = 72 units, so 72 * 1042 / 100 gives 750 in integer division.
    EXPECT_EQ(events[0].duration, 72 * 1042 / 100);
    EXPECT_EQ(events[1].kind, kMelodyRest);
    EXPECT_EQ(events[1].pitch, 0);
    EXPECT_EQ(events[1].duration, 750);   // the rest keeps the current duration
    // d is 2, octave 3 adds 36, and 11 is the usual 12 lowered by one for the flat, giving 49.
    EXPECT_EQ(events[2].pitch, 2 + 36 + 11);
    EXPECT_EQ(events[2].duration, 16 * 1042 / 100);
    EXPECT_EQ(events[3].pitch, 69);
}

TEST(MelodyTest, TempoBelowOneIsAHundredAndDurationsStayInRange) {
    EXPECT_EQ(Melody("c", 0)[0].duration, 1000);
    EXPECT_EQ(Melody("c", -5)[0].duration, 1000);
    // Slow tempos stop at the largest 16-bit value, and very fast ones at 1, so a note never gets
    // length 0.
    EXPECT_EQ(Melody("cw", 1)[0].duration, 32767);
    EXPECT_EQ(Melody("cx", 32767)[0].duration, 1);
    EXPECT_TRUE(Melody("zz 9 !", 100).empty());
}

TEST(ToolNameTest, PaintToolNamesByNumber) {
    unsigned char name[256];
    const std::vector<std::pair<int16_t, std::string>> cases = {
        {10, "rectangle"}, {14, "regular polygon"}, {11, "round rectangle"}, {7, "spray"}, {0, "none"}, {1, "select"},
    };
    for (const auto& [tool, expected] : cases) {
        ASSERT_TRUE(GetPaintToolName(tool, name)) << tool;
        EXPECT_EQ(Text(name), expected);
    }
    EXPECT_FALSE(GetPaintToolName(16, name));
}

TEST_F(ToolNamesTest, ToolWordsAreRead) {
    // A tool of -1 means the number depends on class registration, and an empty rest means the
    // scanner's current word is not checked.
    struct Case {
        const char* text;
        int32_t kind;
        int16_t tool;
        const char* rest;
    };
    const Case cases[] = {
        {"browse tool", kEditToolName, 0, ""},
        {"canvas", kEditToolName, 1, ""},
        {"card tool", kEditToolName, -1, ""},   // the class's id + 2, checked below
        {"round rect tool", kPaintToolName, 11, ""},
        {"reg poly", kPaintToolName, 14, ""},
        {"spray can tool", kPaintToolName, 7, ""},
        {"spray x", kPaintToolName, 7, "x"},
        {"oval", kPaintToolName, 12, ""},
        {"tool 12", kPaintToolName, 11, ""},
        {"tool 1", kEditToolName, 0, ""},
        {"tool 3", kEditToolName, 2, ""},
        {"tool 16", kPaintToolName, 9, ""},
        {"tool 19", kNotATool, 0, ""},
        {"tool 0", kNotATool, 0, ""},
        {"none", kNotATool, 0, "none"},
        {"move", kNotATool, 0, "move"},
        {"round x", kNotATool, 0, "round"},
        {"banana", kNotATool, 0, "banana"},
    };
    // Registration must come before the loop, because "card tool" resolves through the class name.
    ASSERT_GE(RegisterClassName(Counted("card"), CardClass), 0);
    for (const Case& c : cases) {
        ScriptText text(c.text);
        StartScanning(text.data());
        // No case expects -7, so a successful parse that failed to store a number would show.
        int16_t tool = -7;
        EXPECT_EQ(ParseToolName(&tool), c.kind) << c.text;
        if (c.kind != kNotATool && c.tool >= 0) {
            EXPECT_EQ(tool, c.tool) << c.text;
        }
        // The number is turned back into a name, which proves it belongs to the card class without
        // fixing its value.
        if (c.kind == kEditToolName && c.tool < 0) {
            EXPECT_GE(tool, kToolFirstClass) << c.text;
            unsigned char name[256];
            ASSERT_TRUE(GetModeToolName(tool, name));
            EXPECT_EQ(Text(name), "card");
        }
        if (c.rest[0] != 0) {
            EXPECT_EQ(Text(TheTokenState.word), c.rest) << c.text;
        }
    }
}

TEST_F(ToolNamesTest, TempoIsClamped) {
    // Without a tempo word the result is 100. A negative tempo becomes 0, which ParseMelody in
    // turn treats as 100.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"tempo 50000", 32767}, {"tempo -5", 0}, {"tempo 120", 120}, {"", 100}, {"c d e", 100},
    };
    for (const auto& [line, expected] : cases) {
        ScriptText text(line);
        StartScanning(text.data());
        EXPECT_EQ(ParseTempo(), expected) << line;
    }
}

TEST_F(ToolNamesTest, WithoutAnApplicationTheToolIsBrowse) {
    unsigned char name[256];
    ASSERT_TRUE(CurrentToolName(name));
    EXPECT_EQ(Text(name), "browse");
    // The word "canvas" parses to 1, yet that number has no name here.
    EXPECT_FALSE(GetModeToolName(1, name));
    EXPECT_FALSE(GetModeToolName(30000, name));
}

// The player state holds plain function pointers, so its callbacks reach their data through
// globals.
bool g_playing = true;
int g_pumped = 0;
void Pump() { ++g_pumped; }
bool Playing() { return g_playing; }

TEST(SoundNameTest, TheNameWhilePlayingAndDoneAfter) {
    unsigned char name[256];
    GetCurrentSoundName(name);
    EXPECT_EQ(Text(name), "done");
    const SoundPlayerState player{&Pump, &Playing};
    SetSoundPlayerState(&player);
    SetSoundName(Counted("boing"));
    GetCurrentSoundName(name);
    EXPECT_EQ(Text(name), "boing");
    // The first read came before the player was set, so only the read while playing pumped.
    EXPECT_EQ(g_pumped, 1);
    g_playing = false;
    GetCurrentSoundName(name);
    EXPECT_EQ(Text(name), "done");
    // The player is a local variable, so it is unregistered before the test returns.
    SetSoundPlayerState(nullptr);
    SetSoundName(nullptr);
}

}  // namespace
