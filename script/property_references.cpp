/*
 * Reads a property reference from the scanner, finds its owner, and gets or sets the property.
 * ParsePropertyReference classifies the property word and stops in front of the owner;
 * ResolvePropertyOwner evaluates the owner and fills a PropertyReference, which
 * PropertyOfReference sends to the application, a class or an object. The stages share the one
 * scanner state, so whoever gives up on a reading must rescan from a token start saved earlier. A
 * resolved reference holds its object and chunks until ReleasePropertyReference. Class owners are
 * read here as well, as words or as evaluated text.
 */
#include "script/property_references.h"

#include <vector>

#include "stackdb/contracts/class_ids.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "platform/util/scope_exit.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/global_properties.h"
#include "script/object_references.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script/synonyms.h"
#include "script/vocabulary.h"

namespace {

// A property word may also be a script keyword, so the keyword flag counts as well as the token
// code.
bool AtWordOrKeyword() { return TheTokenState.tokenCode == kTokenWord || TheTokenState.keywordFlag != 0; }

bool AcceptOfOrIn() { return AcceptWordToken(kWordOf) || AcceptWordToken(kWordIn); }

// A partial match counts as no, though it may have moved the scanner; ParsePropertyReference then
// rescans from the property word.
bool AcceptApplicationName() { return ParseApplicationReference() == kParsed; }

// Steps 6 and 7 of a property word: an object property, a class property
// word, or a user property name the engine already knows.
int32_t ParseObjectOrClassProperty(ParsedProperty* parsed, bool sawThe, bool sawKeyword) {
    const unsigned char* wordStart = TokenStart();
    const int16_t objectId = LookupObjectProperty(TheTokenState.word);
    if (objectId >= 0) {
        parsed->propertyId = objectId;
        parsed->kind = kObjectPropertyReference;
        NextToken();
        // An object property has no default owner, so without "of" or "in" the reference stays
        // partial.
        if (!AcceptOfOrIn()) return kPartialPropertyReference;
        if (!TokenIsWord(kWordClass)) {
            // Chunks stand between the "of" and the owner, so they are read now and the scanner is
            // left at the owner.
            parsed->chunks = ParseChunkChain(nullptr, false, false);
            return kPropertyRead;
        }
        // "of class": the word may be a class property word as well.
        RescanFrom(wordStart);
    }
    const int16_t classWord = FindClassPropertyWord(TheTokenState.word);
    if (classWord >= 0) {
        parsed->propertyId = classWord;
        parsed->kind = kClassPropertyReference;
        NextToken();
        // The owner is not looked at here; ResolvePropertyOwner reads the class after this "of".
        if (!AcceptOfOrIn()) return kPartialPropertyReference;
        return kPropertyRead;
    }
    if (objectId >= 0) {
        // An object property written with "of class" that is no class
        // property word: the owner is missing.
        parsed->propertyId = objectId;
        parsed->kind = kObjectPropertyReference;
        NextToken();
        AcceptOfOrIn();
        return kPartialPropertyReference;
    }
    // A user property name known by its reference-counted name.
    const int16_t counted = LookupCountedName(TheTokenState.word);
    const int16_t userId = counted >= 0 ? CountedNameToPropertyId(counted) : kNoNameId;
    // Reached only when both built-in tables missed, so a user property with the name of a
    // built-in one is not found this way.
    if (userId >= 0) {
        parsed->propertyId = userId;
        parsed->kind = kObjectPropertyReference;
        NextToken();
        if (!AcceptOfOrIn()) return kPartialPropertyReference;
        parsed->chunks = ParseChunkChain(nullptr, false, false);
        return kPropertyRead;
    }
    // "the", a keyword or a modifier shows that a property was meant. Only an unknown word without
    // a modifier is marked for the retry with a loaded owner. A bare unknown word is simply no
    // property, so ordinary text does not cause an owner to be looked up.
    if (sawThe || sawKeyword || parsed->modifier >= 0) {
        parsed->unknownWord = parsed->modifier < 0;
        return kPartialPropertyReference;
    }
    return kNotAPropertyReference;
}

// The owner of an unknown word, resolved quietly so that a stack it names
// is loaded and its user property names become known; then the reference
// is read again from its start.
bool RetryWithLoadedOwner(const unsigned char* start, PropertyReference* reference) {
    // On entry the scanner stands at the unknown word, while `start` is the start of the whole
    // reference, before any "the".
    NextToken();
    if (!AcceptOfOrIn()) {
        RescanFrom(start);
        return false;
    }
    ObjectHandle owner = nullptr;
    const unsigned char* afterOwner = nullptr;
    {
        auto quiet = QuietStackLookupScope();
        OwnedChunkList ownerChunks;
        // Only an object owner can load a stack and make its user property
        // names known; a class named here leaves the text no property
        // reference.
        if (TryParseChunkChain(ownerChunks.address(), false, false) == 0 && TryResolveObjectOrValue(&owner) == 0 &&
            owner != nullptr)
            afterOwner = TokenStart();
    }
    // Without an object nothing new can have become known, so a second reading would be pointless.
    if (owner == nullptr) {
        RescanFrom(start);
        return false;
    }
    RescanFrom(start);
    // Until the reference reads whole, a way out lets go of the owner and
    // puts the scanner back at the start.
    ScopeExit backToStart([start] { RescanFrom(start); });
    // Holds the owner across the second parse, so an early return or an exception releases it;
    // take() below passes it on to the reference.
    Retained<> heldOwner(owner);
    ParsedProperty again;
    // The same text is parsed again. If the owner made the name known, the word is now an object
    // property and its chunks are read afresh, since those of the first pass went with the block
    // above.
    const int32_t answer = ParsePropertyReference(&again);
    if (answer != kPropertyRead || again.kind != kObjectPropertyReference) {
        FreeChunkList(again.chunks);
        return false;
    }
    // From here the reading counts as whole, so the guard must not put the scanner back.
    backToStart.Dismiss();
    reference->kind = again.kind;
    reference->propertyId = again.propertyId;
    reference->modifier = again.modifier;
    reference->chunks = again.chunks;
    reference->object = heldOwner.take();
    reference->ownerIsObject = true;
    // The second parse stopped before the owner. Jumping past it avoids evaluating the owner
    // twice.
    RescanFrom(afterOwner);
    return true;
}

bool Understands(ClassRecord* classRecord, Selector selector) {
    return classRecord != nullptr && _GTN_CLASSUNDERSTANDS(classRecord, selector);
}

// One path for getting and setting, so both choose the receiver in the same way. The answer is an
// error number, 0 for success, and nothing is raised for an unknown property here.
int32_t PropertyOfReference(const PropertyReference& reference, bool set) {
    const int32_t request = PropertyRequestOf(reference);
    if (!reference.ownerIsObject) {
        const Selector selector = set ? kSelSetClassProperty : kSelGetClassProperty;
        // Asked before sending, so a class without the method gives an error number instead of
        // receiving a message it does not understand.
        if (!Understands(reference.classRecord, selector)) return kErrUnknownProperty;
        return int32_t(SendClass<ClassPropertyMethod>(reference.classRecord, selector, request, reference.chunks));
    }
    // An application property can be served without an application object, by the functions that
    // take the request directly. For the other kinds a missing object is an error.
    if (reference.object == nullptr) {
        if (reference.kind != kApplicationPropertyReference) return kErrObjectExpected;
        return set ? SetApplicationPropertyById(request, reference.chunks)
                   : GetApplicationPropertyById(request, reference.chunks);
    }
    const Selector selector = set ? kSelSetPropertyById : kSelGetPropertyById;
    if (!_GTN_UNDERSTANDS(reference.object, selector)) return kErrUnknownProperty;
    return int32_t(Send<PropertyByIdMethod>(reference.object, selector, request, reference.chunks));
}

}  // namespace

