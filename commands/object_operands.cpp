/*
 * Thin helpers around messages and engine calls that several commands need. They accept a null
 * object and answer with null, 0 or false, so callers can pass on a look-up's result without
 * testing it first.
 */
#include "commands/object_operands.h"

#include "objects/persistent_operations.h"
#include "script/object_path.h"
#include "script/scanner.h"
#include "shell/app_globals.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/keva.h"

// The token is only looked at, not consumed, so the statement's reader still finds it.
bool AtStatementEnd() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

ObjectHandle ThisCard() { return GetThisCardObject(); }
ObjectHandle CurrentStack() { return GetCurrentStackObject(); }

ObjectHandle SubObjectAt(ObjectHandle owner, ClassRecord* cls, ObjectHandle card, int32_t number) {
    if (owner == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(owner, kSelGetSubObjectByNumber, cls,
                                                                        reinterpret_cast<intptr_t>(card), number));
}

// A null owner counts 0, so a loop over its sub-objects does not run.
int32_t SubObjectCount(ObjectHandle owner, ClassRecord* cls) {
    if (owner == nullptr) return 0;
    return int32_t(Send<SubObjectCountMethod>(owner, kSelGetSubObjectCount, cls));
}

ClassRecord* CanvasClassRecord() { return _GTN_GETCLASSPTR(kClassIdCanvas); }

bool Understands(ObjectHandle object, Selector selector) {
    return object != nullptr && _GTN_UNDERSTANDS(object, selector);
}

// A 0 can also be the application's real answer; callers cannot tell the two apart.
intptr_t AskApplication(Selector selector) {
    if (!Understands(TheApplication, selector)) return 0;
    return Send<intptr_t()>(TheApplication, selector);
}
