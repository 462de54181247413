/*
 * Parses one convert statement and carries it out in a single pass over the tokens. ConvertCommand
 * takes the source first, as a container through ReadSourceContainer or else as an expression,
 * then the optional from formats, and parses the text before it looks for the word to. A parsed
 * date goes through seconds into a normalised record, and AppendFormatted writes one or two target
 * forms from that pair. The text goes back into the container, or into the variable "it" for an
 * expression. Text that does not parse raises no script error; it only sets the result.
 */
#include "commands/convert_command.h"

#include <string>

#include "platform/util/pstring.h"
#include "platform/util/ticks.h"
#include "script/chunks.h"
#include "script/destinations.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/number_format.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/vocabulary.h"
#include "services/date_time_text.h"

namespace {

constexpr const char* kInvalidDate = "Invalid date";

enum Adjective { kNoAdjective, kLongAdjective, kShortAdjective, kAbbreviatedAdjective };

// Reads a format word and what comes before it; the last word is left for
// the caller to take (seconds, secs and dateitems are only looked at).
ConvertFormat ReadFormat() {
    // These words stay unconsumed so that TakeFormat can step over the last word the same way for
    // every format.
    if (TokenIsWord(kWordSeconds) || TokenIsWord(kWordSecs)) return kConvertSeconds;
    if (TokenIsWord(kWordDateItems)) return kConvertDateItems;
    Adjective adjective = kNoAdjective;
    if (AcceptWordToken(kWordLong)) adjective = kLongAdjective;
    else if (AcceptWordToken(kWordShort)) adjective = kShortAdjective;
    else if (AcceptWordToken(kWordAbbr) || AcceptWordToken(kWordAbbrev) || AcceptWordToken(kWordAbbreviated))
        adjective = kAbbreviatedAdjective;
    // Both tables are indexed by Adjective and must keep its order: "abbrev date" gives index 3,
    // kConvertAbbreviatedDate.
    static constexpr ConvertFormat kDates[] = {kConvertDate, kConvertLongDate, kConvertShortDate,
                                               kConvertAbbreviatedDate};
    static constexpr ConvertFormat kTimes[] = {kConvertTime, kConvertLongTime, kConvertShortTime,
                                               kConvertAbbreviatedTime};
    if (TokenIsWord(kWordDate)) return kDates[adjective];
    if (TokenIsWord(kWordTime)) return kTimes[adjective];
    RaiseScriptError(kErrFormatExpected);
}

// A format and its last word; the token must be a word.
ConvertFormat TakeFormat() {
    if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrFormatExpected);
    const ConvertFormat format = ReadFormat();
    NextToken();
    return format;
}

// Relies on the order of ConvertFormat: with the first two handled, values from kConvertTime (6)
// up are times and 2 to 5 are dates. The adjective does not narrow the parser, so "short date" (4)
// accepts any date form.
int16_t ParserKindOf(ConvertFormat format) {
    if (format == kConvertSeconds) return kParseSecondsOnly;
    if (format == kConvertDateItems) return kParseSecondsOrItems;
    return format >= kConvertTime ? kParseAnyTime : kParseAnyDate;
}

