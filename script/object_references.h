// Object references as scripts write them ("button 3", "bkgnd field 2 of
// card 5 of stack Home", "the last card", "next marked card", "back",
// "me", "the target", "menuitem 2 of menu 1", "card window 1", "the message
// box"): their grammar and the descriptor they are parsed into. The parsers
// read the one scanner state and fill one descriptor level per object and
// owner; they never look an object up (script/reference_resolution.h does).
//
// Every parser answers a ParseStatus: kParsed (the scanner stands after
// the reference), kNotThisKind (nothing that matters was consumed) or
// kPartial (words such as "the", an ordinal or a card word were consumed
// but the reference did not complete). On kPartial the caller rescans from
// the token start it saved. Errors in a specifier that follows an
// unmistakable class word are raised at once: 69 "object id expected", 70
// "object reference expected", 71 "stack name expected", 129 "menu
// expected".
#pragma once
#include <cstdint>
#include "runtime/korvin.h"

inline constexpr int32_t kMaxDescriptorLevels = 10;

enum ParseStatus : int32_t {
    kParsed = 0,
    kNotThisKind = 1,
    kPartial = 2,
};

// How a level names its object.
enum DescriptorBy : int16_t {
    kByID = 0,
    kByNumber = 1,
    kByName = 2,
    kByPartNumber = 3,   // "part n": a number counted over all parts
};

// Number values below 1: the relative and ordinal words ("first" to
// "tenth" are 1 to 10).
enum OrdinalValue : int32_t {
    kOrdinalPrevious = -1,
    kOrdinalNext = -2,
    kOrdinalThis = -3,
    kOrdinalLast = -14,
    kOrdinalMiddle = -15,
    kOrdinalAny = -16,
};

// Card qualifiers.
enum CardQualifier : int32_t {
    kCardPlain = 0,
    kCardMarked = -1,
    kCardRecent = -2,
    kCardBack = -3,
    kCardForth = -4,
    kCardOfMe = -5,
    kCardOfTarget = -6,
    kCardOfWindow = -7,   // the window is the next level
};

// Part qualifiers: the layer word written.
enum PartLayer : int32_t {
    kLayerDefault = 0,   // the class's default layer decides
    kLayerCard = 1,
    kLayerBackground = 2,
};

// Stack qualifier: the open mode.
enum StackOpenMode : int32_t {
    kStackReadWrite = 0,
    kStackReadOnly = 1,
};

// Window qualifier: the type word.
enum WindowTypeWord : int32_t {
    kWindowAny = 0,
    kWindowCard = 1,
    kWindowScript = 2,
    kWindowPalette = 3,
    kWindowDialog = 4,
};

// Menu-bar qualifier (the level's class is null). kMenubarOfStack keeps the
// stack's open mode times 4 in the upper 16 bits.
enum MenubarKind : int32_t {
    kMenubarSystem = 1,
    kMenubarTemporary = 2,
    kMenubarLocal = 3,
    kMenubarGlobal = 4,
    kMenubarCurrent = 5,
    kMenubarOfStack = 6,
};

struct DescriptorLevel {
    // Card, Background, Stack, Menu, MenuItem, IconData, a card-part class,
    // CardWindow, WindowHandler; null for "part", "obj", "object" (any part),
    // for a menu-bar level and for a script window.
    ClassRecord* classRecord;
    int32_t qualifier;
    int16_t by;
    bool anyPart;            // "part", "obj" or "object": every part class
    int32_t number;          // by id, by number
    unsigned char name[256]; // by name: counted
};

struct ObjectDescriptor {
    DescriptorLevel levels[kMaxDescriptorLevels];
};

// Clears a level to "this" of no class.
void ClearDescriptorLevel(DescriptorLevel* level);

// ---- Parser settings (each setter answers the previous setting) ----------------

