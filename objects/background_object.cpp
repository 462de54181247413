// Background (Bkgd): the database operations of a background, its open and
// close protocol, its picture, back colour and script properties.
#include "objects/background_object.h"

#include "objects/background_info.h"
#include "objects/card_object.h"
#include "objects/class_registration.h"
#include "objects/document_graphics.h"
#include "objects/property_access.h"
#include "objects/storage_classes.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "script/property_values.h"
#include "script/option_words.h"
#include "script/registries.h"
#include "stackdb/keva.h"

// Implements a background as a layer over the stack database: names, numbers, components and
// saving go to the _GTN_ calls, while the back colour lives in the info record and the picture
// settings in the first canvas component. Opening and closing arrive from a card and are passed on
// to the stack, with openCount and opened deciding when the background's own message is sent.
// Script properties come in by interned id, are matched against g_words and end in the same
// getters and setters, or go to the superclass when no word matches. Bkgd_InitClass has to fill
// g_words before such a lookup can work.
ClassRecord* BackgroundClass = nullptr;

namespace {

// The order must match kBackgroundWords, since one index serves for the word and for its interned
// id in g_words.
enum BackgroundWord : int { kWordBackColor, kWordBkgndSize, kWordColor, kWordDontSearch, kWordShowPict, kBackgroundWordCount };
const unsigned char* const kBackgroundWords[kBackgroundWordCount] = {
    "backcolor"_counted,
    "bkgndsize"_counted,
    "color"_counted,
    "dontsearch"_counted,
    "showpict"_counted,
};
// Filled by InternPropertyNames in Bkgd_InitClass, with zeros until then.
uint16_t g_words[kBackgroundWordCount];
int16_t Word(BackgroundWord w) { return int16_t(g_words[w]); }

ObjectHandle StackOf(Background* self) { return self->base.owner; }

// The info object comes back with a reference that the caller must release, and it can be null.
ObjectHandle LoadedInfo(ObjectHandle self) {
    return reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(self, kSelGetInfoObject, uint8_t(1)));
}

// ---- New operations ---------------------------------------------------------

intptr_t Bkgd_Close(Background* self, ObjectHandle target, Background* next) {
    // Cleared before the close message goes out. If handling that message closes this background
    // again, the inner call leaves the flag at 1, and the outer call then skips the stack.
    self->stackClosed = 0;
    // The count never drops below zero here, and the message goes out only on the step from 1 to 0
    // after an open was announced. Because opened is cleared after the message, an open nested
    // inside it does not announce the background again.
    if (self->openCount > 0 && --self->openCount == 0 && self->opened != 0) {
        SendOpenCloseMessage(self, target, false);
        self->opened = 0;
    }
    // The stack is closed only when the next background belongs to another stack or there is none.
    // This does not depend on openCount: going from 2 to 1 still passes the close on.
    if (self->stackClosed == 0 && StackOf(self) != nullptr &&
        (next == nullptr || StackOf(next) != StackOf(self)))
        Send<LevelCloseMethod>(StackOf(self), kSelClose, target, next != nullptr ? StackOf(next) : nullptr);
    self->stackClosed = 1;
    return 0;
}

intptr_t Bkgd_GetBackColor(Background* self) {
    // Answers 0 when the info record cannot be had, which a caller cannot tell from a stored
    // colour of 0.
    ObjectHandle info = LoadedInfo(self);
    if (info == nullptr) return 0;
    const intptr_t color = Send<GetBackColorMethod>(info, kSelGetBackColor);
    Release(info);
    return color;
}

intptr_t Bkgd_GetCardCount(Background* self) { return intptr_t(_GTN_GETBKGNDCARDCOUNT(self)); }

intptr_t Bkgd_GetColorMode(Background* self) {
    ObjectHandle picture = FirstPicture(self, true);
    // With no picture to ask, the current drawing mode stands in for the background's own.
    if (picture == nullptr) return DrawingColorMode();
    const intptr_t mode = Send<intptr_t()>(picture, kSelGetColorMode);
    Release(picture);
    return mode;
}