void AppendText(std::string* out, const unsigned char* counted) {
    out->append(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

void AppendFormatted(std::string* out, const DateTimeRecord& record, long double seconds, ConvertFormat format) {
    unsigned char text[256];
    switch (format) {
    case kConvertSeconds:
        FormatScriptReal(text, seconds, kDefaultNumberFormat);
        break;
    case kConvertDateItems: {
        bool first = true;
        // The items are joined by commas in this order, with the weekday last.
        for (int16_t item : {record.year, record.month, record.day, record.hour, record.minute, record.second,
                             record.weekday}) {
            if (!first) out->push_back(',');
            first = false;
            LongToPString(text, item);
            AppendText(out, text);
        }
        // Each item has been appended already; falling out to the common append would repeat the
        // last one.
        return;
    }
    case kConvertDate:
    case kConvertShortDate: FormatDateText(record, kShortDate, text); break;
    case kConvertLongDate: FormatDateText(record, kLongDate, text); break;
    case kConvertAbbreviatedDate: FormatDateText(record, kAbbreviatedDate, text); break;
    case kConvertLongTime: FormatTimeText(record, true, text); break;
    // Plain, short and abbreviated times share this form; only the long time passes true.
    default: FormatTimeText(record, false, text); break;
    }
    AppendText(out, text);
}

// The source container and the value being converted, let go of on every
// way out in the opposite order of the members: the destination, the
// chunks, the value.
struct ConvertState {
    OwnedValue value;
    OwnedChunkList chunks;
    OwnedDestination destination;
};

// Reads the source as a container when one is written there; a plain word
// not followed by from or to is read again as an expression (the date).
bool ReadSourceContainer(ConvertState* state) {
    // Kept so that the same words can be scanned again if they turn out not to be a container.
    const unsigned char* start = TokenStart();
    state->chunks.reset(ParseChunkChain(nullptr, false, false));
    const bool isContainer = ParseDestination(state->destination.get(), false);
    // A bare variable name could also begin an expression. In "convert x to seconds" the next word
    // is to, so x is the container; in "convert x + 1 to seconds" it is not, and the whole is
    // evaluated instead.
    if (isContainer && (state->destination->kind != kDestinationVariable || CountChunkSpecs(state->chunks.get()) > 0 ||
                        TokenIsWord(kWordFrom) || TokenIsWord(kWordTo)))
        return true;
    state->destination.reset();
    state->chunks.reset();
    RescanFrom(start);
    return false;
}

}  // namespace

void ConvertCommand() {
    ConvertState state;
    const bool container = ReadSourceContainer(&state);
    if (container) {
        const int32_t error =
            FetchFromDestination(state.destination.get(), state.chunks.get(), state.value.get(), kMissingGivesEmpty,
                                 false);
        if (error != 0) RaiseScriptError(error);
    } else {
        EvaluateExpression();
        MoveValue(state.value.get(), &ResultRegister, false);
    }
    unsigned char text[256];
    // A value without a string form is parsed as empty text instead of raising an error.
    if (!GetValueString(state.value.get(), text)) text[0] = 0;

    int16_t kind = kParseAnyForm;
    if (AcceptWordToken(kWordFrom)) {
        // Only the first from format guides the parser; a second one is checked for syntax and
        // dropped.
        kind = ParserKindOf(TakeFormat());
        if (AcceptToken(kTokenAnd)) TakeFormat();
    }
    DateTimeRecord record{};
    long double seconds = 0;
    // A failure is only remembered here, so the rest of the statement is still read and its syntax
    // errors still raised.
    const bool parsed = ParseDateTimeText(text, &seconds, &record, kind);

    if (!AcceptWordToken(kWordTo)) RaiseScriptError(kErrToExpected);
    const ConvertFormat target = TakeFormat();
    std::string converted;
    if (parsed) {
        // Through the seconds and back, so that the record is normalised.
        seconds = (long double)DateRecordToSeconds(record);
        SecondsToDateRecordReal(seconds, &record);
        AppendFormatted(&converted, record, seconds, target);
    }
    if (AcceptToken(kTokenAnd)) {
        // Read even when nothing was parsed, so that the tokens of the statement are used up.
        const ConvertFormat second = TakeFormat();
        if (parsed) {
            converted += ' ';
            AppendFormatted(&converted, record, seconds, second);
        }
    }
    // Without a parsed date the value is not replaced, and the store below writes back what was
    // read from the source.
    if (parsed) SetValueBytes(state.value.get(), converted.data(), uint32_t(converted.size()), true);

    int32_t error = 0;
    if (container) {
        error = StoreIntoDestination(state.destination.get(), state.chunks.get(), state.value.get(),
                                     IntoPrepositionId(), false);
    } else {
        const VariableAccess* variables = GetVariableAccess();
        error = variables != nullptr && variables->set != nullptr
                    ? variables->set(kWordIt, nullptr, IntoPrepositionId(), state.value.get())
                    : kErrContainerExpected;
    }
    if (error != 0) RaiseScriptError(error);
    // Set only after the store has succeeded, since a store error is raised before this point.
    if (parsed)
        ClearResult();
    else
        SetResult(kInvalidDate);
}