int32_t ParsePropertyReference(ParsedProperty* parsed) {
    *parsed = ParsedProperty{};
    const bool sawThe = AcceptWordToken(kWordThe);
    // With the setting on, a reference without "the" is refused before anything is consumed.
    if (!sawThe && GetPropertyNeedsThe()) return kNotAPropertyReference;
    if (!AtWordOrKeyword()) return sawThe ? kPartialPropertyReference : kNotAPropertyReference;
    bool sawKeyword = TheTokenState.keywordFlag != 0;
    const int16_t modifier = LookupModifierWord(TheTokenState.word);
    // The modifier comes before the property word, so a word must still follow it; alone it makes
    // a partial reference.
    if (modifier >= 0) {
        parsed->modifier = modifier;
        NextToken();
        if (!AtWordOrKeyword()) return kPartialPropertyReference;
        sawKeyword = sawKeyword || TheTokenState.keywordFlag != 0;
    }
    // "property" is a noise word unless it is the property itself.
    if (TokenIsWord(kWordProperty) && !PeekWord(kWordOf) && !PeekWord(kWordIn)) {
        NextToken();
        if (!AtWordOrKeyword()) return kPartialPropertyReference;
    }
    // Taken after "the", the modifier and the noise word, so a rescan to here tries the same word
    // in another table.
    parsed->wordStart = TokenStart();
    const int16_t applicationId = LookupApplicationProperty(TheTokenState.word);
    if (applicationId >= 0) {
        NextToken();
        // Without an owner, a word in the application's table is the application's property, even
        // if objects have one of the same name. With an owner it is so only when the owner is the
        // application.
        if (!AcceptOfOrIn() || AcceptApplicationName()) {
            parsed->kind = kApplicationPropertyReference;
            parsed->propertyId = applicationId;
            return kPropertyRead;
        }
        // "of" something else: the word may name an object's property.
        RescanFrom(parsed->wordStart);
    }
    return ParseObjectOrClassProperty(parsed, sawThe, sawKeyword);
}

