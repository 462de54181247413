// The filter registries of the part classes: entering, replacing and
// finding filters, the file dialog's choice, importing through the named,
// chosen or every filter with the fall-through on an unrecognised format,
// importing into a part, and one owner per registry shared by subclasses.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "objects/card_part.h"
#include "objects/component_base.h"
#include "objects/component_filters.h"
#include "support/real_stack_fixture.h"
#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "script/script_value.h"
#include "support/counted.h"

namespace {

using test_support::Counted;
using test_support::Text;


// ---- Handlers: each fails with the error set for it, or succeeds with a
// text naming itself.

struct Outcome {
    // What the handler returns; the error beside it is put in place only when this is false.
    bool ok;
    int32_t error;
};
// Keyed by handler number. A handler without an entry succeeds, so a test lists just the ones that
// must fail.
std::map<int, Outcome> g_outcomes;
// Appended in call order, so it proves which filters were tried as well as the sequence they were
// tried in.
std::vector<std::pair<int, std::string>> g_calls;   // handler, file name

// Each N makes a separate function with its own address. Tests can therefore compare the handler a
// registry returns, and tell from the recorded N which one ran.
template <int N>
bool Handler(const unsigned char* fileName, ScriptValue* content) {
    g_calls.push_back({N, Text(fileName)});
    // Checked with count first, because operator[] would insert a zeroed Outcome for a missing N,
    // and its false ok would turn the default success into a failure.
    const Outcome outcome = g_outcomes.count(N) ? g_outcomes[N] : Outcome{true, 0};
    // A handler that fails after making its text leaves it in the value;
    // the import frees it before the next filter.
    const std::string made = "read by " + std::to_string(N);
    SetValueBytes(content, made.data(), uint32_t(made.size()), false);
    if (!outcome.ok) SetUtilityError(outcome.error, nullptr);
    return outcome.ok;
}

// Gives an empty string for a value that isn't text or has no handle. The length comes from the
// handle's size, so the bytes need no terminator, and they are copied before the handle is
// unlocked.
std::string ContentText(const ScriptValue& value) {
    if (value.kind != kValueText || value.payload.text.handle == nullptr) return "";
    Handle h = value.payload.text.handle;
    const char* chars = static_cast<const char*>(LockHandle(h));
    std::string text(chars, GetHandleSize(h));
    UnlockHandle(h);
    return text;
}

// ---- The dialogs, scripted

struct DialogScript {
    // A zero-based index into the registry of the requested kind, not a handler number: with Text
    // and Bitmap registered in that order, 1 picks Bitmap.
    int32_t answer = -1;           // chosen index, -1 cancels
    std::string file;              // the name the user picks
    std::vector<int32_t> preselected;
    std::vector<uint8_t> kinds;
};
DialogScript g_dialog;
std::vector<std::string> g_openedAs;

// Plays the user. The preselected index and the kind are recorded before the answer is looked at,
// so a cancelled dialog leaves a trace too, and an empty record proves that no dialog was opened.
int32_t ChooseFile(ClassRecord*, const FilterRegistries*, uint8_t kind, unsigned char* fileName,
                   int32_t preselect) {
    g_dialog.preselected.push_back(preselect);
    g_dialog.kinds.push_back(kind);
    if (g_dialog.answer < 0) {
        // On cancel the name becomes an empty counted string: its length byte is zero.
        fileName[0] = 0;
        return -1;
    }
    // One byte more than the text is copied, for the length byte in front: "picked.txt" has 10
    // characters, so 11 bytes go over. The caller's buffer must have room for them.
    std::memcpy(fileName, Counted(g_dialog.file).bytes, g_dialog.file.size() + 1);
    return g_dialog.answer;
}
void OpenedAs(const unsigned char* name) { g_openedAs.push_back(Text(name)); }
const FilterDialogs kScripted = {&ChooseFile, &OpenedAs};

// An owner identity for registries that belong to no real class. Nothing in these tests reads
// through the address; it is compared with the recorded owners and handed back when the registries
// are freed.
ClassRecord* const kSomeClass = reinterpret_cast<ClassRecord*>(0x1000);

// Runs the registry functions on a plain struct, without creating classes. The fixture owns both
// the registries and the imported value, and scripted dialogs take the place of windows.
class FilterRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripts and logs are globals that outlive a test, so they are reset here; otherwise
        // one test's failures or calls would show up in the next.
        g_outcomes.clear();
        g_calls.clear();
        g_dialog = DialogScript{};
        g_openedAs.clear();
        SetFilterDialogs(&kScripted);
        // With the payload still zero this is a text value without a handle, which ContentText
        // reads as empty.
        content_.kind = kValueText;
    }
    void TearDown() override {
        FreeValue(&content_);
        // The class must be the one given to Register, because a registry is freed on behalf of
        // the class that created it.
        FreeFilterRegistries(kSomeClass, &registries_);
        SetFilterDialogs(nullptr);
        // The utility error is shared state as well; cleared so that a later test can't mistake it
        // for its own.
        SetUtilityError(0, nullptr);
    }
    // Passes on what RegisterFilterProc returns: the handler that the name had before, or null
    // when the name is new.
    ComponentImportHandler Register(const std::string& name, const std::string& tag,
                                    ComponentImportHandler handler, uint8_t kind = kImportFilters) {
        return RegisterFilterProc(kSomeClass, &registries_, kind, Counted(name), Counted(tag), handler);
    }
    // The buffer starts zeroed and GetFilterInfo leaves it alone for a bad index, so an index out
    // of range reads as an empty name.
    std::string NameAt(int32_t index, uint8_t kind = kImportFilters) {
        unsigned char name[32] = {};
        GetFilterInfo(&registries_, kind, index, name, nullptr);
        return Text(name);
    }
    // A null or empty file leads to the file dialog. The filter name works in both directions: it
    // names the filter to try first, and afterwards holds the name of the one that read the file.
    // It may be null.
    int32_t Import(const char* file, unsigned char* filterName) {
        return ImportData(kSomeClass, &registries_,
                          file != nullptr ? Counted(file).bytes : nullptr, filterName, &content_);
    }
    std::vector<int> Called() const {
        std::vector<int> ids;
        for (const auto& call : g_calls) ids.push_back(call.first);
        return ids;
    }

    // Null registries are the valid state before the first registration; counting and searching
    // accept them.
    FilterRegistries registries_{};
    ScriptValue content_{};
};

