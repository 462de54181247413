// Objects and the two root classes: raw objects, New, the object list, the
// roots' own operations, their registration and the collector entry points.
#include <iterator>
#include "runtime/call.h"
#include "runtime/runtime_internal.h"

extern "C" {
// Both root records stay null until their registration functions below run, and those functions
// use a non-null pointer as the sign that the class is already registered.
ClassRecord* _CTN_SIMPLEOBJECT = nullptr;
ClassRecord* _CTN_OBJECT = nullptr;
}

namespace {

// Head of a doubly linked list threaded through the objects' own headers, newest object first;
// null when the list is empty.
ObjectHeader* objectListHead = nullptr;
void* notedStackPosition = nullptr;

ObjectHeader* AsObject(ObjectHandle object) { return static_cast<ObjectHeader*>(object); }

// Object's operations, in method-table order (the dependents protocol lives
// in dependents.cpp).

intptr_t Object_DoRecalc(ObjectHeader*, uint32_t) { return 0; }

// The order matters: the arrays and the list links are reached through the object's header, so
// both steps must finish before the memory goes back. Unlinking after the release would read freed
// memory and leave neighbours pointing at it.
intptr_t Object_Free(ObjectHeader* self) {
    korvin::FreeDependentsArrays(self);
    _GTN_GCFREEOBJECT(self);
    _GTN_FREERAWOBJECT(self);
    return 0;
}

intptr_t Object_Reserved(ObjectHeader*) { return 0; }

// Old arrays are released before their pointers are cleared, or they would leak; on a new object
// the header is still zero from allocation. The hold count is deliberately not touched, because
// CreateHeld has set it before Init runs.
intptr_t Object_Init(ObjectHeader* self) {
    self->referenceCount = 1;
    korvin::FreeDependentsArrays(self);
    self->dependents[0] = self->dependents[1] = self->dependents[2] = nullptr;
    self->batchDepth = 0;
    self->flags = 0;
    self->pendingFlags = 0xffffffffu;
    return 0;
}

intptr_t Object_MarkReferences(ObjectHeader* self) {
    self->mark = 1;
    return 0;
}

intptr_t Object_DoesNotUnderstand(ObjectHeader*, intptr_t) { return 0; }
intptr_t Object_Update(ObjectHeader*, ObjectHandle, Selector, intptr_t) { return 0; }
intptr_t Object_Validate(ObjectHeader*) { return 0; }
intptr_t Object_InitClass(ClassRecord*) { return 0; }
intptr_t Object_ExitClass(ClassRecord*) { return 0; }

// Steps shared by New and NewHoldingChanges: the object is initialised and on
// the object list with recalculation still held once.
ObjectHeader* CreateHeld(ClassRecord* classRecord) {
    // The hold is set before Init is sent, so that recalculation requests made inside Init wait.
    // The object goes on the list after Init has returned, so a walk of the list made during Init
    // does not yet meet it through this step.
    auto* object = AsObject(_GTN_NEWRAWOBJECT(classRecord));
    if (object == nullptr) return nullptr;
    object->holdCount = 1;
    Send<OperationMethod>(object, kSelInit);
    _GTN_GCNEWOBJECT(object);
    return object;
}

// Answers 0 when the class is null or memory runs out; in that case Init was not sent and there is
// nothing to release.
intptr_t Object_New(ClassRecord* classRecord) {
    ObjectHeader* object = CreateHeld(classRecord);
    // Requests made during Init, and Init's own all-flags request, arrive now
    // as one DoRecalc.
    if (object != nullptr) _GTN_SELFRECALCLATER(object, false);
    return reinterpret_cast<intptr_t>(object);
}

// Differs from New in leaving the hold count at the 1 set by CreateHeld, so the caller has to end
// that hold before the requests gathered during Init can arrive.
intptr_t Object_NewHoldingChanges(ClassRecord* classRecord) {
    return reinterpret_cast<intptr_t>(CreateHeld(classRecord));
}

intptr_t SimpleObject_DoesNotUnderstand(SimpleObjectHeader*, intptr_t) { return 0; }

intptr_t SimpleObject_Init(SimpleObjectHeader* self) {
    self->referenceCount = 1;
    return 0;
}

// A simple object has no dependents arrays and SimpleObject_New does not put it on the object
// list, so its memory is all there is to give back.
intptr_t SimpleObject_Free(SimpleObjectHeader* self) {
    _GTN_FREERAWOBJECT(self);
    return 0;
}

intptr_t SimpleObject_InitClass(ClassRecord*) { return 0; }
intptr_t SimpleObject_ExitClass(ClassRecord*) { return 0; }

intptr_t SimpleObject_New(ClassRecord* classRecord) {
    ObjectHandle object = _GTN_NEWRAWOBJECT(classRecord);
    if (object != nullptr) Send<OperationMethod>(object, kSelInit);
    return reinterpret_cast<intptr_t>(object);
}

}  // namespace

// Must accompany the freeing of the class records: a pointer left here would make the registration
// functions answer a freed record instead of building a new one.
void korvin::ForgetRootClasses() {
    _CTN_OBJECT = nullptr;
    _CTN_SIMPLEOBJECT = nullptr;
}