int32_t PropertyRequestOf(const PropertyReference& reference) {
    return PropertyRequest(reference.propertyId, reference.modifier);
}

// The class record is not released, only forgotten. Clearing the object keeps a second call from
// releasing it again.
void ReleasePropertyReference(PropertyReference* reference) {
    if (reference->ownerIsObject && reference->object != nullptr) Release(reference->object);
    reference->object = nullptr;
    reference->classRecord = nullptr;
    FreeChunkList(reference->chunks);
    reference->chunks = nullptr;
}

// True leaves the scanner after the owner and the reference filled. False puts the scanner back at
// the start, so the caller can try another reading. Once the property word and its "of" are read,
// a bad owner raises instead.
bool ResolvePropertyOwner(PropertyReference* reference) {
    *reference = PropertyReference{};
    const unsigned char* start = TokenStart();
    ParsedProperty parsed;
    // The chunks read stay with the reference only when it resolves.
    ScopeExit freeChunks([&parsed] {
        FreeChunkList(parsed.chunks);
        parsed.chunks = nullptr;
    });
    const int32_t answer = ParsePropertyReference(&parsed);
    reference->kind = parsed.kind;
    reference->propertyId = parsed.propertyId;
    reference->modifier = parsed.modifier;
    if (answer == kNotAPropertyReference) {
        // Only a noise word can have been read; the text is left as it was.
        RescanFrom(start);
        return false;
    }
    if (answer == kPartialPropertyReference) {
        if (parsed.unknownWord) {
            // RetryWithLoadedOwner expects the scanner at the unknown word, not at the start of
            // the reference.
            RescanFrom(parsed.wordStart);
            return RetryWithLoadedOwner(start, reference);
        }
        RescanFrom(start);
        return false;
    }
    switch (parsed.kind) {
    case kApplicationPropertyReference:
        reference->object = GetApplicationObject();
        reference->ownerIsObject = true;
        return true;
    case kClassPropertyReference: {
        if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrClassWordExpected);
        ClassRecord* classRecord = ResolveClassNameOrValue();
        if (classRecord == nullptr) RaiseScriptError(kErrClassNameExpected);
        reference->classRecord = classRecord;
        reference->ownerIsObject = false;
        return true;
    }
    default: {
        // Chunks written before the owner are read already; an owner given
        // as a value may bring its own.
        ObjectHandle owner = CountChunkSpecs(parsed.chunks) > 0 ? ResolveObjectOrValue()
                                                                : ResolveObjectOrValueWithChunks(&parsed.chunks);
        if (owner == nullptr) RaiseScriptError(kErrObjectExpected);
        // An empty chunk list is freed and replaced by null, so a reference without chunks carries
        // no list.
        if (CountChunkSpecs(parsed.chunks) == 0) {
            FreeChunkList(parsed.chunks);
            parsed.chunks = nullptr;
        }
        reference->object = owner;
        reference->ownerIsObject = true;
        reference->chunks = parsed.chunks;
        // The chunks now belong to the reference. Without this the guard would free them on return
        // and leave the reference with a dangling pointer.
        freeChunks.Dismiss();
        return true;
    }
    }
}

