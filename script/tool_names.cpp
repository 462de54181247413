// Tool names, melodies and the sound name.
#include "script/tool_names.h"

#include <algorithm>

#include "objects/persistent_operations.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "script/evaluator.h"
#include "script/global_properties.h"
#include "script/registries.h"
#include "script/scanner.h"

namespace {

struct PaintToolWord {
    const unsigned char* first;
    const unsigned char* second;   // null for a one-word name
    int16_t tool;
};

// Order matters: a number is named by its first one-word entry, so 10 gives "rectangle" rather
// than "rect". Tools 11 and 14 have two-word entries alone and become "round rectangle" and
// "regular polygon".
const PaintToolWord kPaintToolNames[] = {
    {"select"_counted, nullptr, 1},    {"lasso"_counted, nullptr, 2},
    {"pencil"_counted, nullptr, 3},    {"brush"_counted, nullptr, 4},
    {"eraser"_counted, nullptr, 5},    {"line"_counted, nullptr, 6},
    {"spray"_counted, nullptr, 7},     {"bucket"_counted, nullptr, 8},
    {"text"_counted, nullptr, 9},      {"rectangle"_counted, nullptr, 10},
    {"rect"_counted, nullptr, 10},     {"oval"_counted, nullptr, 12},
    {"curve"_counted, nullptr, 13},    {"polygon"_counted, nullptr, 15},
    {"none"_counted, nullptr, 0},      {"move"_counted, nullptr, 0},
    {"round"_counted, "rectangle"_counted, 11},
    {"round"_counted, "rect"_counted, 11},
    {"regular"_counted, "polygon"_counted, 14},
    {"reg"_counted, "polygon"_counted, 14},
    {"regular"_counted, "poly"_counted, 14},
    {"reg"_counted, "poly"_counted, 14},
    {"spray"_counted, "can"_counted, 7},
};

// The tool palette's numbers 1..18 as edit tools (answer 1) or paint tools.
struct PaletteTool {
    int32_t kind;
    int16_t tool;
};
const PaletteTool kPaletteTools[18] = {
    {kEditToolName, 0}, {kEditToolName, 2}, {kEditToolName, 2}, {kPaintToolName, 1},
    {kPaintToolName, 2}, {kPaintToolName, 3}, {kPaintToolName, 4}, {kPaintToolName, 5},
    {kPaintToolName, 6}, {kPaintToolName, 7}, {kPaintToolName, 10}, {kPaintToolName, 11},
    {kPaintToolName, 8}, {kPaintToolName, 12}, {kPaintToolName, 13}, {kPaintToolName, 9},
    {kPaintToolName, 14}, {kPaintToolName, 15},
};

constexpr CountedText kWordTool("tool");
constexpr CountedText kWordTempo("tempo");
constexpr CountedText kWordBrowse("browse");
constexpr CountedText kWordCanvas("canvas");
constexpr CountedText kWordDone("done");

unsigned char g_soundName[256] = {0};
// Kept as a pointer, not copied, so the installed struct must stay alive until another or null
// replaces it.
const SoundPlayerState* g_player = nullptr;

int16_t AskApplication(Selector selector) {
    ObjectHandle application = GetApplicationObject();
    if (application == nullptr) return 0;
    const auto answer = int16_t(Send<intptr_t()>(application, selector));
    Release(application);
    return answer;
}


// The semitone within the octave, counted from 1, which leaves 0 free for a rest and -1 for a
// character that is no note. Setting bit 0x20 folds capitals onto small letters.
int NoteStep(unsigned char c) {
    switch (c | 0x20) {
        case 'c': return 1;
        case 'd': return 3;
        case 'e': return 5;
        case 'f': return 6;
        case 'g': return 8;
        case 'a': return 10;
        case 'b':
        case 'h': return 12;
        case 'p':
        case 'r': return 0;   // a rest
        default: return -1;
    }
}

// A quarter note is 96, and 0 means no duration letter. Each length divides by 2 and by 3, so a
// dot or a triplet stays exact: even 6 becomes 9 or 4.
int NoteDuration(unsigned char c) {
    switch (c | 0x20) {
        case 'w': return 384;
        case 'h': return 192;
        case 'q': return 96;
        case 'e': return 48;
        case 's': return 24;
        case 't': return 12;
        case 'x': return 6;
        default: return 0;
    }
}

}  // namespace