intptr_t Bkgd_GetDontSearch(Background* self) { return _GTN_GETBKGNDDONTSEARCH(self) ? 1 : 0; }
// The reference from FirstPicture passes to the caller, who must release it; the other picture
// methods here release it themselves.
intptr_t Bkgd_GetPict(Background* self) { return reinterpret_cast<intptr_t>(FirstPicture(self, true)); }

intptr_t Bkgd_GetShowPict(Background* self) {
    ObjectHandle picture = FirstPicture(self, true);
    if (picture == nullptr) return 0;
    const intptr_t visible = Send<intptr_t()>(picture, kSelGetVisible);
    Release(picture);
    return visible;
}

intptr_t Bkgd_HasPict(Background* self) {
    ObjectHandle picture = FirstPicture(self, true);
    Release(picture);
    // After the release the pointer is only compared with null, not followed.
    return picture != nullptr ? 1 : 0;
}

intptr_t Bkgd_Open(Background* self, ObjectHandle target, Background* origin) {
    // A move between two cards of this background passes the background itself as origin and is
    // not counted. Card_Close skips the background in the same case, so the count stays balanced.
    if (origin != self) ++self->openCount;
    // The stack is opened before the background announces itself; closing runs the other way
    // round.
    if (StackOf(self) != nullptr)
        Send<LevelOpenMethod>(StackOf(self), kSelOpen, target, origin != nullptr ? StackOf(origin) : nullptr);
    // The flag is set before the message is sent, so an open nested in its handling does not send
    // a second one.
    if (self->openCount > 0 && self->opened == 0) {
        self->opened = 1;
        SendOpenCloseMessage(self, target, true);
    }
    return 0;
}

intptr_t Bkgd_SetBackColor(Background* self, uint32_t color) {
    ObjectHandle info = LoadedInfo(self);
    if (info == nullptr) return 0;
    // The info record answers 1 when the colour changed and 0 when it was already set, and that
    // answer is passed on.
    const intptr_t answer = Send<SetBackColorMethod>(info, kSelSetBackColor, color);
    Release(info);
    return answer;
}

intptr_t Bkgd_SetColorMode(Background* self, int16_t mode) {
    ObjectHandle picture = FirstPicture(self, true);
    // Without a picture the mode has nowhere to be kept and the call does nothing; the answer is 0
    // either way.
    if (picture == nullptr) return 0;
    Send<ColorModeSetMethod>(picture, kSelSetColorMode, mode);
    Release(picture);
    return 0;
}

intptr_t Bkgd_SetDontSearch(Background* self, uint8_t flag) { return _GTN_SETBKGNDDONTSEARCH(self, flag) ? 1 : 0; }

intptr_t Bkgd_SetShowPict(Background* self, uint8_t flag) {
    ObjectHandle picture = FirstPicture(self, true);
    if (picture == nullptr) return 0;
    Send<FlagSetMethod>(picture, kSelSetVisible, flag);
    Release(picture);
    return 0;
}

// ---- Overrides --------------------------------------------------------------

intptr_t Bkgd_Compare(Background* self, Background* other, int16_t depth, uint8_t delimiter) {
    Handle report = reinterpret_cast<Handle>(SendSuper<intptr_t(ObjectHandle, int16_t, uint8_t)>(
        BackgroundClass, self, kSelCompare, other, depth, delimiter));
    // Component counts are compared only at depth 1. The superclass's report may still be null at
    // this point, and ReportSubObjectCountChange makes one if the counts differ.
    if (depth != 1 || other == nullptr) return reinterpret_cast<intptr_t>(report);
    return reinterpret_cast<intptr_t>(ReportSubObjectCountChange(report, self, other, delimiter));
}

intptr_t Bkgd_Init(Background* self) {
    SendSuper<OperationMethod>(BackgroundClass, self, kSelInit);
    self->openCount = 0;
    self->opened = 0;
    self->stackClosed = 0;
    return 0;
}

