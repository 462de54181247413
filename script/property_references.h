// Property references and class names as scripts write them: "the short name
// of card 3", "the textstyle of word 2 of field 1", "the itemdelimiter", "the
// script of class button", "class card window". Read from the scanner's
// place; the throwing forms raise the reference errors, the Try forms answer
// an error id instead.
#pragma once
#include <cstdint>
#include "runtime/korvin.h"

struct ChunkList;

// What a property word names.
enum PropertyKind : int16_t {
    kObjectPropertyReference = 0,
    kApplicationPropertyReference = 1,
    kClassPropertyReference = 2,
};

// The answer of ParsePropertyReference.
enum PropertyParse : int32_t {
    kPropertyRead = 0,
    kNotAPropertyReference = 1,
    kPartialPropertyReference = 2,
};

struct ParsedProperty {
    int16_t kind = kObjectPropertyReference;
    int16_t propertyId = -1;          // -1 while no property word is known
    int16_t modifier = -1;            // a modifier word's id, -1 for none
    ChunkList* chunks = nullptr;      // the owner's chunk chain; the caller frees it
    // Set for a partial parse that stopped at a word no dictionary knows,
    // written without a modifier: a user property of a stack not loaded yet.
    bool unknownWord = false;
    const unsigned char* wordStart = nullptr;   // where the property word starts
};

// Reads "the", a modifier, the property word and, for object properties,
// "of"/"in" and the owner's chunk chain, up to the owner. Kind 1 leaves the
// scanner after the word (or after "of" and the application's name); kinds
// 0 and 2 after "of"/"in" and the chunks.
int32_t ParsePropertyReference(ParsedProperty* parsed);

// A resolved property reference: the owner is an object (retained; for an
// application property the application object, or null while there is
// none) or a class.
struct PropertyReference {
    int16_t kind = kObjectPropertyReference;
    int16_t propertyId = -1;
    int16_t modifier = -1;
    ChunkList* chunks = nullptr;
    ObjectHandle object = nullptr;
    ClassRecord* classRecord = nullptr;
    bool ownerIsObject = false;
};
// The request word of the reference (property id and modifier).
int32_t PropertyRequestOf(const PropertyReference& reference);
// Releases the owner and frees the chunk list.
void ReleasePropertyReference(PropertyReference* reference);

// Parses and resolves the owner. True with *reference filled; false when
// the text is no property reference (the scanner is back where it was,
// except for a text that does not start like one). Raises 72, 147 and 151
// and the errors of the owner's reference.
bool ResolvePropertyOwner(PropertyReference* reference);
// The same without raising: 0, or 93 when the text names no property; the
// error of the owner otherwise. reference->propertyId is the property's id
// whenever a property word was recognised, -1 otherwise; on an error
// nothing is held.
int32_t TryParsePropertyReference(PropertyReference* reference);

// Sets the property of the resolved owner, the value read from the
// statement by the owner's setter; answers its error id. Reads the
// property into ResultRegister likewise.
int32_t SetReferencedProperty(const PropertyReference& reference);
int32_t GetReferencedProperty(const PropertyReference& reference);

// A property operand of an expression ("the name of card 1", "the
// itemdelimiter", "textsize of field 1"): its value into ResultRegister and
// true; false with the scanner unmoved when the text is no property
// reference. Fits the readProperty entry of the evaluator's object services.
bool ReadPropertyOperand();

// "class" followed by a class name, an object type word, or a card word and
// "window" (the card-window class): the class; null with the scanner
// unmoved when that is not written here.
ClassRecord* ParseClassName();
// The same from the text, else from the value of a factor read as such a
// text; null with the scanner unmoved when neither names a class.
ClassRecord* ResolveClassNameOrValue();
// 0 and the class, or 175 "syntax error" when no class name is written here.
int32_t TryParseClassName(ClassRecord** out);