int16_t ApplicationEditTool() { return AskApplication(SelectorOf("GetEditTool")); }
int16_t ApplicationPaintTool() { return AskApplication(SelectorOf("GetPaintTool")); }

bool GetPaintToolName(int16_t tool, unsigned char* counted) {
    counted[0] = 0;
    for (const PaintToolWord& entry : kPaintToolNames)
        if (entry.second == nullptr && entry.tool == tool) {
            CopyPString(entry.first, counted);
            return true;
        }
    for (const PaintToolWord& entry : kPaintToolNames)
        if (entry.second != nullptr && entry.tool == tool) {
            CopyPString(entry.first, counted);
            AppendCStringToPString(" ", counted);
            AppendPString(entry.second, counted);
            return true;
        }
    return false;
}

bool GetModeToolName(int16_t tool, unsigned char* counted) {
    counted[0] = 0;
    if (tool < kToolFirstClass) return false;
    ClassRecord* classRecord = GetClassById(int16_t(tool - kToolFirstClass));
    if (classRecord == nullptr) return false;
    SendClass<ClassTextMethod>(classRecord, kSelGetClassName, counted);
    return true;
}

bool CurrentToolName(unsigned char* counted) {
    // Without an application object this is 0, so the name is then "browse".
    const int16_t tool = ApplicationEditTool();
    if (tool == kToolBrowse) {
        CopyPString(kWordBrowse, counted);
        return true;
    }
    if (tool == kToolPainting) return GetPaintToolName(ApplicationPaintTool(), counted);
    return GetModeToolName(tool, counted);
}

// Tries the two fixed words, then class names, then paint words, then the word tool with a number,
// so a class named like a paint tool wins. *tool is written only when the answer is not kNotATool.
int32_t ParseToolName(int16_t* tool) {
    if (TheTokenState.tokenCode != kTokenWord) return kNotATool;
    // Edit tools by word or by class name.
    if (AcceptWord(kWordBrowse)) {
        *tool = kToolBrowse;
        AcceptWord(kWordTool);
        return kEditToolName;
    }
    if (AcceptWord(kWordCanvas)) {
        *tool = kToolPainting;
        AcceptWord(kWordTool);
        return kEditToolName;
    }
    if (ClassTable != nullptr) {
        ClassRecord* found = nullptr;
        const int16_t id = FindNameId(ClassTable, TheTokenState.word, &found);
        if (id >= 0 && found != nullptr) {
            NextToken();
            *tool = int16_t(id + kToolFirstClass);
            AcceptWord(kWordTool);
            return kEditToolName;
        }
    }
    // Paint tools by one or two words; a first word without its second goes back.
    for (const PaintToolWord& entry : kPaintToolNames) {
        // Entries with tool 0 are passed over, so "none" and "move" choose nothing here.
        if (entry.tool == 0 || !TokenIsWord(entry.first)) continue;
        if (entry.second == nullptr) {
            NextToken();
            *tool = entry.tool;
            AcceptWord(kWordTool);
            return kPaintToolName;
        }
        // The whole scanner state is kept, since reading on replaces the current word. "round
        // rect" fails at the entry with "rectangle", goes back to "round" and matches at the next
        // entry.
        const TokenState saved = TheTokenState;
        NextToken();
        if (AcceptWord(entry.second)) {
            *tool = entry.tool;
            AcceptWord(kWordTool);
            return kPaintToolName;
        }
        TheTokenState = saved;
    }
    // The tool palette's numbers.
    if (!AcceptWord(kWordTool)) return kNotATool;
    const int32_t number = EvaluateInteger();
    if (number < 1 || number > 18) return kNotATool;
    *tool = kPaletteTools[number - 1].tool;
    return kPaletteTools[number - 1].kind;
}

