// The font dialog over an object's text attributes, on the headless window
// system: the program's template with Strikeout and the Effects frame
// hidden, the object's font shown, what was chosen handed back with its
// mask, members left empty kept, the colour offered only when it has a
// pixel value, and Cancel changing nothing.
#include "support/dialog_world.h"

#include <strings.h>

#include <string>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/fonts.h"
#include "objects/component_info.h"
#include "platform/ui/commdlg.h"
#include "script/registries.h"
#include "shell/class_table.h"
#include "ui/font_dialog.h"

using namespace dialog_test;

namespace {

constexpr int kFace = 1136, kStyle = 1137, kSize = 1138, kStrike = 1040, kEffects = 1072, kColour = 1139;

// Whether the control is meant to show (the dialog itself may not show yet).
bool Shown(win::HWND dialog, int id) {
    win::HWND item = win::GetDlgItem(dialog, id);
    return item != nullptr && (win::GetWindowLong(item, win::GWL_STYLE) & win::WS_VISIBLE) != 0;
}

// The object the dialog edits: what GetTextAttributes answers, what
// SetTextAttributes received.
struct Attributes {
    uint16_t mask = 0;
    TextStyleSpec spec{};
    int sets = 0;
    uint16_t setMask = 0;
    TextStyleSpec set{};
} g_attributes;

intptr_t Get(ObjectHeader*, uint16_t* mask, TextStyleSpec* spec) {
    *mask = g_attributes.mask;
    *spec = g_attributes.spec;
    return 0;
}
intptr_t Set(ObjectHeader*, uint16_t mask, TextStyleSpec* spec) {
    ++g_attributes.sets;
    g_attributes.setMask = mask;
    g_attributes.set = *spec;
    return 0;
}

class FontDialogTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_EQ(GraphicsInit(frame, documentArea), 0);
        MethodBinding operations[] = {Bind<&Get>(kSelGetTextAttributes), Bind<&Set>(kSelSetTextAttributes)};
        cls_ = _GTN_NEWCLASS2(ClassIdOf("tFnt"), _CTN_OBJECT, kObjectClassDataSize, 2, 0, sizeof(ObjectHeader), 0,
                              operations, nullptr);
        ASSERT_NE(cls_, nullptr);
        object_ = NewObject(cls_);
        g_attributes = Attributes{};
        g_attributes.mask = kTextAttrAll;
        g_attributes.spec.font = 0;
        g_attributes.spec.size = 12;
        g_attributes.spec.style = 0;
    }
    void TearDown() override {
        Release(object_);
        win::SetDialogTestHook(nullptr);
        GraphicsTerm();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        DialogWorld::TearDown();
    }
    static std::string FaceOf(int16_t number) {
        unsigned char name[256] = {0};
        GetFontName(number, name);
        return std::string(reinterpret_cast<char*>(name + 1), name[0]);
    }
    ClassRecord* cls_ = nullptr;
    ObjectHandle object_ = nullptr;
};

TEST_F(FontDialogTest, TheObjectsFontIsShownAndTheChoiceHandedBack) {
    std::string name, face, size;
    bool strikeShown = true, effectsShown = true, colourShown = true;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& shown) {
        name = shown;
        face = ItemText(dialog, kFace);
        size = ItemText(dialog, kSize);
        strikeShown = Shown(dialog, kStrike);
        effectsShown = Shown(dialog, kEffects);
        colourShown = Shown(dialog, kColour);
        win::ApplyDialogAnswer(dialog, win::DialogAnswer{"", {{kSize, "18"}}, {}, {{kStyle, "Bold"}}, win::IDOK});
    });
    g_attributes.mask = kTextAttrAll & ~kTextAttrColor;
    ASSERT_TRUE(ChooseFontDialog(object_));
    EXPECT_EQ(name, "#2106");
    EXPECT_EQ(strcasecmp(face.c_str(), FaceOf(0).c_str()), 0) << face;   // the list has its own capitals
    EXPECT_EQ(size, "12");
    EXPECT_FALSE(strikeShown);
    EXPECT_FALSE(effectsShown);
    EXPECT_FALSE(colourShown);   // no colour to offer
    ASSERT_EQ(g_attributes.sets, 1);
    EXPECT_EQ(g_attributes.setMask, kTextAttrFont | 0x12 | kTextAttrSize);
    EXPECT_EQ(g_attributes.set.size, 18);
    EXPECT_EQ(g_attributes.set.font, 0);
    EXPECT_NE(g_attributes.set.style & 1, 0);   // bold
}

TEST_F(FontDialogTest, MixedFontsStartEmptyAndChoosingASizeChangesOnlyTheSize) {
    std::string face, size;
    win::LRESULT style = 0;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        face = ItemText(dialog, kFace);
        style = win::SendDlgItemMessage(dialog, kStyle, win::CB_GETCURSEL, 0, 0);
        size = ItemText(dialog, kSize);
        win::ApplyDialogAnswer(dialog, win::DialogAnswer{"", {{kSize, "14"}}, {}, {}, win::IDOK});
    });
    g_attributes.mask = kTextAttrSize;   // the selection mixes fonts and styles
    ASSERT_TRUE(ChooseFontDialog(object_));
    EXPECT_EQ(face, "");
    EXPECT_EQ(style, -1);
    EXPECT_EQ(size, "12");
    EXPECT_EQ(g_attributes.setMask, kTextAttrSize);
    EXPECT_EQ(g_attributes.set.size, 14);
}

TEST_F(FontDialogTest, AColourWithAPixelValueIsOfferedAndAChangeHandedBack) {
    // A palette entry that the sixteen colours hold.
    ColorValue colour = 0;
    for (uint32_t entry = 0; entry < 256 && colour == 0; ++entry)
        if (ColorToPixelValue(0x01000000u | entry, 3) >= 0) colour = 0x01000000u | entry;
    ASSERT_NE(colour, 0u);
    g_attributes.spec.textColor = colour;
    bool colourShown = false;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        colourShown = Shown(dialog, kColour);
        // Pick a colour other than the one shown.
        const win::LRESULT shownIndex = win::SendDlgItemMessage(dialog, kColour, win::CB_GETCURSEL, 0, 0);
        win::SendDlgItemMessage(dialog, kColour, win::CB_SETCURSEL, shownIndex == 9 ? 12 : 9, 0);
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    ASSERT_TRUE(ChooseFontDialog(object_));
    EXPECT_TRUE(colourShown);
    EXPECT_NE(g_attributes.setMask & kTextAttrColor, 0);
    EXPECT_NE(g_attributes.set.textColor, colour);
    EXPECT_EQ(g_attributes.set.textColor >> 24, 1u);   // a standard palette entry
}

TEST_F(FontDialogTest, CancelChangesNothing) {
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        win::PostMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
    });
    EXPECT_FALSE(ChooseFontDialog(object_));
    EXPECT_EQ(g_attributes.sets, 0);
    EXPECT_FALSE(ChooseFontDialog(nullptr));
}

}  // namespace