// Fixes the entry's layout: the name fills bytes 0 to 31, the tag 32 to 35 and the handler 36 to
// 39. A total of 40 leaves four bytes for the handler, so the test holds for 32-bit pointers.
TEST_F(FilterRegistryTest, EntryIsFortyBytes) {
    EXPECT_EQ(sizeof(DataFilterEntry), 40u);
    EXPECT_EQ(offsetof(DataFilterEntry, tag), 32u);
    EXPECT_EQ(offsetof(DataFilterEntry, handler), 36u);
}

TEST_F(FilterRegistryTest, FirstRegistrationCreatesTheRegistryOwnedByTheClass) {
    EXPECT_EQ(GetFilterCount(&registries_, kImportFilters), 0);
    EXPECT_EQ(Register("Text", "TXT", &Handler<1>), nullptr);
    // The registry array is made on demand, and just for the kind registered; the export side
    // stays null and counts as zero.
    ASSERT_NE(registries_.importFilters, nullptr);
    EXPECT_EQ(registries_.importOwner, kSomeClass);
    EXPECT_EQ(registries_.exportFilters, nullptr);
    EXPECT_EQ(GetArrayElementSize(registries_.importFilters), 40u);
    EXPECT_EQ(GetFilterCount(&registries_, kImportFilters), 1);
    EXPECT_EQ(GetFilterCount(&registries_, kExportFilters), 0);
}

TEST_F(FilterRegistryTest, RegisteringANameTwiceKeepsOneEntryInItsFirstPlace) {
    EXPECT_EQ(Register("Text", "TXT", &Handler<1>), nullptr);
    EXPECT_EQ(Register("Bitmap", "BMP", &Handler<2>), nullptr);
    // Replacing returns the old handler and overwrites tag and handler in place. Text therefore
    // stays at index 0 and Bitmap at 1, which keeps both the indexes and the order in which
    // filters are tried.
    EXPECT_EQ(Register("Text", "ASC", &Handler<3>), &Handler<1>);
    ASSERT_EQ(GetFilterCount(&registries_, kImportFilters), 2);
    unsigned char tag[4] = {};
    EXPECT_EQ(GetFilterInfo(&registries_, kImportFilters, 0, nullptr, tag), &Handler<3>);
    EXPECT_EQ(Text(tag), "ASC");
    EXPECT_EQ(NameAt(0), "Text");
    EXPECT_EQ(NameAt(1), "Bitmap");
    // Names compare without letter case: one filter of the name.
    EXPECT_EQ(Register("TEXT", "TXT", &Handler<4>), &Handler<3>);
    // The newer spelling is stored even though the match ignored case, so the entry now reads
    // "TEXT".
    EXPECT_EQ(GetFilterCount(&registries_, kImportFilters), 2);
    EXPECT_EQ(NameAt(0), "TEXT");
}

// Both fields spend their first byte on the length. Of 32 name bytes 31 are left for characters,
// so 40 are cut to 31; of 4 tag bytes 3 are left, so "TEXT" becomes "TEX".
TEST_F(FilterRegistryTest, LongNamesAndTagsAreCut) {
    const std::string forty(40, 'n');
    Register(forty, "TEXT", &Handler<1>);
    unsigned char name[32] = {};
    unsigned char tag[4] = {};
    GetFilterInfo(&registries_, kImportFilters, 0, name, tag);
    EXPECT_EQ(Text(name), std::string(31, 'n'));
    EXPECT_EQ(Text(tag), "TEX");
    // The cut name is the key.
    EXPECT_EQ(GetFilter(&registries_, kImportFilters, Counted(std::string(31, 'n')), nullptr), 0);
}

