// Card (Card): the database operations of a card through the stack
// database, its background link, its open and close protocol, its picture
// and its script properties.
#include "objects/card_object.h"

#include <cstring>

#include "objects/card_info.h"
#include "objects/class_registration.h"
#include "objects/document_graphics.h"
#include "objects/document_services.h"
#include "objects/object_messages.h"
#include "objects/property_access.h"
#include "objects/storage_classes.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "script/property_values.h"
#include "script/option_words.h"
#include "script/registries.h"
#include "stackdb/keva.h"

// Implements a card over the stack database and supplies helpers that backgrounds use too, for
// open and close messages, pictures and comparison reports. The card holds a counted reference to
// its background and hands it what cards share: the rectangle, the parent role and the opening and
// closing of the levels above. Help text goes through the info record, and the picture settings
// through the card's first canvas component. Script properties are matched by interned id, so
// Card_InitClass must run before they are used; unmatched ones go to the superclass.
ClassRecord* CardClass = nullptr;

// Takes the message from the class of object but delivers it to target: a background's message
// starts at the card that was passed along. Nothing is sent while messages are locked or when no
// message is built for the class.
void SendOpenCloseMessage(ObjectHandle object, ObjectHandle target, bool open) {
    if (MessagesAreLocked()) return;
    unsigned char message[256] = {};
    if (!BuildOpenCloseMessage(ClassOf(object), open, message, false)) return;
    // The text ends with a carriage return (13), which is sent too: with 8 characters before it,
    // length is 8 and 9 bytes go out. The limit of 255 keeps length + 1 within the buffer.
    uint32_t length = 0;
    while (length < 255 && message[length] != 13) ++length;
    SendObjectMessage(target, message, length + 1, kMessagePathSystem);
}

// The picture is the first component, number 0, of the canvas class. The caller must release the
// object it gets, and gets null when the class or the component is absent.
ObjectHandle FirstPicture(ObjectHandle owner, bool background) {
    ClassRecord* canvas = _GTN_GETCLASSPTR(kClassIdCanvas);
    if (canvas == nullptr) return nullptr;
    return background ? _GTN_GETBKGNDCCBYNUMBER(owner, nullptr, canvas, 0)
                      : _GTN_GETCARDCCBYNUMBER(owner, canvas, 0);
}

// Returns the report unchanged when the counts agree. A null report is replaced by a new empty
// handle only when there is a difference to write, so the caller must go on with the returned
// handle.
Handle ReportSubObjectCountChange(Handle report, ObjectHandle self, ObjectHandle other, uint8_t delimiter) {
    const int32_t own = _GTN_GETSUBOBJECTCOUNT(self, nullptr);
    const int32_t theirs = _GTN_GETSUBOBJECTCOUNT(other, nullptr);
    if (own == theirs) return report;
    if (report == nullptr) report = AllocHandle(0);
    unsigned char a[256];
    unsigned char b[256];
    // The other object's count is passed first and this object's second, the same order the info
    // records use.
    LongToPString(a, theirs);
    LongToPString(b, own);
    ReportPropertyChange(report, "number of subobjects"_counted, a, b,
                         delimiter);
    return report;
}

bool ColorModeName(int16_t mode, unsigned char* counted) {
    const char* name = GetEffectColorsName(mode);
    // The name is appended, so the buffer must start empty; it stays that way for a mode without a
    // name.
    counted[0] = 0;
    if (name == nullptr) return false;
    AppendCStringToPString(name, counted);
    return true;
}

