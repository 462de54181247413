// A card part class of a test's own: a CardPart subclass whose InitClass,
// bound as its override and run once at registration, gives its class
// values (records, names, layer).
#pragma once
#include "objects/card_part.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"

namespace test_support {

template <intptr_t (*init)(ClassRecord*)>
ClassRecord* NewPartClass(ClassId id) {
    MethodBinding overrides[] = {Bind<init>(kSelInitClass)};
    ClassRecord* cls = _GTN_NEWCLASS2(id, CardPartClass, kComponentClassDataSize, 0, 1, sizeof(CardPart), 0,
                                      nullptr, overrides);
    if (cls != nullptr) init(cls);
    return cls;
}

}  // namespace test_support