// The database call is made only for a background with a store record. The superclass's Free comes
// last because the steps before it still need the object.
intptr_t Bkgd_Free(Background* self) {
    if (self->base.storeRecord != nullptr) _GTN_FREEBKGND(self);
    ForgetObjectHandleId(self);
    return SendSuper<OperationMethod>(BackgroundClass, self, kSelFree);
}

// Appends the stack's name when longFlag is not 0: a superclass text "A" and a stack name "B" give
// "A of B". The stack is asked for form 0, whatever form the caller wanted for the background
// itself.
intptr_t Bkgd_GetLongName(Background* self, uint8_t longFlag, int16_t form, unsigned char* buffer) {
    SendSuper<GetLongNameMethod>(BackgroundClass, self, kSelGetLongName, longFlag, form, buffer);
    if (longFlag == 0 || StackOf(self) == nullptr) return 0;
    unsigned char more[256] = {};
    Send<GetLongNameMethod>(StackOf(self), kSelGetLongName, longFlag, int16_t(0), more);
    AppendCStringToPString(" of ", buffer);
    AppendPString(more, buffer);
    return 0;
}

// Answers 0 when nothing prevents deletion. The background's own reason is returned unchanged,
// while a component's reason is raised by one, so a component's 1 arrives as 2 and tells the
// caller that the obstacle lies one level down.
intptr_t Bkgd_GetCantDelete(Background* self) {
    const intptr_t own = SendSuper<intptr_t()>(BackgroundClass, self, kSelGetCantDelete);
    if (own != 0) return own;
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(self, nullptr);
    if (count == 0 || StackOf(self) == nullptr) return 0;
    // Background components are seen through a card, so the first card of this background is
    // fetched for the whole loop and released after it.
    ObjectHandle card = _GTN_GETCARDBYNUMBER(StackOf(self), 0, self);
    intptr_t answer = 0;
    for (int32_t n = 0; n < count && answer == 0; ++n) {
        ObjectHandle component = _GTN_GETBKGNDCCBYNUMBER(self, card, nullptr, n);
        // A component that cannot be had is passed over and does not count as an obstacle.
        if (component == nullptr) continue;
        const intptr_t d = Send<intptr_t()>(component, kSelGetCantDelete);
        Release(component);
        if (d != 0) answer = d + 1;
    }
    Release(card);
    return answer;
}

// The superclass's part of the deletion runs while the background is still in the database; the
// answer is that of the database call alone.
intptr_t Bkgd_Delete(Background* self) {
    SendSuper<OperationMethod>(BackgroundClass, self, kSelDelete);
    return _GTN_DELETEBKGND(self) ? 1 : 0;
}

intptr_t Bkgd_SetName(Background* self, const unsigned char* name) {
    _GTN_SETBKGNDNAME(self, name);
    return 0;
}
intptr_t Bkgd_GetName(Background* self, unsigned char* buffer) {
    // Emptying the buffer first leaves an empty name if the database call writes nothing.
    buffer[0] = 0;
    _GTN_GETBKGNDNAME(self, buffer);
    return 0;
}
intptr_t Bkgd_SetNumber(Background* self, int32_t number, uint8_t) { return _GTN_SETBKGNDNUMBER(self, number) ? 1 : 0; }
intptr_t Bkgd_GetNumber(Background* self, uint8_t) { return _GTN_GETBKGNDNUMBER(self); }
intptr_t Bkgd_SaveObject(Background* self, uint16_t flags) { return _GTN_SAVEBKGND(self, flags, 0) ? 1 : 0; }
intptr_t Bkgd_SaveObjectToHandle(Background* self) { return reinterpret_cast<intptr_t>(_GTN_COPYBKGND(self)); }