namespace {

// Indexes kCardWords and g_words alike, so a new word needs the same position in the enum and in
// the table.
enum CardWord : int {
    kWordShowPict, kWordColor, kWordId, kWordMarked, kWordDontSearch, kWordHelpTextTarget,
    kWordMarkNumber, kWordOwner, kCardWordCount
};
const unsigned char* const kCardWords[kCardWordCount] = {
    "showpict"_counted,
    "color"_counted,
    "id"_counted,
    "marked"_counted,
    "dontsearch"_counted,
    "helptexttarget"_counted,
    "marknumber"_counted,
    "owner"_counted,
};
uint16_t g_words[kCardWordCount];
int16_t g_shortModifier = -1;
int16_t g_longModifier = -1;

int16_t Word(CardWord w) { return int16_t(g_words[w]); }


// ---- New operations ---------------------------------------------------------

intptr_t Card_Close(Card* self, Card* next) {
    // Works like the guard in Bkgd_Close: a close nested in the handling of the message sets the
    // flag, and the outer call then does not close the background a second time.
    self->backgroundClosed = 0;
    if (self->openCount > 0 && --self->openCount == 0 && self->opened != 0) {
        SendOpenCloseMessage(self, self, false);
        self->opened = 0;
    }
    // Going to another card of the same background leaves the background open, and the stack hears
    // nothing either, as it is closed through the background.
    if (self->backgroundClosed == 0 && self->background != nullptr &&
        (next == nullptr || next->background != self->background)) {
        Send<LevelCloseMethod>(self->background, kSelClose, self,
                               next != nullptr ? next->background : nullptr);
    }
    self->backgroundClosed = 1;
    return 0;
}

// Hands out an extra reference, which the caller must release; the card keeps its own.
intptr_t Card_GetBkgndObject(Card* self) {
    Retain(self->background);
    return reinterpret_cast<intptr_t>(self->background);
}

intptr_t Card_GetBkgndID(Card* self) {
    // A card without a background answers 0, which Card_GetNumber in turn passes on as no
    // restriction to one background.
    if (self->background == nullptr) return 0;
    return Send<intptr_t()>(self->background, kSelGetID);
}

intptr_t Card_GetColorMode(Card* self) {
    ObjectHandle picture = FirstPicture(self, false);
    if (picture == nullptr) return DrawingColorMode();
    const intptr_t mode = Send<intptr_t()>(picture, kSelGetColorMode);
    Release(picture);
    return mode;
}

intptr_t Card_GetDontSearch(Card* self) { return _GTN_GETCARDDONTSEARCH(self) ? 1 : 0; }

// The info record, loaded (made when missing); null when it cannot be had.
ObjectHandle LoadedInfo(ObjectHandle self) {
    return reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(self, kSelGetInfoObject, uint8_t(1)));
}

intptr_t Card_GetHelpTextTarget(Card* self, unsigned char* buffer) {
    // Gives an empty text when the info record cannot be had.
    buffer[0] = 0;
    ObjectHandle info = LoadedInfo(self);
    if (info == nullptr) return 0;
    const intptr_t answer = Send<GetHelpTextTargetMethod>(info, kSelGetHelpTextTarget, buffer);
    Release(info);
    return answer;
}

intptr_t Card_GetMarked(Card* self) { return _GTN_GETCARDMARKED(self) ? 1 : 0; }
intptr_t Card_GetMarkNumber(Card* self) { return _GTN_GETMARKNUMBER(self); }

intptr_t Card_GetPict(Card* self) { return reinterpret_cast<intptr_t>(FirstPicture(self, false)); }

intptr_t Card_GetShowPict(Card* self) {
    ObjectHandle picture = FirstPicture(self, false);
    if (picture == nullptr) return 0;
    const intptr_t visible = Send<intptr_t()>(picture, kSelGetVisible);
    Release(picture);
    return visible;
}

intptr_t Card_HasPict(Card* self) {
    ObjectHandle picture = FirstPicture(self, false);
    // Only the comparison with null uses the pointer after this release.
    Release(picture);
    return picture != nullptr ? 1 : 0;
}

// Counts each open, whatever the origin, and passes the origin's background upward so that the
// background can tell a move within itself from an arrival. The stack and the background thus
// announce themselves before the card does.
intptr_t Card_Open(Card* self, Card* origin) {
    ++self->openCount;
    if (self->background != nullptr)
        Send<LevelOpenMethod>(self->background, kSelOpen, self,
                              origin != nullptr ? origin->background : nullptr);
    // Opening the levels above can run message handlers. If one of them closed this card again,
    // the count is back at 0 and the card's message is not sent; if one opened it, opened is
    // already set.
    if (self->openCount < 1 || self->opened != 0) return 0;
    self->opened = 1;
    SendOpenCloseMessage(self, self, true);
    return 0;
}

