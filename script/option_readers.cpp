// The option-word readers: they read at the scanner and evaluate an
// expression where the script wrote no word of the table.
#include <cstring>
#include <vector>

#include "objects/property_access.h"
#include "platform/util/pstring.h"
#include "script/evaluator.h"
#include "script/option_words.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/vocabulary.h"

namespace {

FontNumberProc FontNumbers = nullptr;

// The table value of a folded word; false when it is none of them.
bool LookUp(const OptionWord* table, uint32_t count, const unsigned char* word, int32_t* value) {
    // The match is byte for byte, so an expression's text must be folded by the caller first.
    // Lengths are compared before the bytes, so "gray" does not match the end of "lightgray" or a
    // longer word that begins with it. On a miss *value is left as it was.
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strlen(table[i].word) == word[0] && std::memcmp(table[i].word, word + 1, word[0]) == 0) {
            *value = table[i].value;
            return true;
        }
    }
    return false;
}

// Only looks: the token is not consumed, so a caller that takes the word must call NextToken
// itself.
bool CurrentWordIn(const OptionWord* table, uint32_t count, int32_t* value) {
    return TheTokenState.tokenCode == kTokenWord && LookUp(table, count, TheTokenState.word, value);
}

// A text of words only, read as a style list ("bold,underline").
int32_t StyleListOfText(const unsigned char* counted) {
    unsigned char buffer[258];
    std::memcpy(buffer, counted + 1, counted[0]);
    // A return and a zero close the text so that it scans as one line; the end-of-line check at
    // the bottom depends on it.
    buffer[counted[0]] = 13;
    buffer[counted[0] + 1] = 0;
    // Declared before StartScanning moves the scanner to the buffer, because EvaluateTextStyle
    // goes on in the script after this returns. It is also destroyed before the buffer is.
    ScannerPlace place;
    StartScanning(buffer);
    uint32_t count = 0;
    const OptionWord* styles = TextStyleTable(&count);
    int32_t bits = 0;
    for (;;) {
        int32_t value = 0;
        // No expression is tried here, so evaluated text cannot lead to further evaluation. An
        // empty text and a trailing comma ("bold,") both raise here.
        if (!CurrentWordIn(styles, count, &value)) RaiseScriptError(kErrTextStyleExpected);
        bits |= value;
        NextToken();
        if (!AcceptToken(kTokenComma)) break;
    }
    // Words without a comma between them, as in "bold italic", leave a token behind and are
    // refused.
    if (TheTokenState.tokenCode != kTokenEndOfLine) RaiseScriptError(kErrTextStyleExpected);
    return bits;
}

}  // namespace

// Each item is a style word or an expression whose text is itself a list, and their bits are
// joined: bold,"italic,underline" gives 1 | 2 | 4 = 7. "plain" adds 0, so "plain,bold" is 1.
// *style is written only after the whole list is read, so an error leaves it unchanged.
void EvaluateTextStyle(int32_t* style) {
    uint32_t count = 0;
    const OptionWord* styles = TextStyleTable(&count);
    int32_t bits = 0;
    for (;;) {
        int32_t value = 0;
        if (CurrentWordIn(styles, count, &value)) {
            bits |= value;
            NextToken();
        } else {
            unsigned char text[256];
            EvaluateString(text);
            bits |= StyleListOfText(text);
        }
        if (!AcceptToken(kTokenComma)) break;
    }
    *style = bits;
}

