// The registration routine that every built-in class goes through.
#include "objects/class_registration.h"

#include <vector>


int16_t CardCacheSize = kDefaultCardCacheSize;

void SetCardCacheSize(int16_t value) { CardCacheSize = value; }

int16_t FileHandles = kDefaultFileHandles;

void SetFileHandles(int16_t value) {
    FileHandles = value < kMinFileHandles ? kMinFileHandles
                  : value > kMaxFileHandles ? kMaxFileHandles : value;
}

const BuiltinClass* FindClassRow(std::span<const BuiltinClass> table, ClassId id) {
    for (const BuiltinClass& row : table)
        if (row.id == id) return &row;
    return nullptr;
}

ClassRecord* RegisterClassFromTable(std::span<const BuiltinClass> table, ClassId id) {
    const BuiltinClass* row = FindClassRow(table, id);
    if (row == nullptr) return nullptr;
    if (row->registration == nullptr) {
        // A class that does not exist yet still brings its existing
        // ancestors into being where it stands in the order, as its
        // registration would.
        if (row->superclass != 0 && FindClassRow(table.first(size_t(row - table.data())), row->superclass))
            RegisterClassFromTable(table.first(size_t(row - table.data())), row->superclass);
        return nullptr;
    }
    const ClassRegistration& registration = *row->registration;
    if (*registration.classVariable != nullptr) return *registration.classVariable;
    if (registration.registerRoot != nullptr) return registration.registerRoot();

    // A superclass stands in an earlier row; looking only there keeps a
    // damaged table from sending the registration round in circles.
    const BuiltinClass* superRow = FindClassRow(table.first(size_t(row - table.data())),
                                                row->superclass);
    if (superRow == nullptr || superRow->registration == nullptr) return nullptr;
    ClassRecord* superclass = *superRow->registration->classVariable;
    if (superclass == nullptr) superclass = RegisterClassFromTable(table, row->superclass);
    if (superclass == nullptr) return nullptr;

    // The runtime writes the replaced functions into the override array, so
    // it gets a copy: the table stays as written for the next registration.
    std::vector<MethodBinding> newOperations(registration.newOperations.begin(),
                                             registration.newOperations.end());
    std::vector<MethodBinding> overrides(registration.overrides.begin(),
                                         registration.overrides.end());
    ClassRecord* record = _GTN_NEWCLASS2(
        id, superclass, registration.classDataSize, uint16_t(newOperations.size()),
        uint16_t(overrides.size()), registration.instanceSize, 0,
        newOperations.empty() ? nullptr : newOperations.data(),
        overrides.empty() ? nullptr : overrides.data());
    *registration.classVariable = record;
    if (record == nullptr) return nullptr;

    // Object's class variable is not inherited; SimpleObject's descendants
    // keep every class variable they inherit.
    if (_CTN_OBJECT != nullptr && _GTN_ISSUPERCLASS(record, _CTN_OBJECT))
        ClassVariable32(record, 0) = 0;
    if (registration.initClass != nullptr) registration.initClass(record);
    return record;
}
