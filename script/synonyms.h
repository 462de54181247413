// Synonyms of the object types and class names, and the further names of
// the application in object references.
#pragma once
#include <cstdint>

// Words are the scanner's folded words (counted strings).
bool IsCardWord(const unsigned char* word);
bool IsBackgroundWord(const unsigned char* word);
bool IsMenuWord(const unsigned char* word);
bool IsMenuItemWord(const unsigned char* word);

// newWord stands for existingWord from now on (a later definition of the
// same word replaces the earlier). A class name's synonym goes to the class
// name table instead.
void DefineSynonym(const unsigned char* newWord, const unsigned char* existingWord);
// The word a synonym stands for (256-byte buffer); false when it is none.
bool LookupSynonym(const unsigned char* word, unsigned char* meaning);

void AddApplicationAlias(const unsigned char* name);
bool IsApplicationAlias(const unsigned char* name);

// Back to the state at start: no synonyms, no aliases. `release` frees the
// alias dictionary; without it the dictionary is only forgotten (its class
// registry is already gone).
void ResetSynonyms(bool release);