TEST_F(FilterRegistryTest, NullNameAndTagAreEmpty) {
    EXPECT_EQ(RegisterFilterProc(kSomeClass, &registries_, kImportFilters, nullptr, nullptr, &Handler<1>),
              nullptr);
    // Filled with a non-zero length beforehand, so the zeros checked below must have been written
    // by GetFilterInfo.
    unsigned char name[32] = {9, 'x'};
    unsigned char tag[4] = {9, 'x'};
    EXPECT_EQ(GetFilterInfo(&registries_, kImportFilters, 0, name, tag), &Handler<1>);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(tag[0], 0);
    // A second nameless filter replaces the first.
    EXPECT_EQ(RegisterFilterProc(kSomeClass, &registries_, kImportFilters, nullptr, nullptr, &Handler<2>),
              &Handler<1>);
    EXPECT_EQ(GetFilterCount(&registries_, kImportFilters), 1);
}

TEST_F(FilterRegistryTest, GetFilterFindsByNameAndLeavesTheTagAloneWhenMissing) {
    Register("Text", "TXT", &Handler<1>);
    Register("PCX", "PCX", &Handler<2>);
    // A counted "ZZ" that serves as a marker: it must survive the failed search and be replaced by
    // the successful one.
    unsigned char tag[4] = {2, 'Z', 'Z', 0};
    EXPECT_EQ(GetFilter(&registries_, kImportFilters, Counted("Paint"), tag), -1);
    EXPECT_EQ(Text(tag), "ZZ");
    EXPECT_EQ(GetFilter(&registries_, kImportFilters, Counted("pcx"), tag), 1);
    EXPECT_EQ(Text(tag), "PCX");
    EXPECT_EQ(GetFilter(&registries_, kExportFilters, Counted("Text"), tag), -1);
    // Without a registry the search answers -1, the same as for an unknown name, so callers need
    // no separate check.
    FilterRegistries none{};
    EXPECT_EQ(GetFilter(&none, kImportFilters, Counted("Text"), tag), -1);
}

TEST_F(FilterRegistryTest, GetFilterInfoOutsideTheRangeAnswersNullAndFillsNothing) {
    Register("Text", "TXT", &Handler<1>);
    // One past the sole entry, below zero, and far outside: both ends of the range are covered.
    // The prefilled "q" shows that neither buffer is touched.
    for (int32_t index : {1, -1, 100}) {
        unsigned char name[32] = {1, 'q'};
        unsigned char tag[4] = {1, 'q'};
        EXPECT_EQ(GetFilterInfo(&registries_, kImportFilters, index, name, tag), nullptr) << index;
        EXPECT_EQ(Text(name), "q");
        EXPECT_EQ(Text(tag), "q");
    }
    EXPECT_EQ(GetFilterInfo(&registries_, kExportFilters, 0, nullptr, nullptr), nullptr);
}

TEST_F(FilterRegistryTest, ExportRegistryIsKeptApart) {
    Register("Text", "TXT", nullptr, kExportFilters);
    EXPECT_EQ(registries_.exportOwner, kSomeClass);
    EXPECT_EQ(GetFilterCount(&registries_, kExportFilters), 1);
    EXPECT_EQ(GetFilterCount(&registries_, kImportFilters), 0);
    // A null or empty name asks whether there is some export filter at all, while a real name asks
    // for that filter, ignoring case. A null handler doesn't matter here: the entry's presence is
    // enough.
    EXPECT_TRUE(CanExport(&registries_, nullptr));
    EXPECT_TRUE(CanExport(&registries_, Counted("")));
    EXPECT_TRUE(CanExport(&registries_, Counted("text")));
    EXPECT_FALSE(CanExport(&registries_, Counted("Bitmap")));
    FilterRegistries none{};
    EXPECT_FALSE(CanExport(&none, nullptr));
}

// The caller's entry is the working copy of the search. After a miss it holds the last entry
// compared, so its contents mean something only when the result isn't -1.
TEST_F(FilterRegistryTest, FindFilterByNameCopiesEachEntryLookedAt) {
    Register("Text", "TXT", &Handler<1>);
    Register("Bitmap", "BMP", &Handler<2>);
    DataFilterEntry entry{};
    EXPECT_EQ(FindFilterByName(registries_.importFilters, Counted("nothing"), &entry), -1);
    EXPECT_EQ(Text(entry.name), "Bitmap");   // the last one looked at
    EXPECT_EQ(FindFilterByName(registries_.importFilters, Counted("TEXT"), &entry), 0);
    EXPECT_EQ(Text(entry.tag), "TXT");
    EXPECT_EQ(FindFilterByName(nullptr, Counted("Text"), &entry), -1);
}

// ---- ImportData

TEST_F(FilterRegistryTest, NamedFilterReadsTheFile) {
    Register("Text", "TXT", &Handler<1>);
    Register("Other", "OTH", &Handler<2>);
    Counted filter("Other");
    EXPECT_EQ(Import("notes.oth", filter), kImported);
    EXPECT_EQ(Called(), std::vector<int>{2});
    EXPECT_EQ(g_calls[0].second, "notes.oth");
    EXPECT_EQ(ContentText(content_), "read by 2");
    EXPECT_TRUE(g_openedAs.empty());
    EXPECT_TRUE(g_dialog.preselected.empty());
}

