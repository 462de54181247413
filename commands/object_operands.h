// Small operand readers and object look-ups shared by the commands that act
// on stacks, cards, parts, windows and menus.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

// The statement ends here: the line's end or "else".
bool AtStatementEnd();
// This card and its stack, each retained, or null.
ObjectHandle ThisCard();
ObjectHandle CurrentStack();
// The owner's sub-object of the class by 0-based number (retained, or
// null); a null class counts every part; `card` is the context card of a
// background's parts, else null.
ObjectHandle SubObjectAt(ObjectHandle owner, ClassRecord* cls, ObjectHandle card, int32_t number);
int32_t SubObjectCount(ObjectHandle owner, ClassRecord* cls);
// The canvas class, or null while no such class is registered.
ClassRecord* CanvasClassRecord();
// Whether the object's class answers the selector.
bool Understands(ObjectHandle object, Selector selector);
// The application object's answer to a getter without arguments, 0 when
// there is no application or it has no such operation.
intptr_t AskApplication(Selector selector);