// Makes the component in the database, gives it a default name if needed, and only then notifies
// it, so its handling of the event finds the name in place. The answer is 0 if the component could
// not be made.
intptr_t Bkgd_CreateSubObject(Background* self, ClassRecord* cls, ObjectHandle card, const unsigned char* name,
                              int32_t number, uint8_t amongAll) {
    ObjectHandle component = _GTN_CREATEBKGNDCC(self, card, cls, name, number, amongAll != 0);
    if (component == nullptr) return 0;
    // Null and a length byte of 0 both count as no name; even then the class decides whether a
    // default is wanted.
    if ((name == nullptr || name[0] == 0) && SendClass<intptr_t()>(cls, kSelNeedsDefaultName) != 0)
        Send<OperationMethod>(component, kSelSetDefaultName);
    Send<NotifyEventMethod>(component, kSelNotifyEvent, kSelCreateSubObject);
    return reinterpret_cast<intptr_t>(component);
}
// A card given makes a per-card component its instance on that card.
intptr_t Bkgd_CreateSubObjectFromHandle(Background* self, Handle data, ObjectHandle card, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_PASTEBKGNDCC(self, card, data, number));
}

intptr_t Bkgd_GetSubObjectCount(Background* self, ClassRecord* cls) {
    // CardClass is null until its class exists. The null test keeps a request without a class,
    // which counts the components, from matching it and counting cards.
    if (cls != nullptr && cls == CardClass) return intptr_t(_GTN_GETBKGNDCARDCOUNT(self));
    return _GTN_GETSUBOBJECTCOUNT(self, cls);
}
intptr_t Bkgd_GetSubObjectByNumber(Background* self, ClassRecord* cls, ObjectHandle card, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_GETBKGNDCCBYNUMBER(self, card, cls, number));
}
intptr_t Bkgd_GetSubObjectByID(Background* self, ClassRecord* cls, ObjectHandle card, uint32_t id) {
    return reinterpret_cast<intptr_t>(_GTN_GETBKGNDCCBYID(self, card, cls, id));
}
intptr_t Bkgd_GetSubObjectByName(Background* self, ClassRecord* cls, ObjectHandle card, const unsigned char* name) {
    return reinterpret_cast<intptr_t>(_GTN_GETBKGNDCCBYNAME(self, card, cls, name));
}
// The class argument is not used. Through callerOwns the caller learns whether the list handle is
// its own to free; both output pointers may be null.
intptr_t Bkgd_GetSubObjectList(Background* self, ClassRecord*, ObjectHandle card, uint32_t* count, uint16_t mask,
                               uint8_t* callerOwns) {
    if (count != nullptr) *count = uint32_t(_GTN_GETSUBOBJECTCOUNT(self, nullptr));
    bool owns = false;
    Handle list = _GTN_GETBKGNDCCLIST(self, card, mask, &owns);
    if (callerOwns != nullptr) *callerOwns = owns ? 1 : 0;
    return reinterpret_cast<intptr_t>(list);
}

intptr_t Bkgd_Discard(Background* self) {
    _GTN_DISCARDBKGND(self);
    return 0;
}

// Reloads the background first and does nothing if that fails. Since components can hold data per
// card, they are then asked to release their records once for each cached card of this background.
intptr_t Bkgd_ReleaseRecords(Background* self, uint8_t all) {
    if (!_GTN_RELOADBKGND(self)) return 0;
    intptr_t last = 0;
    const uint32_t cached = _GTN_CACHEGETCOUNT();
    for (uint32_t i = 0; i < cached; ++i) {
        ObjectHandle object = _GTN_CACHEGETCARD(i);
        // The null and class tests must precede the cast, because only a Card has the background
        // field.
        if (object == nullptr || ClassOf(object) != CardClass ||
            static_cast<Card*>(object)->background != self)
            continue;
        const int32_t count = _GTN_GETSUBOBJECTCOUNT(self, nullptr);
        for (int32_t n = 0; n < count; ++n) {
            ObjectHandle component = _GTN_GETBKGNDCCBYNUMBER(self, object, nullptr, n);
            if (component == nullptr) continue;
            // Holds the answer of the component asked last, not a total; that value decides about
            // the Changed notice and is returned.
            last = Send<ReleaseRecordsMethod>(component, kSelReleaseRecords, all);
            Release(component);
        }
    }
    if (last != 0) Send<ChangedMethod>(self, kSelChanged, kSelReleaseRecords, intptr_t(0));
    return last;
}