// Handler<2> is tried first because it is named. The search then starts at index 0: Handler<1>
// fails, index 1 is passed over as already tried, and Handler<3> reads the file. The message
// appears because a filter other than the requested one was used.
TEST_F(FilterRegistryTest, UnrecognisedByTheNamedFilterFallsThroughWithTheMessage) {
    Register("Text", "TXT", &Handler<1>);
    Register("Bitmap", "BMP", &Handler<2>);
    Register("PCX", "PCX", &Handler<3>);
    g_outcomes[2] = {false, kErrUnrecognizedImportFormat};
    g_outcomes[1] = {false, kErrUnrecognizedImportFormat};
    Counted filter("Bitmap");
    EXPECT_EQ(Import("picture.pcx", filter), kImported);
    // The named one first, then the others in order, skipping it.
    EXPECT_EQ(Called(), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(g_openedAs, std::vector<std::string>{"PCX"});
    // The buffer that came in as "Bitmap" now names the filter that did the reading.
    EXPECT_EQ(Text(filter), "PCX");
    // What the failed filters made was freed; the value holds the reader's text.
    EXPECT_EQ(ContentText(content_), "read by 3");
}

TEST_F(FilterRegistryTest, WithoutANamedFilterEveryFilterTriesAndNoMessageIsShown) {
    Register("Text", "TXT", &Handler<1>);
    Register("Bitmap", "BMP", &Handler<2>);
    g_outcomes[1] = {false, kErrUnrecognizedImportFormat};
    // A zero length byte is an empty name, which counts as naming no filter.
    unsigned char filter[32] = {};
    EXPECT_EQ(Import("picture.bmp", filter), kImported);
    EXPECT_EQ(Called(), (std::vector<int>{1, 2}));
    // Nobody asked for a particular filter, so there is no expectation to correct; the buffer
    // still learns the name.
    EXPECT_TRUE(g_openedAs.empty());
    EXPECT_EQ(Text(filter), "Bitmap");
    // No buffer for the name: the same search.
    g_calls.clear();
    FreeValue(&content_);
    // Brings the value back to its state after SetUp, so the second import starts under the same
    // conditions as the first.
    content_ = ScriptValue{};
    content_.kind = kValueText;
    EXPECT_EQ(Import("picture.bmp", nullptr), kImported);
    EXPECT_EQ(Called(), (std::vector<int>{1, 2}));
}

// An unrecognised format is the one error that lets a named filter hand over to the others. With
// 170 the import stops there, Handler<2> isn't tried, and the text Handler<1> had already made is
// gone from the value.
TEST_F(FilterRegistryTest, NamedFilterFailingOtherwiseEndsTheImportWithItsError) {
    Register("Text", "TXT", &Handler<1>);
    Register("Other", "OTH", &Handler<2>);
    g_outcomes[1] = {false, 170};
    Counted filter("Text");
    EXPECT_EQ(Import("notes.txt", filter), kImportFailed);
    EXPECT_EQ(GetUtilityError(), 170);
    EXPECT_EQ(Called(), std::vector<int>{1});
    EXPECT_EQ(ContentText(content_), "");
}

// Handler<1> passes the file on and Handler<2> fails with 171. Since a filter was named, that last
// error stays for the caller, and the message is held back because no filter succeeded.
TEST_F(FilterRegistryTest, NoFilterReadsTheFileAfterANamedOneLeavesTheLastError) {
    Register("Text", "TXT", &Handler<1>);
    Register("Other", "OTH", &Handler<2>);
    g_outcomes[1] = {false, kErrUnrecognizedImportFormat};
    g_outcomes[2] = {false, 171};
    Counted filter("Text");
    EXPECT_EQ(Import("notes.txt", filter), kImportFailed);
    EXPECT_EQ(GetUtilityError(), 171);
    EXPECT_TRUE(g_openedAs.empty());
}

// The same two failures as in the test before, but with no filter named: the handlers' own errors
// are replaced by the general one.
TEST_F(FilterRegistryTest, NoFilterReadsTheFileWithoutANamedOneAnswers167) {
    Register("Text", "TXT", &Handler<1>);
    Register("Other", "OTH", &Handler<2>);
    g_outcomes[1] = {false, kErrUnrecognizedImportFormat};
    g_outcomes[2] = {false, 171};
    EXPECT_EQ(Import("notes.txt", nullptr), kImportFailed);
    EXPECT_EQ(GetUtilityError(), kErrNoImportFilter);
    EXPECT_EQ(Called(), (std::vector<int>{1, 2}));
}

TEST_F(FilterRegistryTest, NamedFilterThatIsMissingOrHasNoHandlerAnswers167) {
    Register("Text", "TXT", &Handler<1>);
    Register("Empty", "EMP", nullptr);
    // "Bitmap" isn't registered, and "Empty" is registered without a handler. Both end the import
    // at once, without falling through to Text, although its handler would succeed.
    for (const char* name : {"Bitmap", "Empty"}) {
        // Cleared in each round, so the error found after "Empty" can't be the one left by
        // "Bitmap".
        SetUtilityError(0, nullptr);
        Counted filter(name);
        EXPECT_EQ(Import("file.txt", filter), kImportFailed) << name;
        EXPECT_EQ(GetUtilityError(), kErrNoImportFilter) << name;
    }
    EXPECT_TRUE(g_calls.empty());
    // A class without any filter.
    FilterRegistries none{};
    SetUtilityError(0, nullptr);
    EXPECT_EQ(ImportData(kSomeClass, &none, Counted("file.txt"), nullptr, &content_), kImportFailed);
    EXPECT_EQ(GetUtilityError(), kErrNoImportFilter);
}

// Unlike a named filter without a handler, which fails the import, such an entry met during the
// search is passed over and the next one gets its turn.
TEST_F(FilterRegistryTest, EntriesWithoutAHandlerAreSkipped) {
    Register("Empty", "EMP", nullptr);
    Register("Text", "TXT", &Handler<1>);
    EXPECT_EQ(Import("file.txt", nullptr), kImported);
    EXPECT_EQ(Called(), std::vector<int>{1});
}

TEST_F(FilterRegistryTest, StaleErrorIsNotTakenForAHandlersAnswer) {
    // A handler that fails without an error of its own does not fall
    // through on an unrecognised format left over from before.
    Register("Text", "TXT", &Handler<1>);
    Register("Other", "OTH", &Handler<2>);
    g_outcomes[1] = {false, 0};
    SetUtilityError(kErrUnrecognizedImportFormat, nullptr);
    Counted filter("Text");
    EXPECT_EQ(Import("file.txt", filter), kImportFailed);
    EXPECT_EQ(Called(), std::vector<int>{1});
}

// ---- The file dialog

TEST_F(FilterRegistryTest, CancelledDialogAnswers2) {
    Register("Text", "TXT", &Handler<1>);
    g_dialog.answer = -1;
    Counted filter("Text");
    // Cancelling has its own result, apart from kImportFailed, so callers can stay silent. A null
    // file and an empty one both open the dialog, even when a filter is named.
    EXPECT_EQ(Import(nullptr, filter), kImportCancelled);
    EXPECT_EQ(Import("", nullptr), kImportCancelled);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_dialog.kinds, (std::vector<uint8_t>{kImportFilters, kImportFilters}));
}

