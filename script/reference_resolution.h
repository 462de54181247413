// Object references turned into objects: for each kind a resolver that
// parses the reference at the scanner and looks the object up; entry points
// that try several kinds in a fixed order; entry points that take either a
// literal reference or an expression whose value is the text of one; and
// non-throwing twins (Try...) that answer the error id instead of raising.
//
// Every object answered is retained: the caller releases it. A resolver
// answers null when the text is not a reference of its kind (the scanner
// rewound to where it started); a well-formed reference to nothing raises:
// 95 window, 96 stack, 97 background, 98 card, 99 object, 100 menuitem,
// 101 menu, 128 menu context, 57 selection, 58 target, 59 me, 43 a
// cancelled "Where is" or password dialog.
#pragma once
#include <cstdint>
#include "platform/util/scope_exit.h"
#include "runtime/korvin.h"
#include "script/object_references.h"

struct ChunkList;
struct ObjectServices;

// What the resolvers reach outside the engine: the card history, the
// application's windows and menus, the "Where is" dialog. Each answers
// retained, or null when there is none; a missing procedure answers as
// "none". Me, the target, this card and the current stack come from the
// message path (script/object_path.h) unless given here. The application
// installs it.
struct ReferenceEnvironment {
    ObjectHandle (*me)();
    ObjectHandle (*target)();
    ObjectHandle (*thisCard)();
    ObjectHandle (*currentStack)();      // the stack of the current card view
    ObjectHandle (*currentBackground)(); // null: the background of this card
    // The card history: steps -1 back (also "recent card"), +1 forth.
    ObjectHandle (*historyCard)(int32_t step);
    ObjectHandle (*activeModel)();       // the selection, the selected object
    ObjectHandle (*messageWindow)();
    ObjectHandle (*toolWindow)();
    ObjectHandle (*patternWindow)();
    ObjectHandle (*frameWindow)();
    ObjectHandle (*application)();       // not retained
    // Menu bars by MenubarKind (1 to 5).
    ObjectHandle (*menubar)(int32_t kind);
    // Windows of a kind (0 any, 1 card and script, 2 palette, 3 dialog).
    int32_t (*windowCount)(int32_t kind);
    ObjectHandle (*windowByNumber)(int32_t kind, int32_t index);   // 0-based
    ObjectHandle (*windowByName)(int32_t kind, const unsigned char* name);
    ObjectHandle (*windowById)(int32_t kind, int32_t id);
    // The card a window shows (its view's model).
    ObjectHandle (*windowCard)(ObjectHandle window);
    // The "Where is" dialog: true and the chosen path (counted), false
    // when the user cancelled.
    bool (*askWhereIsStack)(const unsigned char* name, unsigned char* path);
    // A random number from 1 to n ("any").
    int32_t (*random)(int32_t n);
};
void SetReferenceEnvironment(const ReferenceEnvironment* environment);
const ReferenceEnvironment* GetReferenceEnvironment();

// Container kinds answered by the container entry points (ContainerKind of
// script/evaluator_services.h).

// ---- Settings -------------------------------------------------------------------

// Dialogs allowed (1 at start; 0 while a reference is read speculatively).
bool SwapDialogsAllowed(bool allowed);
bool SetQuietStackLookup(bool quiet);
bool IsQuietStackLookup();
// Quiet stack look-up until the end of the scope, the old setting back after.
inline auto QuietStackLookupScope() {
    const bool previous = SetQuietStackLookup(true);
    return ScopeExit([previous] { SetQuietStackLookup(previous); });
}
void SetStackSearchCancelled(bool cancelled);
bool WasStackSearchCancelled();

// ---- Ordinals ---------------------------------------------------------------------

// A 1-based number for an ordinal or relative value over n objects:
// "last" n, "middle" (n + 1) / 2, "any" random 1..n; positive numbers as
// they are. Relative values (this, next, prev) answer 0.
int32_t OrdinalToNumber(int32_t value, int32_t count);

// ---- Resolving filled descriptors -----------------------------------------------------

// Each answers the object, retained; raises the kind's error when none.
ObjectHandle ResolveCardDescriptor(DescriptorLevel* levels, int32_t count);
ObjectHandle ResolveBackgroundDescriptor(DescriptorLevel* levels, int32_t count);
ObjectHandle ResolvePartDescriptor(DescriptorLevel* levels, int32_t count);
// Null when no stack is current and the level is "this stack".
ObjectHandle ResolveStackDescriptor(DescriptorLevel* level);
ObjectHandle ResolveIconDescriptor(DescriptorLevel* levels, int32_t count);
ObjectHandle ResolveWindowDescriptor(DescriptorLevel* level);
ObjectHandle ResolveMenubarDescriptor(DescriptorLevel* level);
ObjectHandle ResolveMenuDescriptor(DescriptorLevel* levels, int32_t count);
ObjectHandle ResolveMenuItemDescriptor(DescriptorLevel* levels, int32_t count);
// One level in a container: by number (0-based after ordinals), name or id.
ObjectHandle ResolveByDescriptor(ObjectHandle container, const DescriptorLevel* level, ObjectHandle extra);

// ---- Throwing resolvers (null: not this kind, scanner rewound) -----------------------

