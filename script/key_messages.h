// The key messages the card view and the message box send, each a system
// message: arrow keys, the extended arrow keys, keys typed into a field, the
// new and delete messages of objects, and the Return and Enter keys of the
// message box.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/korvin.h"
#include "script/key_codes.h"

// Kinds of typed keys (the key codes: script/key_codes.h).
inline constexpr int16_t kKeyMessageSpecial = 0;
inline constexpr int16_t kKeyMessagePressed = 1;
inline constexpr int16_t kKeyMessageDown = 2;

// "arrowkey" with left, right, up or down, to this card.
bool SendArrowKey(int16_t keyCode);
// "extarrowkey" with homekey, endkey, pagedown or pageup, to the object,
// else to this card.
bool SendExtArrowKey(int16_t keyCode, ObjectHandle object);

// What a field view tells of its field until the text fields exist: the
// field object (retained) and its text's selection (0-based start, end).
struct FieldViewAccess {
    ObjectHandle (*fieldOf)(ObjectHandle view);
    bool (*selection)(ObjectHandle view, int32_t* start, int32_t* end);
};
void SetFieldViewAccess(const FieldViewAccess* access);   // null: none
// "specialkey", "keypressed" or "keydown" (by type) to the view's field with
// the quoted character (the words quote and return for those two), the
// selection's start + 1 and its end. False when nothing was sent or handled.
bool SendKeyMessage(ObjectHandle fieldView, unsigned char character, int16_t type);
// The parameter text of a key message (the part after the name).
std::string KeyMessageParameters(unsigned char character, int32_t start, int32_t end);

// The object's new… (isNew) or delete… message, to the object.
bool SendNewDeleteMessage(ObjectHandle object, bool isNew);

// The message box's key hook: Return sends "returnkey" and Enter "enterkey"
// to this card; when no handler takes it the hook that was there before runs
// and the text is run as a message-box line (at most 256 characters).
using MessageBoxKeyHook = void (*)(const std::string* text, int32_t key);
void SetPreviousMessageBoxKeyHook(MessageBoxKeyHook hook);
// Selects the message box's whole text after a line ran; null: nothing.
void SetMessageBoxSelectAll(void (*selectAll)());
void MessageBoxEnterKey(const std::string* text, int32_t key);