uint32_t EvaluateColorIndex() {
    uint32_t count = 0;
    const OptionWord* colors = ColorNameTable(&count);
    int32_t index = 0;
    if (CurrentWordIn(colors, count, &index)) {
        NextToken();
        // The table's index becomes a palette-entry colour: "red" is 35, answered as 0x01000023.
        return PaletteColor(uint32_t(index));
    }
    EvaluateExpression();
    ScriptValue number{};
    // The number is tried on a copy, because the register's own value is still needed as text when
    // the conversion fails.
    CopyValue(&number, &ResultRegister, false);
    if (ValueToNumber(&number) && number.kind == kValueInteger) {
        // PaletteColor keeps the low 8 bits, so 256 wraps to entry 0 and -1 to entry 255.
        uint32_t color = PaletteColor(uint32_t(number.payload.integer));
        DiscardValue(&number);
        return color;
    }
    DiscardValue(&number);
    unsigned char name[256];
    if (!GetValueString(&ResultRegister, name)) RaiseScriptError(kErrColorNameExpected);
    // The table is in lower case and LookUp compares exact bytes.
    FoldPStringCase(name);
    if (!LookUp(colors, count, name, &index)) RaiseScriptError(kErrColorNameExpected);
    return PaletteColor(uint32_t(index));
}

void EvaluateEffectColors(int16_t* mode) {
    if (AcceptWord(kWordBlackWhite)) {
        *mode = kEffectBlackWhite;
        return;
    }
    if (AcceptWord(kWordGray) || AcceptWord(kWordGrey)) {
        *mode = kEffectGray;
        return;
    }
    // With no colour word written, the mode is chosen by a number of colours, so 2 means the same
    // as "blackwhite". Other numbers raise.
    switch (EvaluateInteger()) {
    case 256: *mode = kEffect256; return;
    case 16: *mode = kEffect16; return;
    case 2: *mode = kEffectBlackWhite; return;
    default: RaiseScriptError(kErrColorNameExpected);
    }
}

void SetFontNumberProc(FontNumberProc proc) { FontNumbers = proc; }

void EvaluateFontName(int16_t* fontNumber) {
    unsigned char name[256];
    EvaluateString(name);
    // Checked after the name is evaluated, so an error in the expression is the one reported.
    if (FontNumbers == nullptr) RaiseScriptError(kErrFontNameExpected);
    *fontNumber = FontNumbers(name);
}

// ---- Flag lists and string parameters of the object properties

uint32_t ParseFlagSet(const FlagTableEntry* table, bool allowExpression, int32_t errorId) {
    uint32_t set = 0;
    for (;;) {
        uint32_t mask = 0;
        unsigned char word[256];
        CopyPString(TheTokenState.word, word);
        if (TheTokenState.tokenCode == kTokenWord && ParseFlagWord(word, &mask, table)) {
            NextToken();
            if (mask == 0 || mask == 0xFFFFFFFF) return mask;   // "none" and "all" end the list
            set |= mask;
        } else if (allowExpression) {
            unsigned char text[258];
            EvaluateString(text);
            std::vector<unsigned char> line(text + 1, text + 1 + text[0]);
            line.push_back(13);
            line.push_back(0);
            uint32_t inner = 0;
            {
                ScannerPlace place;
                StartScanning(line.data());
                // The inner call allows no expression, so the text must hold flag words and the
                // recursion stops at one level. The block ends the scanner's stay in the line
                // before the comma test below reads the script.
                inner = ParseFlagSet(table, false, errorId);
            }
            // "none" or "all" inside the text ends the outer list too, dropping flags gathered
            // before it.
            if (inner == 0 || inner == 0xFFFFFFFF) return inner;
            set |= inner;
        } else {
            RaiseScriptError(errorId);
        }
        if (!AcceptToken(kTokenComma)) return set;
    }
}

int32_t ParseStringParameters(unsigned char* first, unsigned char* second, unsigned char* third) {
    unsigned char* buffers[3] = {first, second, third};
    // Buffers fill in order up to the first null one. Errors are answered, not raised, and buffers
    // filled before an error keep their text.
    for (int i = 0; i < 3 && buffers[i] != nullptr; ++i) {
        if (i > 0 && !AcceptToken(kTokenComma)) return kErrMissingParameter;
        const int32_t error = TryEvaluateExpression();
        if (error != 0) return error;
        // A value without a text form gives an empty string, not an error.
        if (!GetValueString(&ResultRegister, buffers[i])) buffers[i][0] = 0;
    }
    return 0;
}
