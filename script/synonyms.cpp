/*
 * Keeps the extra words that may stand for known ones, and a separate list of application aliases.
 * DefineSynonym files a word under the class-name table when its meaning names a class, and
 * otherwise in the synonym dictionary, the only one LookupSynonym reads. The word tests try the
 * built-in spellings first and go to the dictionary only when a flag set by DefineSynonym says it
 * may help.
 */
#include "script/synonyms.h"

#include <cstring>

#include "objects/dictionary.h"
#include "platform/util/pstring.h"
#include "script/registries.h"
#include "script/vocabulary.h"

namespace {

bool SynonymsExist = false;
// Each flag records that such a synonym was defined at some time, not that it still holds, since a
// later meaning may have replaced it. SynonymIs therefore still checks the dictionary.
bool CardSynonym = false;
bool BackgroundSynonym = false;
bool MenuSynonym = false;
bool MenuItemSynonym = false;
void* ApplicationAliasNames = nullptr;

// Compares bytes exactly, case included, so words must come in already folded.
bool Same(const unsigned char* a, const unsigned char* b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// Follows one step only: if a word's stored meaning is itself a synonym, that second meaning is
// not looked up.
bool SynonymIs(const unsigned char* word, const unsigned char* meaning) {
    unsigned char found[256];
    return LookupSynonym(word, found) && EqualPStringsByMode(found, meaning, kCompareIgnoreCase);
}

}  // namespace

bool IsCardWord(const unsigned char* word) {
    if (Same(word, kWordCd) || Same(word, kWordCard)) return true;
    return CardSynonym && SynonymIs(word, kWordCard);
}

bool IsBackgroundWord(const unsigned char* word) {
    if (Same(word, kWordBg) || Same(word, kWordBkgnd) || Same(word, kWordBackground)) return true;
    return BackgroundSynonym && SynonymIs(word, kWordBackground);
}

bool IsMenuWord(const unsigned char* word) {
    if (Same(word, kWordMenu)) return true;
    return MenuSynonym && SynonymIs(word, kWordMenu);
}

bool IsMenuItemWord(const unsigned char* word) {
    if (Same(word, kWordMenuItem)) return true;
    return MenuItemSynonym && SynonymIs(word, kWordMenuItem);
}

void DefineSynonym(const unsigned char* newWord, const unsigned char* existingWord) {
    if (newWord == nullptr || existingWord == nullptr || newWord[0] == 0) return;
    // Compiled statement plans depend on the word tables, so the change is noted before any table
    // is touched.
    NoteVocabularyChange();
    if (EqualPStringsByMode(existingWord, kWordCard, kCompareIgnoreCase)) CardSynonym = true;
    if (EqualPStringsByMode(existingWord, kWordBackground, kCompareIgnoreCase)) BackgroundSynonym = true;
    if (EqualPStringsByMode(existingWord, kWordMenu, kCompareIgnoreCase)) MenuSynonym = true;
    if (EqualPStringsByMode(existingWord, kWordMenuItem, kCompareIgnoreCase)) MenuItemSynonym = true;
    // The scanner hands folded words, so both words are kept folded.
    unsigned char folded[256];
    // Names are cut to the registry's limit here and again on lookup, so an overlong word still
    // finds its entry.
    CopyPStringMax(newWord, folded, kMaxRegistryName);
    FoldPStringCase(folded);
    unsigned char meaning[256];
    CopyPStringMax(existingWord, meaning, kMaxRegistryName);
    FoldPStringCase(meaning);
    // A class name's synonym names the class in references only: it goes
    // to the class-name table, not to the table of classes.
    if (ClassRecord* cls = FindClassByName(meaning)) {
        InternName(ClassNameTable, folded, &cls);
        return;
    }
    if (SynonymDictionary == nullptr) return;
    SynonymsExist = true;
    DictDel(SynonymDictionary, folded);   // a later meaning replaces the earlier
    DictAdd(SynonymDictionary, folded, meaning);
}

bool LookupSynonym(const unsigned char* word, unsigned char* meaning) {
    // Emptied first, so a failed lookup leaves an empty string, not old contents.
    meaning[0] = 0;
    if (!SynonymsExist || SynonymDictionary == nullptr || word == nullptr || word[0] == 0) return false;
    unsigned char key[256];
    // The key is cut but not folded; a word with capitals would miss its folded entry.
    CopyPStringMax(word, key, kMaxRegistryName);
    unsigned char value[kNameValueBuffer] = {};
    if (DictFind(SynonymDictionary, key, value) < 0) return false;
    CopyPString(value, meaning);
    return true;
}

void AddApplicationAlias(const unsigned char* name) {
    if (name == nullptr || name[0] == 0 || SortedDictionaryClass == nullptr) return;
    // The list is made when the first alias arrives. If that fails it stays null, and
    // IsApplicationAlias answers false.
    if (ApplicationAliasNames == nullptr) {
        ApplicationAliasNames = NewDictionary(SortedDictionaryClass, kRegistryKeySize, 0, 1);
        if (ApplicationAliasNames == nullptr) return;
        DictSetGrowItems(ApplicationAliasNames, 1);
    }
    unsigned char key[256];
    CopyPStringMax(name, key, kMaxRegistryName);
    FoldPStringCase(key);
    // Looking first keeps a repeated alias, in whatever case, to one entry.
    if (DictFind(ApplicationAliasNames, key) < 0) DictAdd(ApplicationAliasNames, key);
}

bool IsApplicationAlias(const unsigned char* name) {
    if (ApplicationAliasNames == nullptr || name == nullptr || name[0] == 0) return false;
    unsigned char key[256];
    CopyPStringMax(name, key, kMaxRegistryName);
    FoldPStringCase(key);
    return DictFind(ApplicationAliasNames, key) >= 0;
}

// The alias list is forgotten either way, and release decides whether it is also freed here. The
// synonym dictionary is left alone, but lookups answer false until DefineSynonym sets the flag
// again.
void ResetSynonyms(bool release) {
    NoteVocabularyChange();
    SynonymsExist = CardSynonym = BackgroundSynonym = MenuSynonym = MenuItemSynonym = false;
    if (release) Release(ApplicationAliasNames);
    ApplicationAliasNames = nullptr;
}