TEST_F(FilterRegistryTest, DialogPreselectsTheNamedFilterElseTheFirst) {
    Register("Text", "TXT", &Handler<1>);
    Register("Bitmap", "BMP", &Handler<2>);
    g_dialog.answer = -1;
    Counted bitmap("Bitmap");
    Counted unknown("Paint");
    unsigned char empty[32] = {};
    Import(nullptr, bitmap);
    Import(nullptr, unknown);
    Import(nullptr, empty);
    Import(nullptr, nullptr);
    // Bitmap sits at index 1. An unknown, an empty and a null name all arrive as -1, which leaves
    // the initial choice to the dialog.
    EXPECT_EQ(g_dialog.preselected, (std::vector<int32_t>{1, -1, -1, -1}));
}

TEST_F(FilterRegistryTest, ChosenFilterReadsTheChosenFile) {
    Register("Text", "TXT", &Handler<1>);
    Register("Bitmap", "BMP", &Handler<2>);
    // Index 1 is Bitmap, whose handler is number 2: indexes count from zero, the handlers from
    // one.
    g_dialog.answer = 1;
    g_dialog.file = "/tmp/picked.bmp";
    EXPECT_EQ(Import(nullptr, nullptr), kImported);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (std::pair<int, std::string>{2, "/tmp/picked.bmp"}));
    EXPECT_TRUE(g_openedAs.empty());
}

// A filter chosen in the dialog is treated like a named one: it goes first, is skipped in the
// search that follows, and brings up the message when another filter reads the file.
TEST_F(FilterRegistryTest, ChosenFilterThatDoesNotRecogniseTheFileFallsThrough) {
    Register("Text", "TXT", &Handler<1>);
    Register("Bitmap", "BMP", &Handler<2>);
    g_dialog.answer = 1;
    g_dialog.file = "picked.txt";
    g_outcomes[2] = {false, kErrUnrecognizedImportFormat};
    EXPECT_EQ(Import(nullptr, nullptr), kImported);
    EXPECT_EQ(Called(), (std::vector<int>{2, 1}));
    EXPECT_EQ(g_openedAs, std::vector<std::string>{"Text"});
}

// The choice of an entry without a handler counts as no choice, so the search runs and shows no
// message. This differs from an import that names such a filter with a given file, which fails.
TEST_F(FilterRegistryTest, ChosenFilterWithoutAHandlerLetsEveryFilterTry) {
    Register("Empty", "EMP", nullptr);
    Register("Text", "TXT", &Handler<1>);
    g_dialog.answer = 0;
    g_dialog.file = "picked.emp";
    EXPECT_EQ(Import(nullptr, nullptr), kImported);
    EXPECT_EQ(Called(), std::vector<int>{1});
    EXPECT_TRUE(g_openedAs.empty());
}