intptr_t Card_SetBkgndObject(Card* self, ObjectHandle background) {
    // Retaining before releasing matters when the same background is set again: the other order
    // could drop its last reference.
    Retain(background);
    Release(self->background);
    self->background = background;
    return 0;
}

intptr_t Card_SetColorMode(Card* self, int16_t mode) {
    ObjectHandle picture = FirstPicture(self, false);
    if (picture == nullptr) return 0;
    Send<ColorModeSetMethod>(picture, kSelSetColorMode, mode);
    Release(picture);
    return 0;
}

intptr_t Card_SetDontSearch(Card* self, uint8_t flag) {
    return _GTN_SETCARDDONTSEARCH(self, flag) ? 1 : 0;
}

intptr_t Card_SetHelpTextTarget(Card* self, const unsigned char* text) {
    ObjectHandle info = LoadedInfo(self);
    if (info == nullptr) return 0;
    // The answer comes from the info record: 1 when the text was replaced, otherwise 0.
    const intptr_t answer = Send<SetHelpTextTargetMethod>(info, kSelSetHelpTextTarget, text);
    Release(info);
    return answer;
}

intptr_t Card_SetMarked(Card* self, uint8_t flag) { return _GTN_SETCARDMARKED(self, flag) ? 1 : 0; }

intptr_t Card_SetShowPict(Card* self, uint8_t flag) {
    ObjectHandle picture = FirstPicture(self, false);
    if (picture == nullptr) return 0;
    Send<FlagSetMethod>(picture, kSelSetVisible, flag);
    Release(picture);
    return 0;
}

// ---- Overrides --------------------------------------------------------------

intptr_t Card_Compare(Card* self, Card* other, int16_t depth, uint8_t delimiter) {
    Handle report = reinterpret_cast<Handle>(SendSuper<intptr_t(ObjectHandle, int16_t, uint8_t)>(
        CardClass, self, kSelCompare, other, depth, delimiter));
    // The superclass handles other depths alone; the component count is added at depth 1 only.
    if (depth != 1 || other == nullptr) return reinterpret_cast<intptr_t>(report);
    return reinterpret_cast<intptr_t>(ReportSubObjectCountChange(report, self, other, delimiter));
}

// The unnamed argument is where Background's version takes a card. A card's components need none,
// but the place is kept so that one selector serves both classes.
intptr_t Card_CreateSubObject(Card* self, ClassRecord* cls, intptr_t, const unsigned char* name,
                              int32_t number, uint8_t amongAll) {
    ObjectHandle component = _GTN_CREATECARDCC(self, cls, name, number, amongAll != 0);
    if (component == nullptr) return 0;
    // The default name is set before the notice below, so the component already has it when the
    // event arrives.
    if ((name == nullptr || name[0] == 0) && SendClass<intptr_t()>(cls, kSelNeedsDefaultName) != 0)
        Send<OperationMethod>(component, kSelSetDefaultName);
    Send<NotifyEventMethod>(component, kSelNotifyEvent, kSelCreateSubObject);
    return reinterpret_cast<intptr_t>(component);
}

intptr_t Card_CreateSubObjectFromHandle(Card* self, Handle data, intptr_t, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_PASTECARDCC(self, data, number));
}

// The superclass goes first, while the card is still in the database; only the database call
// decides the answer.
intptr_t Card_Delete(Card* self) {
    SendSuper<OperationMethod>(CardClass, self, kSelDelete);
    return _GTN_DELETECARD(self) ? 1 : 0;
}

intptr_t Card_Discard(Card* self) {
    _GTN_DISCARDCARD(self);
    return 0;
}