ObjectHandle ResolveTargetReference(int32_t* form);
ObjectHandle ResolveMeReference();
ObjectHandle ResolveSelectionReference();
ObjectHandle ResolveSelectedObjectReference();
ObjectHandle ResolvePartReference();
ObjectHandle ResolveCardReference();
ObjectHandle ResolveBackgroundReference();
ObjectHandle ResolveStackReference();
ObjectHandle ResolveMenuItemReference();
ObjectHandle ResolveMenuReference();
ObjectHandle ResolveStackMenubarReference();
ObjectHandle ResolveMenubarReference();
ObjectHandle ResolveAnyMenubarReference();
ObjectHandle ResolveIconReference();
ObjectHandle ResolveCardWindowReference();
ObjectHandle ResolveWindowReference();
ObjectHandle ResolveMessageWindowReference();
ObjectHandle ResolveToolWindowReference();
ObjectHandle ResolvePatternWindowReference();
ObjectHandle ResolveSystemWindowReference();
// The application object, not retained; null when the words are not there.
ObjectHandle ResolveApplicationReference();
ObjectHandle ResolveMenuItemOrMenu();

// ---- Composite entry points ---------------------------------------------------------------

// target, selected object, me, part, window, card, background, menu item,
// menu, icon, system window, stack.
ObjectHandle ResolveAnyObjectReference();
// target, selected object, me, part, card, background, menu item, menu,
// and stacks when allowed.
ObjectHandle ResolveScriptObjectReference(bool allowStacks);
// The target, then the message window (kind 4); only at a word.
ObjectHandle ResolveTargetOrMessageWindow(int16_t* containerKind);
// The containers: target or message window, me (a card part, else 94),
// selection, selected object, part. The ContainerKind through the out.
ObjectHandle ResolveContainerObject(int16_t* containerKind);
ObjectHandle ResolveContainerOrMenu(int16_t* containerKind);
// Card, background, stack; with `firstCard` a background or stack gives
// its first card.
ObjectHandle ResolveGoDestination(bool firstCard);
ObjectHandle ResolveNextCard();

// ---- Literal or value ---------------------------------------------------------------------

// A literal reference, else the text of a factor read as one. Null with the
// scanner unmoved when neither names an object; 57, 72, 95 to 101 and 128
// are raised, other errors give null.
ObjectHandle ResolveObjectOrValue();
// The same, reading a chunk chain first when the reference is written as
// a value ("line 2 of x"): the chunks go out through *chunks (made when
// null), left empty otherwise.
ObjectHandle ResolveObjectOrValueWithChunks(ChunkList** chunks);
ObjectHandle ResolvePartOrValue();
ObjectHandle ResolveContainerOrValue(int16_t* containerKind);
// An object that has a script; 43 passes on, every error of the value path too.
ObjectHandle ResolveScriptObjectOrValue(bool allowStacks);
ObjectHandle ResolveGoDestinationOrValue(bool firstCard);

// ---- Non-throwing twins: 0 and the object, or the error id ----------------------------------

int32_t TryResolveTargetReference(ObjectHandle* out);
int32_t TryResolveSelection(ObjectHandle* out);
int32_t TryResolveSelectedObject(ObjectHandle* out);
int32_t TryResolveMe(ObjectHandle* out);
int32_t TryResolvePart(ObjectHandle* out);
int32_t TryResolvePartOrValue(ObjectHandle* out);
int32_t TryResolveCard(ObjectHandle* out);
int32_t TryResolveBackground(ObjectHandle* out);
int32_t TryResolveStack(ObjectHandle* out);
int32_t TryResolveMenuItem(ObjectHandle* out);
int32_t TryResolveMenu(ObjectHandle* out);
int32_t TryResolveStackMenubar(ObjectHandle* out);
int32_t TryResolveMenubar(ObjectHandle* out);
int32_t TryResolveAnyMenubar(ObjectHandle* out);
int32_t TryResolveIcon(ObjectHandle* out);
int32_t TryResolveApplication(ObjectHandle* out);
int32_t TryResolveMessageWindow(ObjectHandle* out);
int32_t TryResolvePatternWindow(ObjectHandle* out);
int32_t TryResolveToolWindow(ObjectHandle* out);
int32_t TryResolveSystemWindow(ObjectHandle* out);
int32_t TryResolveCardWindow(ObjectHandle* out);
int32_t TryResolveTargetOrMessageWindow(ObjectHandle* out, int16_t* containerKind);
int32_t TryResolveAnyObject(ObjectHandle* out);
int32_t TryResolveObjectOrValue(ObjectHandle* out);
int32_t TryResolveContainerObject(ObjectHandle* out, int16_t* containerKind);
int32_t TryResolveScriptObject(ObjectHandle* out, bool allowStacks);
// 0 with a null object when the text is no go destination.
int32_t TryResolveGoDestinationLiteral(ObjectHandle* out, bool firstCard);
int32_t TryResolveGoDestination(ObjectHandle* out, bool firstCard);

// ---- The engine's object services -----------------------------------------------------------

// The reference parser's entries of the evaluator's object services
// (containers and their contents, "there is a", "is a", "number of"); the
// engine's one table takes them as it starts (InitScriptRuntime).
void FillReferenceServices(ObjectServices* services);
// Whether the container reader is the one FillReferenceServices installs.
bool IsEngineContainerResolver(ObjectHandle (*resolver)(bool allowMenu, int16_t* containerKind));
// The send command's target: the object reference at the scanner as its
// path entry, one reference held (null when none is written there).
class MessageObject;
MessageObject* ResolveSendTarget();
// The counting forms of the number function at the scanner: "cards",
// "marked cards", "cards of bkgnd 2", "bkgnds", "buttons", "card buttons",
// "parts", "icons", "windows", "menus", "menuitems of menu x", or with the
// relative modifier "card 3" (its number). False with the scanner unmoved.
bool CountObjectsAtScanner(int16_t modifier, int32_t* count);
// "there is a" at the scanner: whether the reference names an object.
bool ObjectExistsAtScanner();