// A background has a size but no position, so the rectangle is moved to the origin: top 10, left
// 20, bottom 352, right 532 becomes (0, 0, 342, 512).
intptr_t Bkgd_SetRectangle(Background* self, const PortRect* rectangle) {
    const PortRect moved{0, 0, int16_t(rectangle->bottom - rectangle->top), int16_t(rectangle->right - rectangle->left)};
    return SendSuper<SetRectangleMethod>(BackgroundClass, self, kSelSetRectangle, &moved);
}

intptr_t Bkgd_InfoDialogMessage(Background*, intptr_t, intptr_t, intptr_t) { return 1; }

void SetText(const unsigned char* text) { SetValueText(&ResultRegister, text, true); }

// Tries the yes-or-no properties first, since their helper says by its answer whether it took the
// request. The others put their value into ResultRegister, and a word that is not matched here
// goes to the superclass.
intptr_t Bkgd_GetPropertyById(Background* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    if (GetBooleanProperty(self, request, chunk, Word(kWordShowPict), kSelGetShowPict) ||
        GetBooleanProperty(self, request, chunk, Word(kWordDontSearch), kSelGetDontSearch))
        return 0;
    unsigned char text[256] = {};
    if (id == Word(kWordBkgndSize)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        PortRect r{};
        Send<RectangleMethod>(self, kSelGetRectangle, &r);
        // The rectangle starts at (0, 0), so its bottom and right are the height and width, given
        // as a point with the vertical part first.
        SetValueFromPoint(&ResultRegister, PortPoint{r.bottom, r.right}, true);
        return 0;
    }
    if (id == Word(kWordColor)) {
        // An unknown mode leaves the text empty, and the script then gets an empty value.
        ColorModeName(int16_t(Bkgd_GetColorMode(self)), text);
        SetText(text);
        return 0;
    }
    if (id == Word(kWordBackColor)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        SetValueInteger(&ResultRegister, int32_t(Bkgd_GetBackColor(self)), true);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(BackgroundClass, self, kSelGetPropertyById, request, chunk);
}

// Mirrors Bkgd_GetPropertyById. The new value is not a parameter: each branch obtains it through
// an Evaluate call once it has recognised its word.
intptr_t Bkgd_SetPropertyById(Background* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    if (SetBooleanProperty(self, request, chunk, Word(kWordShowPict), kSelSetShowPict) ||
        SetBooleanProperty(self, request, chunk, Word(kWordDontSearch), kSelSetDontSearch))
        return 0;
    if (id == Word(kWordBkgndSize)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const PortPoint size = EvaluatePoint();
        const PortRect r{0, 0, size.v, size.h};
        // Sent as a message rather than called directly, so an override of SetRectangle in a
        // subclass takes effect.
        Send<SetRectangleMethod>(self, kSelSetRectangle, &r);
        return 0;
    }
    if (id == Word(kWordColor)) {
        int16_t mode = 0;
        EvaluateEffectColors(&mode);
        Bkgd_SetColorMode(self, mode);
        return 0;
    }
    if (id == Word(kWordBackColor)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        Bkgd_SetBackColor(self, uint32_t(EvaluateInteger()));
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(BackgroundClass, self, kSelSetPropertyById, request, chunk);
}

// Adds the message flags to those already set and names BackgroundInfo as the info class, which
// the back colour methods need because they send their selectors to that object. Interning the
// words here is what makes the comparisons with Word() meaningful.
intptr_t Bkgd_InitClass(ClassRecord* cls) {
    PersistentClassData* data = PersistentClassDataOf(cls);
    data->parts.classFlags |= kSendsNewMessage | kSendsDeleteMessage | kSendsOpenMessage | kSendsCloseMessage;
    data->parts.infoClass = _GTN_GETCLASSPTR(kClassIdBackgroundInfo);
    data->classCode = kBackgroundClassCode;
    SetPersistentClassNames(cls, "background"_counted,
                            "bg"_counted, nullptr,
                            "Background"_counted);
    RegisterObjectTypeName("background"_counted, int32_t(kClassIdBackground));
    InternPropertyNames(kBackgroundWords, g_words, kBackgroundWordCount, kObjectPropertyKind);
    return 0;
}

// Several selectors, such as those for colour mode and picture, are also bound by Card, so a
// sender can use them on either object. Open and Close take a target here, which Card's versions
// do not.
const MethodBinding kNewOperations[] = {
    Bind<&Bkgd_Close>(kSelClose),
    Bind<&Bkgd_GetBackColor>(kSelGetBackColor),
    Bind<&Bkgd_GetCardCount>(kSelGetCardCount),
    Bind<&Bkgd_GetColorMode>(kSelGetColorMode),
    Bind<&Bkgd_GetDontSearch>(kSelGetDontSearch),
    Bind<&Bkgd_GetPict>(kSelGetPict),
    Bind<&Bkgd_GetShowPict>(kSelGetShowPict),
    Bind<&Bkgd_HasPict>(kSelHasPict),
    Bind<&Bkgd_Open>(kSelOpen),
    Bind<&Bkgd_SetBackColor>(kSelSetBackColor),
    Bind<&Bkgd_SetColorMode>(kSelSetColorMode),
    Bind<&Bkgd_SetDontSearch>(kSelSetDontSearch),
    Bind<&Bkgd_SetShowPict>(kSelSetShowPict),
};

const MethodBinding kOverrides[] = {
    Bind<&Bkgd_Compare>(kSelCompare),
    Bind<&Bkgd_Init>(kSelInit),
    Bind<&Bkgd_Free>(kSelFree),
    Bind<&Bkgd_SetPropertyById>(kSelSetPropertyById),
    Bind<&Bkgd_GetPropertyById>(kSelGetPropertyById),
    Bind<&Bkgd_GetLongName>(kSelGetLongName),
    Bind<&Bkgd_GetCantDelete>(kSelGetCantDelete),
    Bind<&Bkgd_Delete>(kSelDelete),
    Bind<&Bkgd_SetName>(kSelSetName),
    Bind<&Bkgd_GetName>(kSelGetName),
    Bind<&Bkgd_SetNumber>(kSelSetNumber),
    Bind<&Bkgd_GetNumber>(kSelGetNumber),
    Bind<&Bkgd_SaveObject>(kSelSaveObject),
    Bind<&Bkgd_SaveObjectToHandle>(kSelSaveObjectToHandle),
    Bind<&Bkgd_CreateSubObject>(kSelCreateSubObject),
    Bind<&Bkgd_CreateSubObjectFromHandle>(kSelCreateSubObjectFromHandle),
    Bind<&Bkgd_GetSubObjectCount>(kSelGetSubObjectCount),
    Bind<&Bkgd_GetSubObjectByNumber>(kSelGetSubObjectByNumber),
    Bind<&Bkgd_GetSubObjectByID>(kSelGetSubObjectByID),
    Bind<&Bkgd_GetSubObjectByName>(kSelGetSubObjectByName),
    Bind<&Bkgd_GetSubObjectList>(kSelGetSubObjectList),
    Bind<&Bkgd_Discard>(kSelDiscard),
    Bind<&Bkgd_ReleaseRecords>(kSelReleaseRecords),
    Bind<&Bkgd_SetRectangle>(kSelSetRectangle),
    Bind<&Bkgd_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&Bkgd_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kBackgroundRegistration = {
    &BackgroundClass, kPersistentClassDataSize, sizeof(Background), kNewOperations, kOverrides,
    &Bkgd_InitClass, nullptr,
};