// The form that does not raise script errors. On 0 the caller must release the reference; on an
// error number it has been released here.
int32_t TryParsePropertyReference(PropertyReference* reference) {
    try {
        if (ResolvePropertyOwner(reference)) return 0;
    } catch (const ScriptError& error) {
        ReleasePropertyReference(reference);
        return error.id;
    }
    ReleasePropertyReference(reference);
    return kErrPropertyExpected;
}

int32_t SetReferencedProperty(const PropertyReference& reference) { return PropertyOfReference(reference, true); }
int32_t GetReferencedProperty(const PropertyReference& reference) { return PropertyOfReference(reference, false); }

bool ReadPropertyOperand() {
    PropertyReference reference;
    if (!ResolvePropertyOwner(&reference)) return false;
    // The guard also covers the raise below, so the owner and chunks are let go when the property
    // cannot be read.
    ScopeExit release([&reference] { ReleasePropertyReference(&reference); });
    const int32_t error = GetReferencedProperty(reference);
    if (error != 0) RaiseScriptError(error);
    return true;
}

// The word "class" must come first. Each way out with null puts the scanner back where it began.
ClassRecord* ParseClassName() {
    const unsigned char* start = TokenStart();
    if (!AcceptWordToken(kWordClass)) return nullptr;
    if (TheTokenState.tokenCode == kTokenWord && IsCardWord(TheTokenState.word)) {
        const unsigned char* cardStart = TokenStart();
        NextToken();
        // The two-word name is tried first, because the lookups below see one word and would stop
        // at the card word.
        if (AcceptWordToken(kWordWindow)) {
            if (ClassRecord* cardWindow = _GTN_GETCLASSPTR(kClassIdCardWindow)) return cardWindow;
            RescanFrom(start);
            return nullptr;
        }
        // Back to the card word only, with "class" still consumed, so "class card" goes on to the
        // one-word lookups.
        RescanFrom(cardStart);
    }
    if (TheTokenState.tokenCode != kTokenWord) {
        RescanFrom(start);
        return nullptr;
    }
    ClassRecord* found = nullptr;
    if (FindClassIdByName(TheTokenState.word, &found) >= 0 && found != nullptr) {
        NextToken();
        return found;
    }
    int32_t typeValue = 0;
    // A word that is no class name may still be an object type name; it counts only if a class
    // exists for that type.
    if (LookupObjectTypeName(TheTokenState.word, &typeValue)) {
        if (ClassRecord* typed = _GTN_GETCLASSPTR(ClassId(typeValue))) {
            NextToken();
            return typed;
        }
    }
    RescanFrom(start);
    return nullptr;
}

ClassRecord* ResolveClassNameOrValue() {
    // The written form wins. Otherwise a factor is evaluated and its text parsed by the same
    // rules, so the text must include the word "class" too, as in "class button".
    if (ClassRecord* named = ParseClassName()) return named;
    const unsigned char* start = TokenStart();
    // The value of a factor, read as a class name.
    unsigned char text[256];
    try {
        EvaluateStringFactor(text);
    } catch (const ScriptError&) {
        // An error in the factor is not passed on; it means no class was named, and the caller
        // decides what to raise.
        RescanFrom(start);
        return nullptr;
    }
    ClassRecord* found = nullptr;
    {
        std::vector<unsigned char> buffer(text + 1, text + 1 + text[0]);
        buffer.push_back(kReturnChar);
        buffer.push_back(0);
        ScannerPlace place;
        StartScanning(buffer.data());
        found = ParseClassName();
        // The text must be a class name and nothing more: words left after it reject the match.
        if (found != nullptr && TheTokenState.tokenCode != kTokenEndOfLine) found = nullptr;
    }
    // Done after the block, when the scanner is back in the script that `start` points into.
    if (found == nullptr) RescanFrom(start);
    return found;
}

int32_t TryParseClassName(ClassRecord** out) {
    *out = nullptr;
    try {
        *out = ParseClassName();
    } catch (const ScriptError& error) {
        return error.id;
    }
    // Finding no class is answered as a syntax error, with *out null and the scanner back where it
    // was.
    return *out != nullptr ? 0 : kErrSyntaxError;
}