extern "C" {

int32_t WEP(int32_t) { return 1; }

ClassRecord* _GTN_INITOBJECT(void) {
    // Repeated calls answer the same record. A failed registration stores null, so the next call
    // tries again.
    if (_CTN_OBJECT != nullptr) return _CTN_OBJECT;
    MethodBinding operations[] = {
        Bind<&korvin::Object_AddDependent>(kSelAddDependent),
        Bind<&korvin::Object_Changed>(kSelChanged),
        Bind<&korvin::Object_CloseChanges>(kSelCloseChanges),
        Bind<&Object_DoRecalc>(kSelDoRecalc),
        Bind<&Object_Free>(kSelFree),
        Bind<&Object_Reserved>(kSelReserved),
        Bind<&Object_Init>(kSelInit),
        Bind<&Object_MarkReferences>(kSelMarkReferences),
        Bind<&korvin::Object_ChangedList>(kSelChangedList),
        Bind<&korvin::Object_OpenChanges>(kSelOpenChanges),
        Bind<&korvin::Object_RemoveDependent>(kSelRemoveDependent),
        Bind<&korvin::Object_SafeChanged>(kSelSafeChanged),
        Bind<&Object_DoesNotUnderstand>(kSelDoesNotUnderstand),
        Bind<&Object_Update>(kSelUpdate),
        Bind<&Object_Validate>(kSelValidate),
        Bind<&Object_InitClass>(kSelInitClass),
        Bind<&Object_ExitClass>(kSelExitClass),
        Bind<&Object_New>(kSelNew),
        Bind<&Object_NewHoldingChanges>(kSelNewHoldingChanges),
    };
    ClassRecord* record = _GTN_NEWCLASS2(kClassIdObject, nullptr, kObjectClassDataSize,
                                         std::size(operations), 0, sizeof(ObjectHeader), 0,
                                         operations, nullptr);
    _CTN_OBJECT = record;
    if (record != nullptr) ClassVariable32(record, 0) = 0;
    return record;
}

ClassRecord* _GTN_INITSIMPLEOBJECT(void) {
    if (_CTN_SIMPLEOBJECT != nullptr) return _CTN_SIMPLEOBJECT;
    MethodBinding operations[] = {
        Bind<&SimpleObject_DoesNotUnderstand>(kSelDoesNotUnderstand),
        Bind<&SimpleObject_Init>(kSelInit),
        Bind<&SimpleObject_Free>(kSelFree),
        Bind<&SimpleObject_InitClass>(kSelInitClass),
        Bind<&SimpleObject_ExitClass>(kSelExitClass),
        Bind<&SimpleObject_New>(kSelNew),
    };
    ClassRecord* record =
        _GTN_NEWCLASS2(kClassIdSimpleObject, nullptr, kSimpleObjectClassDataSize,
                       std::size(operations), 0, sizeof(SimpleObjectHeader), 0, operations,
                       nullptr);
    _CTN_SIMPLEOBJECT = record;
    return record;
}

ObjectHandle _GTN_NEWRAWOBJECT(ClassRecord* classRecord) {
    if (classRecord == nullptr) return nullptr;
    void* object = korvin::AllocateMemory(classRecord->instanceSize);
    // The class record goes into the first word of the object, where method dispatch finds it; the
    // bytes after it stay zero from AllocateMemory.
    if (object == nullptr) return nullptr;
    *static_cast<ClassRecord**>(object) = classRecord;
    return object;
}

void _GTN_FREERAWOBJECT(ObjectHandle object) {
    korvin::FreeMemory(object);
}

// Pushes at the front: adding A and then B gives head B, with B's next being A and A's previous
// being B. The object must not be on the list already, since adding the head again would make it
// its own successor.
void _GTN_GCNEWOBJECT(ObjectHandle object) {
    ObjectHeader* o = AsObject(object);
    if (o == nullptr) return;
    o->previousObject = nullptr;
    o->nextObject = objectListHead;
    if (objectListHead != nullptr) objectListHead->previousObject = o;
    objectListHead = o;
}

void _GTN_GCFREEOBJECT(ObjectHandle object) {
    ObjectHeader* o = AsObject(object);
    if (o == nullptr) return;
    // An object that is not on the list (never added, or taken off already,
    // its own links left stale) must not unlink its former neighbours.
    const bool onList = o == objectListHead ||
                        (o->previousObject != nullptr && o->previousObject->nextObject == o);
    // The head needs its own test above because its previous link is null; any other member is
    // recognised by its predecessor still pointing to it.
    if (!onList) return;
    // With the list C, B, A, taking B off makes C's next A and A's previous C. Taking C off
    // instead gives B a null previous link and moves the head to B.
    if (o->previousObject != nullptr) o->previousObject->nextObject = o->nextObject;
    if (o->nextObject != nullptr && o->nextObject->previousObject == o)
        o->nextObject->previousObject = o->previousObject;
    if (objectListHead == o) objectListHead = o->nextObject;
}

ObjectHandle _GTN_GETFIRSTOBJECT(void) { return objectListHead; }

void _GTN_INITGARBAGECOLLECTOR(void) { notedStackPosition = __builtin_frame_address(0); }
void _GTN_GARBAGECOLLECTION(void) {}
void* _GTN_GETREGVARS(void) { return nullptr; }
void* _GTN_GETSP(void) { return __builtin_frame_address(0); }

}  // extern "C"