TEST_F(FilterRegistryTest, TheOpenedAsText) {
    unsigned char text[256];
    FormatOpenedAsMessage(Counted("PCX"), text);
    EXPECT_EQ(Text(text), "The file will be opened as a PCX file.");
    FormatOpenedAsMessage(Counted(""), text);
    // The name is put in as it is; an empty one leaves the blanks from both sides of it standing
    // next to each other.
    EXPECT_EQ(Text(text), "The file will be opened as a  file.");
}

}  // namespace

// ---- Registries as class variables: shared by subclasses, one owner each

namespace owners {

// The variables each test class carries behind its class record. NewClass sizes the record for
// this struct, so a field added here is accounted for there.
struct ClassData {
    int32_t objectVariable;
    FilterRegistries filters;
};
// Valid just for classes made by NewClass in this namespace, since it takes their class variables
// to be a ClassData.
FilterRegistries* FiltersOf(ClassRecord* c) {
    return &static_cast<ClassData*>(ClassVariables(c))->filters;
}

ClassRecord* g_base = nullptr;
std::vector<ClassRecord*> g_exited;

// Runs for the base class and, by inheritance, for its subclasses. Each passes itself to
// FreeFilterRegistries, which must free a registry only for its recorded owner, because several
// classes hold the same pointer.
intptr_t Base_ExitClass(ClassRecord* c) {
    g_exited.push_back(c);
    FreeFilterRegistries(c, FiltersOf(c));
    // Starts from g_base and not from c: for a subclass, the superclass of c would lead back to
    // this same method.
    return SendSuper<ClassOperationMethod>(g_base, c, kSelExitClass);
}

// A part double: SetData records what it was given and answers the error set.
struct Part {
    ObjectHeader header;
};
std::string g_setText;
uint16_t g_setMode = 0;
int g_setCalls = 0;
intptr_t g_setError = 0;
// Keeps its own copy of the text, so the test can check it after the import is over, whatever
// became of the value.
intptr_t Part_SetData(Part*, const ScriptValue* value, ChunkList*, uint16_t putMode) {
    ++g_setCalls;
    g_setText = ContentText(*value);
    g_setMode = putMode;
    return g_setError;
}

// withExit is for the base class, which brings the ExitClass override and the SetData method.
// Subclasses pass zero counts and null tables and inherit both.
ClassRecord* NewClass(ClassId id, ClassRecord* superclass, bool withExit) {
    MethodBinding overrides[] = {Bind<&Base_ExitClass>(kSelExitClass)};
    MethodBinding news[] = {Bind<&Part_SetData>(SelectorOf("SetData"))};
    return _GTN_NEWCLASS2(id, superclass, uint16_t(kClassVariablesOffset + sizeof(ClassData)),
                          withExit ? 1 : 0, withExit ? 1 : 0, sizeof(Part), 0,
                          withExit ? news : nullptr, withExit ? overrides : nullptr);
}

class FilterOwnersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from an empty class system. The order matters: the two init calls set up the root
        // classes, and _CTN_OBJECT must exist before it can be the superclass of "FBas".
        FreeAllClasses();
        _GTN_INITRAWOBJ();
        _GTN_INITOBJECT();
        g_base = NewClass(ClassIdOf("FBas"), _CTN_OBJECT, true);
        ASSERT_NE(g_base, nullptr);
        // Emptied after the old classes have gone, so the counts in the tests cover just the
        // classes a test creates.
        g_exited.clear();
        g_setCalls = 0;
        g_setError = 0;
        g_setText.clear();
        g_calls.clear();
        g_outcomes.clear();
        g_dialog = DialogScript{};
        SetFilterDialogs(&kScripted);
    }
    void TearDown() override {
        SetFilterDialogs(nullptr);
        FreeAllClasses();
        SetUtilityError(0, nullptr);
    }
    static ComponentImportHandler Register(ClassRecord* c, const std::string& name,
                                           ComponentImportHandler handler,
                                           uint8_t kind = kImportFilters) {
        return RegisterFilterProc(c, FiltersOf(c), kind, Counted(name), Counted("TXT"), handler);
    }
};