// Each note is a letter, then an optional accidental, octave digit and duration, in that order:
// "c#5q." is a dotted quarter of pitch 73. When the handle cannot grow, the events already
// appended stay in it.
bool ParseMelody(const unsigned char* counted, Handle events, int32_t tempo) {
    if (!ResizeHandle(events, 0)) return false;
    // Also keeps the division below from meeting zero, which ParseTempo can answer.
    if (tempo < 1) tempo = 100;
    const uint32_t length = counted[0];
    const unsigned char* text = counted + 1;
    // Duration and octave carry over from note to note: in "c5e d" the D is an eighth in octave 5
    // too.
    int duration = 96;
    int octave = 4;
    uint32_t i = 0;
    while (i < length) {
        const int step0 = NoteStep(text[i++]);
        // Blanks and other characters that are no note are skipped. A blank also separates: "c e"
        // is two notes, "ce" one C lasting an eighth.
        if (step0 < 0) continue;
        // Taken from the letter alone, so an accidental after a rest cannot turn it into a note.
        const bool rest = step0 == 0;
        int step = step0;
        if (i < length && (text[i] == '#' || text[i] == 'b' || text[i] == 'B')) {
            step += text[i] == '#' ? 1 : -1;
            ++i;
        }
        // A digit here is the octave; the 3 of a triplet counts only after a duration letter, as
        // in "cq3".
        if (i < length && text[i] >= '0' && text[i] <= '9') octave = text[i++] - '0';
        if (i < length && NoteDuration(text[i]) != 0) {
            duration = NoteDuration(text[i++]);
            if (i < length && text[i] == '.') {
                // The altered length is what carries over: after "cq." a next note without a
                // duration lasts 144 too.
                duration = duration * 3 / 2;
                ++i;
            } else if (i < length && text[i] == '3') {
                duration = duration * 2 / 3;
                ++i;
            }
        }
        MelodyEvent event{};
        event.kind = rest ? kMelodyRest : kMelodyNote;
        // A quarter gives 96 * 1042 / 100 = 1000 at tempo 100 and 833 at tempo 120. The clamp fits
        // the result into the event's 16 bits and keeps it at least 1.
        event.duration = int16_t(std::clamp<int64_t>(int64_t(duration) * 1042 / tempo, 1, 32767));
        // c4 is 1 + 48 + 11 = 60, a4 is 10 + 48 + 11 = 69.
        event.pitch = rest ? 0 : step + 12 * octave + 11;
        const uint32_t size = GetHandleSize(events);
        if (!ResizeHandle(events, size + sizeof event)) return false;
        // The old size is the offset of the new event; the data pointer is fetched after the
        // resize, which may move the block.
        CopyBytes(&event, static_cast<unsigned char*>(HandleData(events)) + size, sizeof event);
    }
    return true;
}

int32_t ParseTempo() {
    if (!AcceptWord(kWordTempo)) return 100;
    return std::clamp<int32_t>(EvaluateInteger(), 0, 32767);
}

void SetSoundName(const unsigned char* counted) {
    if (counted == nullptr) {
        g_soundName[0] = 0;
        return;
    }
    CopyPStringMax(counted, g_soundName, 255);
}

void SetSoundPlayerState(const SoundPlayerState* state) { g_player = state; }

// The message is pumped before the question, so that a pending end of the sound can count already.
void GetCurrentSoundName(unsigned char* counted) {
    if (g_player != nullptr && g_player->pumpMessage != nullptr) g_player->pumpMessage();
    const bool playing = g_player != nullptr && g_player->isPlaying != nullptr && g_player->isPlaying();
    CopyPString(playing ? g_soundName : kWordDone.get(), counted);
}
