// The exported hooks answer as fixed whatever they are given and change
// nothing they are given.
#include <gtest/gtest.h>

#include <cstring>
#include "script/exported_hooks.h"

namespace {

using ObjectHook = bool (*)(ObjectHandle, void*);

TEST(ExportedHooks, AnswersAreFixedAndArgumentsUntouched) {
    // The hooks share one signature, so a single loop can try each with null arguments and with
    // real ones.
    const ObjectHook hooks[] = {&ComponentBaseHook, &TextFieldHook,   &FieldVariantHook, &WpFieldHook,
                                &ButtonHook,        &DrawObjectHook,  &PaintObjectHook,  &ExternalDrawHook,
                                &CardBackgroundHook, &StackHook};
    unsigned char data[16];
    // A known fill makes a write to the buffer show up in the byte check at the end.
    std::memset(data, 0x5A, sizeof data);
    // Only the address of this int serves as an object handle; a hook that wrote through it would
    // change the 7.
    int object = 7;
    for (ObjectHook hook : hooks) {
        EXPECT_TRUE(hook(nullptr, nullptr));
        EXPECT_TRUE(hook(reinterpret_cast<ObjectHandle>(&object), data));
    }
    PersistentObjectHook(reinterpret_cast<ObjectHandle>(&object), data);
    ProtectStackHook(1, -1);
    MainWindowDestroyedHook();
    // Zero, a negative number and the largest 16-bit value must all give 1.
    for (int16_t value : {int16_t(0), int16_t(1), int16_t(-5), int16_t(32767)})
        EXPECT_EQ(MainWindowCreatedHook(value), 1);
    for (unsigned char c : data) EXPECT_EQ(c, 0x5A);
    EXPECT_EQ(object, 7);
}

}  // namespace
