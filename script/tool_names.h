// Word readers shared by the commands that choose tools and play notes: the
// tool names (choose, the tool function), the note strings and tempo of the
// play command, and the name of the sound being played (the sound function).
#pragma once
#include <cstdint>

#include "platform/util/handles.h"

// Edit tools: 0 browse, 1 painting, n >= 2 the tool that makes objects of the
// class with class-table id n - 2.
inline constexpr int16_t kToolBrowse = 0;
inline constexpr int16_t kToolPainting = 1;
inline constexpr int16_t kToolFirstClass = 2;

// The application's current tools, asked of the application object
// (GetEditTool, GetPaintTool); 0 without one.
int16_t ApplicationEditTool();
int16_t ApplicationPaintTool();

// Paint tool names by number: the first one-word name, else the first
// two-word name with its words joined by a blank; false when none.
bool GetPaintToolName(int16_t tool, unsigned char* counted);
// The script name of the class registered under tool - 2; false when none.
bool GetModeToolName(int16_t tool, unsigned char* counted);
// "browse", the paint tool's name, or the class's name.
bool CurrentToolName(unsigned char* counted);

// ParseToolName's answers.
inline constexpr int32_t kNotATool = 0;
inline constexpr int32_t kEditToolName = 1;
inline constexpr int32_t kPaintToolName = 2;
// Reads a tool name at the scanner; the number goes to *tool.
int32_t ParseToolName(int16_t* tool);

// One note or rest of a melody.
struct MelodyEvent {
    int16_t kind;       // kMelodyNote or kMelodyRest
    int16_t duration;
    int32_t pitch;      // semitones, c4 = 60; 0 for a rest
};
static_assert(sizeof(MelodyEvent) == 8);
inline constexpr int16_t kMelodyNote = 40;
inline constexpr int16_t kMelodyRest = 41;

// Empties the handle and fills it with the events of the counted note
// string; false when the handle cannot grow.
bool ParseMelody(const unsigned char* counted, Handle events, int32_t tempo);
// After the word tempo, an integer expression clamped to 0..32767; 100 when
// the word is absent.
int32_t ParseTempo();

// The name of the sound being played (at most 255 characters).
void SetSoundName(const unsigned char* counted);
// "done" once the sound has ended, else the remembered name. The sound
// player installs how it processes one pending message and whether a sound
// is still playing; without one every sound has ended.
struct SoundPlayerState {
    void (*pumpMessage)();
    bool (*isPlaying)();
};
void SetSoundPlayerState(const SoundPlayerState* state);
void GetCurrentSoundName(unsigned char* counted);