// The specifier after a class word is a full expression ("go" sets it).
bool SwapFullExpressionSpecifiers(bool on);
// A stack reference needs the word "stack".
bool SwapStackWordRequired(bool on);
bool IsStackWordRequired();
// A property reference needs the word "the".
bool SwapPropertyNeedsThe(bool on);
bool GetPropertyNeedsThe();
// "in" followed by "a" ends a reference before "in" ("card 3 in a new window").
bool SetInAEndsReference(bool on);
// Card and background specifiers are full expressions (a compatibility setting).
bool SetBackgroundExpressionSpecifier(bool on);
// The open mode of a stack reference without "readonly" or "readwrite".
int32_t SetStackOpenMode(int32_t mode);
// "readonly" and "readwrite" after a stack name without the word "stack"
// belong to the reference (set by the commands that open stacks).
bool SwapStackModeWords(bool on);
bool GetStackModeWords();

// ---- Parsers ----------------------------------------------------------------------

// The specifier after a class word into the level: by id, number or name.
void ParseObjectSpecifier(DescriptorLevel* level, bool fullExpression);
// Optional "the", then "first".."tenth", "last", "middle", "mid", "any".
ParseStatus ParseOrdinalWord(int32_t* value);
// "this", or optional "the" and "next", "prev", "previous".
ParseStatus ParseRelativeWord(int32_t* value);
ParseStatus ParseOrdinalOrRelative(int32_t* value);

// A part level; with ParsePartReference also its card chain ("of card 3 of
// bkgnd 2 of stack x"). `count` is raised once per level filled.
ParseStatus ParsePartLevel(DescriptorLevel* level);
ParseStatus ParsePartReference(DescriptorLevel* levels, int32_t* count);
ParseStatus ParseCardReference(DescriptorLevel* level, int32_t* count);
ParseStatus ParseCardChain(DescriptorLevel* levels, int32_t* count);
ParseStatus ParseBackgroundLevel(DescriptorLevel* level);
ParseStatus ParseBackgroundReference(DescriptorLevel* levels, int32_t* count);
// `wordRequired`: the word "stack" must be written.
ParseStatus ParseStackReference(DescriptorLevel* level, bool wordRequired);
ParseStatus ParseIconLevel(DescriptorLevel* level);
ParseStatus ParseIconReference(DescriptorLevel* levels, int32_t* count);

// Menus: `item` reads "menuitem", else "menu".
ParseStatus ParseMenuLevel(DescriptorLevel* level, bool item);
ParseStatus ParseMenuOnlyLevel(DescriptorLevel* level);
ParseStatus ParseMenuItemLevel(DescriptorLevel* level);
ParseStatus ParseMenuChain(DescriptorLevel* levels, int32_t* count);
ParseStatus ParseMenuItemReference(DescriptorLevel* levels, int32_t* count);
ParseStatus ParseMenubarLevel(DescriptorLevel* level);
ParseStatus ParseSpecialMenubarLevel(DescriptorLevel* level);
ParseStatus ParseAnyMenubarLevel(DescriptorLevel* level);

// Windows: `demanded` is a WindowTypeWord that must be written, or -1.
ParseStatus ParseWindowLevel(DescriptorLevel* level, int32_t demanded);
// A card word 1, "script" 2, "palette" 3, "dialog" 4; 0 when none.
int32_t ParseWindowTypeWord();
// The window-style words: the code through `code`; kNotThisKind or
// kPartial when none matched.
ParseStatus ParseWindowStyle(int32_t* code);

// The engine's special objects. ParseTargetWords answers through `form` 1
// without "the", 2 with.
ParseStatus ParseTargetWords(int32_t* form);
ParseStatus ParseMeWord();
ParseStatus ParseSelectionWords();
ParseStatus ParseSelectedObjectWords();

// The application and its windows.
ParseStatus ParseApplicationReference();
ParseStatus ParseFrameWindowWords();
ParseStatus ParseMessageWindowWords();
ParseStatus ParseToolWindowWords();
ParseStatus ParsePatternWindowWords();

// "card" (1) or a background word (2), consumed; 0 when neither.
int32_t AcceptCardOrBackgroundWord();

// Whether the current token is a word that none of the containers
// ResolveContainerOrMenu reads can begin with (the target, the message box,
// me, the selection, the selected object, parts, menu items, menus), so that
// a destination like "into total" is the variable without trying each
// reference in turn.
bool CannotBeginContainerReference();

// The class a card component of the level would be looked up by (null
// for any part).
inline ClassRecord* LevelClass(const DescriptorLevel& level) { return level.anyPart ? nullptr : level.classRecord; }