intptr_t Card_Free(Card* self) {
    // A card that has no store record has nothing to give back to the database.
    if (self->base.storeRecord != nullptr) _GTN_FREECARD(self);
    ForgetObjectHandleId(self);
    // Drops the reference taken in Card_SetBkgndObject; clearing the field keeps the superclass's
    // Free from meeting a stale pointer.
    Release(self->background);
    self->background = nullptr;
    return SendSuper<OperationMethod>(CardClass, self, kSelFree);
}

// Asks the card itself, then its components in order, and stops at the first that objects. A
// component's reason is raised by one, so 1 becomes 2, while 0 means that the card may go.
intptr_t Card_GetCantDelete(Card* self) {
    const intptr_t own = SendSuper<intptr_t()>(CardClass, self, kSelGetCantDelete);
    if (own != 0) return own;
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(self, nullptr);
    for (int32_t n = 0; n < count; ++n) {
        ObjectHandle component = _GTN_GETCARDCCBYNUMBER(self, nullptr, n);
        if (component == nullptr) continue;
        const intptr_t d = Send<intptr_t()>(component, kSelGetCantDelete);
        Release(component);
        if (d != 0) return d + 1;
    }
    return 0;
}

// The parent is the background, with a reference for the caller to release.
intptr_t Card_GetParentObject(Card* self) { return Card_GetBkgndObject(self); }

intptr_t Card_GetName(Card* self, unsigned char* buffer) {
    buffer[0] = 0;
    _GTN_GETCARDNAME(self, buffer);
    return 0;
}

intptr_t Card_GetNumber(Card* self, uint8_t amongAll) {
    // An id of 0 asks for the number among all cards; otherwise the number counts within this
    // card's background.
    const uint32_t backgroundId = amongAll != 0 ? 0 : uint32_t(Card_GetBkgndID(self));
    return _GTN_GETCARDNUMBER(self, backgroundId);
}

// With longFlag 1 the background's name is added, and the background adds the stack's in turn, as
// in "A of B of C". Any other value except 0 goes straight to the owner and gives "A of C". With 0
// the superclass's text stands alone.
intptr_t Card_GetLongName(Card* self, uint8_t longFlag, int16_t form, unsigned char* buffer) {
    SendSuper<GetLongNameMethod>(CardClass, self, kSelGetLongName, longFlag, form, buffer);
    if (longFlag == 0) return 0;
    ObjectHandle next = longFlag == 1 ? self->background : self->base.owner;
    if (next == nullptr) return 0;
    unsigned char more[256] = {};
    // The form is handed on to the background only; the owner is asked for form 0.
    Send<GetLongNameMethod>(next, kSelGetLongName, longFlag, longFlag == 1 ? form : int16_t(0), more);
    AppendCStringToPString(" of ", buffer);
    AppendPString(more, buffer);
    return 0;
}

// Cards have no size of their own while they have a background, so those sharing one report the
// same rectangle.
intptr_t Card_GetRectangle(Card* self, PortRect* rectangle) {
    if (self->background == nullptr) return SendSuper<RectangleMethod>(CardClass, self, kSelGetRectangle, rectangle);
    return Send<RectangleMethod>(self->background, kSelGetRectangle, rectangle);
}

intptr_t Card_GetSubObjectByID(Card* self, ClassRecord* cls, intptr_t, uint32_t id) {
    return reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYID(self, cls, id));
}
intptr_t Card_GetSubObjectByName(Card* self, ClassRecord* cls, intptr_t, const unsigned char* name) {
    return reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNAME(self, cls, name));
}
intptr_t Card_GetSubObjectByNumber(Card* self, ClassRecord* cls, intptr_t, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(self, cls, number));
}
intptr_t Card_GetSubObjectCount(Card* self, ClassRecord* cls) { return _GTN_GETSUBOBJECTCOUNT(self, cls); }

