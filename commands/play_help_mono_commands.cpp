/*
 * Commands for sounds, the help viewer and the drawing colour mode. Playing reads a file name, a
 * tempo and optional notes, and passes them to the sound control, whose result doubles as the
 * script error. Help chooses a viewer call by the word after the file name and turns any failure
 * into one error.
 */
#include "commands/play_help_mono_commands.h"

#include "commands/sound_playback.h"
#include "graphics/color_model.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/help_files.h"
#include "script/property_values.h"
#include "script/scanner.h"
#include "script/tool_names.h"
#include "script/vocabulary.h"

namespace {

// The first three name the commands themselves; the others are matched inside "play" and "help".
constexpr CountedWord kWordPlay("play");
constexpr CountedWord kWordHelp("help");
constexpr CountedWord kWordMono("mono");
constexpr CountedWord kWordStop("stop");
constexpr CountedWord kWordPause("pause");
constexpr CountedWord kWordResume("resume");
constexpr CountedWord kWordTopic("topic");
constexpr CountedWord kWordKey("key");

constexpr int32_t kErrCantOpenHelpFile = 141;
// The display's own colour mode.
constexpr int16_t kDisplayColorMode = -1;
constexpr int16_t kBlackAndWhiteMode = 0;

// Looks at the current token without consuming it. "else" counts as an end because a command may
// stand in the middle of a one-line "if".
bool AtEndOfStatement() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

int32_t PlaySound() {
    unsigned char name[256];
    EvaluateString(name);
    // The sound control takes a C string, so the counted name is copied. The handle must outlive
    // both calls below because "file" points into it.
    OwnedHandle fileName(CopyToCStringHandle(name));
    if (!fileName) RaiseScriptError(kErrSoundNotFound);
    // The tempo stands between the name and the notes, so it is read before testing whether any
    // notes follow.
    const int32_t tempo = ParseTempo();
    const char* file = static_cast<const char*>(HandleData(fileName.get()));
    int32_t result = 0;
    if (AtEndOfStatement()) {
        result = SoundControl(file, nullptr, kSoundPlay);
    } else {
        unsigned char notes[256];
        EvaluateTextOrRestOfLine(notes);
        // The handle starts empty and is filled by the parser. A failed allocation and a failed
        // parse raise the same error.
        OwnedHandle melody(AllocHandle(0));
        if (!melody || !ParseMelody(notes, melody.get(), tempo)) RaiseScriptError(kErrNoMemoryForSound);
        result = SoundControl(file, melody.get(), kSoundPlayMelody);
    }
    // The name is recorded only when the sound control reports success, so a failed "play" leaves
    // the earlier one.
    if (result == 0) SetSoundName(name);
    return result;
}

void PlayCommand() {
    int32_t result = 0;
    // The control words are tried before a name is evaluated, so a bare "stop" does not reach
    // PlaySound as a sound.
    if (AcceptWord(kWordStop)) result = SoundControl(nullptr, nullptr, kSoundStop);
    else if (AcceptWord(kWordPause)) result = SoundControl(nullptr, nullptr, kSoundPause);
    else if (AcceptWord(kWordResume)) result = SoundControl(nullptr, nullptr, kSoundResume);
    else result = PlaySound();
    if (result != 0) RaiseScriptError(result);
}

void HelpCommand() {
    bool opened = false;
    if (AtEndOfStatement()) {
        opened = ShowHelpIndex(nullptr);
    } else {
        unsigned char file[256];
        EvaluateString(file);
        // Only the file name is folded; a keyword is passed on as written.
        FoldPStringCase(file);
        if (AcceptWord(kWordTopic)) {
            // The number is passed unsigned, so -1 would become 4294967295.
            opened = ShowHelpContext(file, uint32_t(EvaluateInteger()));
        } else if (AcceptWord(kWordKey)) {
            unsigned char keyword[256];
            EvaluateString(keyword);
            opened = ShowHelpKeyword(file, keyword);
        } else {
            opened = ShowHelpIndex(file);
        }
    }
    if (!opened) RaiseScriptError(kErrCantOpenHelpFile);
}

// True selects mode 0, and false goes back to -1, the display's own mode.
void MonoCommand() { SetDrawingColorMode(EvaluateBoolean() ? kBlackAndWhiteMode : kDisplayColorMode); }

}  // namespace

void InstallPlayHelpMonoCommands() {
    InstallSoundPlayback();
    InstallBuiltinCommandBody(kWordPlay, &PlayCommand);
    InstallBuiltinCommandBody(kWordHelp, &HelpCommand);
    InstallBuiltinCommandBody(kWordMono, &MonoCommand);
}
