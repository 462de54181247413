// MenuRoot (MnRT): an in-memory root of the stack database that holds menus
// which belong to no stack. The application keeps two for the run: "system"
// (the built-in menus the bar is built from) and "temporary" (menus scripts
// make without naming a stack). The root remembers the bar's resource id, so
// "reset menubar" can build the bar again.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/call.h"
#include "stackdb/contracts/stored_object_layout.h"

struct ClassRegistration;

extern ClassRecord* MenuRootClass;
extern const ClassRegistration kMenuRootRegistration;

struct MenuRootObject {
    RootObjectFields root;
    uint32_t resourceId;   // 0 none
    Handle name;           // string handle: "system" or "temporary"
};

inline constexpr Selector kSelGetRootName = SelectorOf("GetRootName");
inline constexpr Selector kSelSetRootName = SelectorOf("SetRootName");
inline constexpr Selector kSelSetResourceID = SelectorOf("SetResourceID");
inline constexpr Selector kSelReset = SelectorOf("Reset");

// A new root of that name, retained, or null before the class exists.
ObjectHandle NewMenuRoot(const std::string& name);
std::string MenuRootName(ObjectHandle root);
void MenuRootSetResourceID(ObjectHandle root, uint32_t id);
uint32_t MenuRootResourceID(ObjectHandle root);
// The first menu of the root with the Windows id, retained, or null.
ObjectHandle MenuRootMenuByOSID(ObjectHandle root, uint32_t id);
// The first item (over the menus, then their items) with the id, retained.
ObjectHandle MenuRootItemByOSID(ObjectHandle root, uint32_t id);
// The bar built again from the remembered resource (the script's
// "reset menubar").
void MenuRootReset(ObjectHandle root);

// The application's two roots, made on first use (not retained).
ObjectHandle SystemMenuRoot();
ObjectHandle TemporaryMenuRoot();
// Lets go of both (shutdown, tests).
void ReleaseMenuRoots();

// Rebuilds the class submenus after a reset; the run-time classes install it.
using ClassMenuRebuilder = void (*)();
void SetClassMenuRebuilder(ClassMenuRebuilder rebuilder);