TEST_F(FilterOwnersTest, SubclassSharesTheRegistryAndOnlyTheCreatorFreesIt) {
    Register(g_base, "Bitmap", &Handler<1>);
    Register(g_base, "Text", nullptr, kExportFilters);
    // Created after the registrations on purpose: a new class takes over the registry pointers and
    // owners that its superclass has at that moment.
    ClassRecord* sub = NewClass(ClassIdOf("FSub"), g_base, false);
    ClassRecord* subsub = NewClass(ClassIdOf("FSSb"), sub, false);
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(subsub, nullptr);
    EXPECT_EQ(FiltersOf(sub)->importFilters, FiltersOf(g_base)->importFilters);
    EXPECT_EQ(FiltersOf(sub)->importOwner, g_base);
    // A filter registered through the subclass is offered by both.
    Register(sub, "PCX", &Handler<2>);
    // The filter was entered through sub, but it went into the one shared array: Bitmap at 0, PCX
    // at 1. All three classes see it, and g_base remains the owner.
    EXPECT_EQ(GetFilterCount(FiltersOf(g_base), kImportFilters), 2);
    EXPECT_EQ(GetFilter(FiltersOf(subsub), kImportFilters, Counted("PCX"), nullptr), 1);
    // Every class runs ExitClass; under the address sanitizer a second free
    // of a shared registry would end the test.
    FreeAllClasses();
    EXPECT_EQ(g_exited.size(), 3u);
}

TEST_F(FilterOwnersTest, SubclassOfAClassWithoutFiltersGetsItsOwn) {
    // Created while g_base has no registry yet, so there is nothing to take over, and the one
    // g_base gets later isn't passed down.
    ClassRecord* sub = NewClass(ClassIdOf("FSub"), g_base, false);
    Register(sub, "Text", &Handler<1>);
    Register(g_base, "Bitmap", &Handler<2>);
    EXPECT_NE(FiltersOf(sub)->importFilters, FiltersOf(g_base)->importFilters);
    EXPECT_EQ(FiltersOf(sub)->importOwner, sub);
    EXPECT_EQ(GetFilterCount(FiltersOf(sub), kImportFilters), 1);
    EXPECT_EQ(GetFilterCount(FiltersOf(g_base), kImportFilters), 1);
    // An export registry made by the subclass on an import registry it shares.
    Register(g_base, "Paint", &Handler<3>);
    // This subclass comes after g_base has its import registry, so it shares that one. Its own
    // export registry is separate, so the two kinds can have different owners within one class.
    ClassRecord* other = NewClass(ClassIdOf("FOth"), g_base, false);
    Register(other, "Out", nullptr, kExportFilters);
    EXPECT_EQ(FiltersOf(other)->importOwner, g_base);
    EXPECT_EQ(FiltersOf(other)->exportOwner, other);
    EXPECT_EQ(FiltersOf(g_base)->exportFilters, nullptr);
    FreeAllClasses();
    // The base class, sub and other; between them they must free three registries, each once.
    EXPECT_EQ(g_exited.size(), 3u);
}

TEST_F(FilterOwnersTest, ImportIntoPartPutsTheContentThroughSetData) {
    Register(g_base, "Text", &Handler<1>);
    auto* part = NewObject(g_base);
    ASSERT_NE(part, nullptr);
    // The mode 7 has no meaning to the test beyond being recognisable when it reaches SetData
    // unchanged.
    EXPECT_TRUE(ImportIntoPart(part, g_base, FiltersOf(g_base), nullptr, 7, Counted("a.txt"), nullptr));
    EXPECT_EQ(g_setCalls, 1);
    EXPECT_EQ(g_setText, "read by 1");
    EXPECT_EQ(g_setMode, 7);
    // SetData's error becomes the utility error.
    g_setError = 46;
    // The import itself succeeds here and SetData is reached, which makes the second call; its
    // non-zero result turns the whole operation into a failure.
    EXPECT_FALSE(ImportIntoPart(part, g_base, FiltersOf(g_base), nullptr, 7, Counted("a.txt"), nullptr));
    EXPECT_EQ(GetUtilityError(), 46);
    // A failed import does not reach SetData: with the filter named, its
    // own error; without, no filter read the file.
    g_setError = 0;
    g_outcomes[1] = {false, 170};
    EXPECT_FALSE(ImportIntoPart(part, g_base, FiltersOf(g_base), nullptr, 7, Counted("a.txt"), Counted("Text")));
    EXPECT_EQ(GetUtilityError(), 170);
    EXPECT_FALSE(ImportIntoPart(part, g_base, FiltersOf(g_base), nullptr, 7, Counted("a.txt"), nullptr));
    EXPECT_EQ(GetUtilityError(), kErrNoImportFilter);
    // Still the two calls from above: neither failed import added one, so the part kept its data.
    EXPECT_EQ(g_setCalls, 2);
    // A cancelled dialog is no failure and changes nothing.
    g_dialog.answer = -1;
    // True although nothing was imported, so a caller can't take true as proof of new content.
    EXPECT_TRUE(ImportIntoPart(part, g_base, FiltersOf(g_base), nullptr, 7, nullptr, nullptr));
    EXPECT_EQ(g_setCalls, 2);
    // Released inside the test, because TearDown frees the part's class.
    Release(part);
}

}  // namespace owners

// ---- Whether a part may import: its data must be modifiable now