// Both outputs are optional; callerOwns tells whether the caller must free the returned list.
intptr_t Card_GetSubObjectList(Card* self, ClassRecord*, intptr_t, uint32_t* count, uint16_t mask,
                               uint8_t* callerOwns) {
    if (count != nullptr) *count = uint32_t(_GTN_GETSUBOBJECTCOUNT(self, nullptr));
    bool owns = false;
    Handle list = _GTN_GETCARDCCLIST(self, mask, &owns);
    if (callerOwns != nullptr) *callerOwns = owns ? 1 : 0;
    return reinterpret_cast<intptr_t>(list);
}

intptr_t Card_InfoDialogMessage(Card*, intptr_t, intptr_t, intptr_t) { return 1; }

// The counters and flags start clear, and the null background lets the methods that need one fall
// back until Card_SetBkgndObject is called.
intptr_t Card_Init(Card* self) {
    SendSuper<OperationMethod>(CardClass, self, kSelInit);
    self->background = nullptr;
    self->openCount = 0;
    self->opened = 0;
    self->backgroundClosed = 0;
    self->componentCounter = 0;
    return 0;
}

// Nothing is released if the card cannot be reloaded first. The result is the answer of the
// component asked last, and Changed is sent only if that answer is not 0.
intptr_t Card_ReleaseRecords(Card* self, uint8_t all) {
    if (!_GTN_RELOADCARD(self)) return 0;
    intptr_t last = 0;
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(self, nullptr);
    for (int32_t n = 0; n < count; ++n) {
        ObjectHandle component = _GTN_GETCARDCCBYNUMBER(self, nullptr, n);
        if (component == nullptr) continue;
        last = Send<ReleaseRecordsMethod>(component, kSelReleaseRecords, all);
        Release(component);
    }
    if (last != 0) Send<ChangedMethod>(self, kSelChanged, kSelReleaseRecords, intptr_t(0));
    return last;
}

intptr_t Card_SaveObject(Card* self, uint16_t flags) { return _GTN_SAVECARD(self, flags, 0) ? 1 : 0; }

intptr_t Card_SaveObjectToHandle(Card* self) { return reinterpret_cast<intptr_t>(_GTN_COPYCARD(self)); }

intptr_t Card_SetLabel(Card* self, const unsigned char* label) {
    SendSuper<SetTextMethod>(CardClass, self, kSelSetLabel, label);
    return 0;
}

intptr_t Card_SetName(Card* self, const unsigned char* name) {
    _GTN_SETCARDNAME(self, name);
    return 0;
}

intptr_t Card_SetNumber(Card* self, int32_t number, uint8_t) {
    return _GTN_SETCARDNUMBER(self, number) ? 1 : 0;
}

// Keeps only the height and width, and resizes the background rather than the card, so the other
// cards of that background change size with it.
intptr_t Card_SetRectangle(Card* self, const PortRect* rectangle) {
    PortRect moved{0, 0, int16_t(rectangle->bottom - rectangle->top),
                   int16_t(rectangle->right - rectangle->left)};
    if (self->background == nullptr) return SendSuper<SetRectangleMethod>(CardClass, self, kSelSetRectangle, &moved);
    return Send<SetRectangleMethod>(self->background, kSelSetRectangle, &moved);
}

void SetText(const unsigned char* text) { SetValueText(&ResultRegister, text, true); }

// Answers 0 when the value has been put into ResultRegister, or an error code for a wrong chunk,
// modifier or state. The boolean helpers come first and end the search when they recognise the
// word.
intptr_t Card_GetPropertyById(Card* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    if (GetBooleanProperty(self, request, chunk, Word(kWordShowPict), kSelGetShowPict) ||
        GetBooleanProperty(self, request, chunk, Word(kWordMarked), kSelGetMarked) ||
        GetBooleanProperty(self, request, chunk, Word(kWordDontSearch), kSelGetDontSearch))
        return 0;
    unsigned char text[256] = {};
    if (id == Word(kWordHelpTextTarget)) {
        RejectModifierAndChunk(modifier, chunk);
        Card_GetHelpTextTarget(self, text);
        SetText(text);
        return 0;
    }
    if (id == Word(kWordColor)) {
        ColorModeName(int16_t(Card_GetColorMode(self)), text);
        SetText(text);
        return 0;
    }
    // Short gives the bare number. Long asks for the long name with flag 2, which ends in the
    // owner's name, while abbreviated or no modifier uses flag 0 and stops at the card.
    if (id == Word(kWordId)) {
        if (chunk != nullptr) return kErrUnknownChunk;
        // The kNoModifier test guards each of the modifier checks, so an absent modifier takes the
        // plain form and is not refused as a bad one.
        if (modifier != kNoModifier && IsShortModifier(modifier)) {
            SetValueInteger(&ResultRegister, int32_t(Send<intptr_t()>(self, kSelGetID)), true);
            return 0;
        }
        if (modifier != kNoModifier && !IsLongModifier(modifier) && !IsAbbreviatedModifier(modifier))
            return kErrBadModifier;
        const bool isLong = modifier != kNoModifier && IsLongModifier(modifier);
        Send<GetLongNameMethod>(self, kSelGetLongName, uint8_t(isLong ? 2 : 0), int16_t(1), text);
        SetText(text);
        return 0;
    }
    if (id == Word(kWordMarkNumber)) {
        if (!_GTN_GETCARDMARKED(self)) return kErrCardNotMarked;
        // The database counts marks from 0 and scripts count from 1, so a stored 2 is reported as
        // 3. A card that is not marked has no such number and gives an error.
        SetValueInteger(&ResultRegister, _GTN_GETMARKNUMBER(self) + 1, true);
        return 0;
    }
    // The owner in a script is the background: its bare name when short is asked for, otherwise
    // its long name, with the owner's name added for long. Without a background the request goes
    // to the superclass.
    if (id == Word(kWordOwner) && self->background != nullptr) {
        if (modifier != kNoModifier && IsShortModifier(modifier)) {
            Send<GetTextMethod>(self->background, kSelGetName, text);
        } else {
            const bool isLong = modifier != kNoModifier && IsLongModifier(modifier);
            Send<GetLongNameMethod>(self->background, kSelGetLongName, uint8_t(isLong ? 2 : 0),
                                    int16_t(0), text);
        }
        SetText(text);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(CardClass, self, kSelGetPropertyById, request, chunk);
}

// Handles the words that can be set on a card. The id, mark number and owner have no branch here,
// so an attempt to set them is left to the superclass.
intptr_t Card_SetPropertyById(Card* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    if (SetBooleanProperty(self, request, chunk, Word(kWordShowPict), kSelSetShowPict) ||
        SetBooleanProperty(self, request, chunk, Word(kWordMarked), kSelSetMarked) ||
        SetBooleanProperty(self, request, chunk, Word(kWordDontSearch), kSelSetDontSearch))
        return 0;
    if (id == Word(kWordHelpTextTarget)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        unsigned char text[256] = {};
        // The value is evaluated only after the word has matched and the modifier and chunk have
        // been checked.
        EvaluateString(text);
        Card_SetHelpTextTarget(self, text);
        return 0;
    }
    if (id == Word(kWordColor)) {
        int16_t mode = 0;
        EvaluateEffectColors(&mode);
        Card_SetColorMode(self, mode);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(CardClass, self, kSelSetPropertyById, request, chunk);
}

// Names CardInfo as the info class, so the object from LoadedInfo understands the help text
// selectors, and adds the four message flags to those already present.
intptr_t Card_InitClass(ClassRecord* cls) {
    PersistentClassData* data = PersistentClassDataOf(cls);
    data->parts.classFlags |= kSendsNewMessage | kSendsDeleteMessage | kSendsOpenMessage | kSendsCloseMessage;
    data->parts.infoClass = _GTN_GETCLASSPTR(kClassIdCardInfo);
    data->classCode = kCardClassCode;
    SetPersistentClassNames(cls, "card"_counted,
                            "cd"_counted, nullptr,
                            "Card"_counted);
    RegisterObjectTypeName("card"_counted, int32_t(kClassIdCard));
    InternPropertyNames(kCardWords, g_words, kCardWordCount, kObjectPropertyKind);
    // Must follow InternPropertyNames, which puts the ids into g_words.
    SetOwnPropertyIds(cls, g_words, kCardWordCount);
    g_shortModifier = InternModifierWord("short"_counted);
    g_longModifier = InternModifierWord("long"_counted);
    return 0;
}

// The selectors for help text are those of CardInfo, and the card's methods pass such calls on to
// it. Close and Open take just the other card here, as the card itself becomes the target for the
// levels above.
const MethodBinding kNewOperations[] = {
    Bind<&Card_Close>(kSelClose),
    Bind<&Card_GetBkgndObject>(kSelGetBkgndObject),
    Bind<&Card_GetBkgndID>(kSelGetBkgndID),
    Bind<&Card_GetColorMode>(kSelGetColorMode),
    Bind<&Card_GetDontSearch>(kSelGetDontSearch),
    Bind<&Card_GetHelpTextTarget>(kSelGetHelpTextTarget),
    Bind<&Card_GetMarked>(kSelGetMarked),
    Bind<&Card_GetMarkNumber>(kSelGetMarkNumber),
    Bind<&Card_GetPict>(kSelGetPict),
    Bind<&Card_GetShowPict>(kSelGetShowPict),
    Bind<&Card_HasPict>(kSelHasPict),
    Bind<&Card_Open>(kSelOpen),
    Bind<&Card_SetBkgndObject>(kSelSetBkgndObject),
    Bind<&Card_SetColorMode>(kSelSetColorMode),
    Bind<&Card_SetDontSearch>(kSelSetDontSearch),
    Bind<&Card_SetHelpTextTarget>(kSelSetHelpTextTarget),
    Bind<&Card_SetMarked>(kSelSetMarked),
    Bind<&Card_SetShowPict>(kSelSetShowPict),
};

const MethodBinding kOverrides[] = {
    Bind<&Card_Compare>(kSelCompare),
    Bind<&Card_CreateSubObject>(kSelCreateSubObject),
    Bind<&Card_CreateSubObjectFromHandle>(kSelCreateSubObjectFromHandle),
    Bind<&Card_Delete>(kSelDelete),
    Bind<&Card_Discard>(kSelDiscard),
    Bind<&Card_Free>(kSelFree),
    Bind<&Card_GetCantDelete>(kSelGetCantDelete),
    Bind<&Card_GetParentObject>(kSelGetParentObject),
    Bind<&Card_GetName>(kSelGetName),
    Bind<&Card_GetNumber>(kSelGetNumber),
    Bind<&Card_GetPropertyById>(kSelGetPropertyById),
    Bind<&Card_GetLongName>(kSelGetLongName),
    Bind<&Card_GetRectangle>(kSelGetRectangle),
    Bind<&Card_GetSubObjectByID>(kSelGetSubObjectByID),
    Bind<&Card_GetSubObjectByName>(kSelGetSubObjectByName),
    Bind<&Card_GetSubObjectByNumber>(kSelGetSubObjectByNumber),
    Bind<&Card_GetSubObjectCount>(kSelGetSubObjectCount),
    Bind<&Card_GetSubObjectList>(kSelGetSubObjectList),
    Bind<&Card_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&Card_Init>(kSelInit),
    Bind<&Card_ReleaseRecords>(kSelReleaseRecords),
    Bind<&Card_SaveObject>(kSelSaveObject),
    Bind<&Card_SaveObjectToHandle>(kSelSaveObjectToHandle),
    Bind<&Card_SetLabel>(kSelSetLabel),
    Bind<&Card_SetName>(kSelSetName),
    Bind<&Card_SetNumber>(kSelSetNumber),
    Bind<&Card_SetPropertyById>(kSelSetPropertyById),
    Bind<&Card_SetRectangle>(kSelSetRectangle),
    Bind<&Card_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kCardRegistration = {
    &CardClass, kPersistentClassDataSize, sizeof(Card), kNewOperations, kOverrides, &Card_InitClass,
    nullptr,
};