namespace can_import {

using FlagMethod = intptr_t(uint8_t flag);

// Uses a real stack and card, since the answer depends on the part's own state as well as on the
// registry.
class CanImportTest : public real_stack::RealStackTest {
protected:
    void TearDown() override {
        // The stack's teardown knows nothing of registries held by the fixture, so they are freed
        // here under the owner used to register them.
        FreeFilterRegistries(kSomeClass, &registries_);
        real_stack::RealStackTest::TearDown();
    }
    FilterRegistries registries_{};
};

TEST_F(CanImportTest, AnswersByTheRegistryAndTheModificationTest) {
    Stack* stack = NewStack("IMPORT.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    // No import registry: false, whatever the name.
    EXPECT_FALSE(CanImport(card, &registries_, nullptr));
    EXPECT_FALSE(CanImport(card, &registries_, Counted("")));
    RegisterFilterProc(kSomeClass, &registries_, kImportFilters, Counted("Text"), Counted("TXT"), &Handler<1>);
    // The card hasn't changed since the calls above; the new registry alone turns the answer to
    // true. As with exports, a null or empty name accepts whatever filter there is.
    EXPECT_TRUE(CanImport(card, &registries_, nullptr));
    EXPECT_TRUE(CanImport(card, &registries_, Counted("")));
    EXPECT_TRUE(CanImport(card, &registries_, Counted("text")));
    EXPECT_FALSE(CanImport(card, &registries_, Counted("Bitmap")));
    // The export registry does not count for imports.
    FilterRegistries exportOnly{};
    RegisterFilterProc(kSomeClass, &exportOnly, kExportFilters, Counted("Text"), Counted("TXT"), nullptr);
    EXPECT_FALSE(CanImport(card, &exportOnly, nullptr));
    // A local registry that TearDown doesn't know of, so the test frees it itself.
    FreeFilterRegistries(kSomeClass, &exportOnly);
    // Data that may not be changed now: false, even for a registered name.
    Send<FlagMethod>(card, kSelSetCantModifyFlag, uint8_t(1));
    EXPECT_FALSE(CanImport(card, &registries_, nullptr));
    EXPECT_FALSE(CanImport(card, &registries_, Counted("Text")));
    // No part at all gives false too, and must not crash.
    EXPECT_FALSE(CanImport(nullptr, &registries_, nullptr));
}

}  // namespace can_import

// ---- The part classes' own class operations over their registries

namespace part_classes {

using RegisterMethod = intptr_t(uint8_t kind, const unsigned char* name, const unsigned char* tag, void* handler);
using CountMethod = intptr_t(uint8_t kind);
using FindMethod = intptr_t(uint8_t kind, const unsigned char* name, unsigned char* tag);

// Goes through the class messages instead of calling the registry functions, so it covers the real
// classes' own handling of their registries.
class PartClassFiltersTest : public real_stack::RealStackTest {};

TEST_F(PartClassFiltersTest, SubclassesShareTheRegistryAndExitOnce) {
    ASSERT_NE(CardPartClass, nullptr);
    ASSERT_NE(ComponentBaseClass, nullptr);
    EXPECT_EQ(SendClass<RegisterMethod>(CardPartClass, kSelRegisterFilterProc, kImportFilters, Counted("Text").bytes,
                                        Counted("TXT").bytes, reinterpret_cast<void*>(&Handler<1>)),
              0);
    // A placeholder entry; both method counts passed below are zero, so the subclass adds no
    // methods and inherits those of CardPartClass.
    MethodBinding none[] = {{0, nullptr}};
    // Made after "Text" was registered, so that it takes over the existing import registry.
    ClassRecord* sub = _GTN_NEWCLASS2(ClassIdOf("xSub"), CardPartClass, kComponentClassDataSize, 0, 0,
                                      sizeof(CardPart), 0, nullptr, none);
    ASSERT_NE(sub, nullptr);
    // The subclass offers its superclass's filter, and one entered through
    // it is offered by both.
    EXPECT_EQ(SendClass<FindMethod>(sub, kSelGetFilter, kImportFilters, Counted("text").bytes,
                                    static_cast<unsigned char*>(nullptr)),
              0);
    SendClass<RegisterMethod>(sub, kSelRegisterFilterProc, kImportFilters, Counted("PCX").bytes, Counted("PCX").bytes,
                              reinterpret_cast<void*>(&Handler<2>));
    EXPECT_EQ(SendClass<CountMethod>(CardPartClass, kSelGetFilterCount, kImportFilters), 2);
    // A class whose superclass has no filter gets its own registry.
    EXPECT_EQ(SendClass<CountMethod>(ComponentBaseClass, kSelGetFilterCount, kImportFilters), 0);
    SendClass<RegisterMethod>(ComponentBaseClass, kSelRegisterFilterProc, kExportFilters, Counted("Out").bytes,
                              static_cast<const unsigned char*>(nullptr), nullptr);
    // The subclass already existed when "Out" was registered, and it doesn't gain the filter; the
    // count of 1 below shows that the registration itself worked.
    EXPECT_EQ(SendClass<CountMethod>(sub, kSelGetFilterCount, kExportFilters), 0);
    EXPECT_EQ(SendClass<CountMethod>(ComponentBaseClass, kSelGetFilterCount, kExportFilters), 1);
    // The fixture's end sends every class ExitClass and frees them; a
    // registry freed twice would stop the sanitizer here.
}

}  // namespace part_classes
