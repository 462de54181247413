// ButtonView (VBut): the drawing of every button style, mouse tracking with
// hilite, check boxes, radio families and popups, and the text commands of
// a selected button.
#include "parts/button_view.h"

#include <cstring>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_helpers.h"
#include "graphics/drawing_port.h"
#include "graphics/icon_classes.h"
#include "graphics/pixel_classes.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "parts/button.h"
#include "platform/gfx/gdi.h"
#include "platform/ui/ui.h"
#include "runtime/retained.h"
#include "script/modification_checks.h"
#include "shell/card_view.h"
#include "shell/command_handler.h"
#include "shell/window_handler.h"
#include "shell/window_peer.h"
#include "stackdb/object_store.h"

// Paints a button view from properties asked of its model on each draw, and turns mouse calls into
// hilite changes and script messages. Drawing sends content through a clip and, for a disabled
// button, through an offscreen image that is dimmed on the way back. Mouse-down stores the toggle
// target in the view, and the still-down and mouse-up handlers read it, so they rely on a
// mouse-down having come first. Popup buttons leave that path and run a menu from within
// mouse-down. The text commands read and change the same model, and two replaceable procedures
// supply the popup menu and the colour dialog.
ClassRecord* ButtonViewClass = nullptr;

namespace {

constexpr uint32_t kCorners = CornerSize(12, 12);
constexpr int16_t kBoxSize = 12;
// Check boxes and radio buttons give up this much of their left side to the box. The 12-wide box
// sits in the middle of the strip with 4 free on either side, and the name's area begins at 20.
constexpr int16_t kBoxStrip = 20;
constexpr int16_t kIconSize = 32;
constexpr int16_t kDefaultTextSize = 12;
constexpr int kFacePaletteEntry = 247;
constexpr int kShadowPaletteEntry = 249;
constexpr int16_t kModeThroughPenPattern = 16;
PopUpTextMenuProc g_popup = nullptr;
TextColorDialogProc g_textColorDialog = nullptr;

ObjectHandle ModelOf(ButtonView* self) { return self->component.view.model; }
const PortRect& R(ButtonView* self) { return self->component.view.rectangle; }

// Suits selectors that take no arguments. The answer is pointer-wide, so callers narrow it or cast
// it to a handle themselves.
intptr_t Get(ObjectHandle button, Selector selector) { return Send<intptr_t()>(button, selector); }

// Positive amounts shrink the rectangle. Nothing stops the edges from crossing: a height of 4
// inset by 3 at both ends comes out as -2, so users of the result must cope with an empty or
// inverted rectangle, as DimmedContent::Begin does.
PortRect Inset(PortRect r, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    r.top = int16_t(r.top + top);
    r.left = int16_t(r.left + left);
    r.bottom = int16_t(r.bottom - bottom);
    r.right = int16_t(r.right - right);
    return r;
}

// A view without a parent counts as not being edited.
bool InEditMode(ButtonView* self) {
    ObjectHandle parent = self->component.view.parent;
    return parent != nullptr && Send<intptr_t()>(parent, kSelGetInEditMode) != 0;
}

// The card's name of the button as drawn: its label, or its name when the
// label measures nothing.
void NameToShow(ObjectHandle button, unsigned char* text) {
    // Cleared first, so that a label getter that writes nothing leaves length 0 and the name is
    // used. The buffer needs 256 bytes, a length byte and up to 255 characters. Draw sets the
    // port's text style before calling, because the label is measured here.
    text[0] = 0;
    Send<GetTextMethod>(button, kSelGetLabel, text);
    if (text[0] == 0 || MeasureString(text) == 0) Send<GetTextMethod>(button, kSelGetName, text);
}

// The text attributes the view draws with; a size of 0 counts as 12.
TextStyleSpec TextOf(ObjectHandle button) {
    TextStyleSpec spec{};
    uint16_t mask = 0;
    Send<GetTextAttributesMethod>(button, kSelGetTextAttributes, &mask, &spec);
    if (spec.size == 0) spec.size = kDefaultTextSize;
    return spec;
}

void SetTextStyleOf(const TextStyleSpec& spec) {
    SetPortTextStyle(TextStyleRecord{spec.font, spec.style, spec.size});
}

// Answers how far right of the area's left edge the text starts: 1 centres, -1 aligns right with a
// margin of 8, and other values align left with that margin. For a width of 100 and text 40 wide
// these give 30, 52 and 8. Text wider than the area can give a negative offset, which Draw
// corrects for some styles only.
int16_t TextOffset(int16_t alignment, int16_t width, int32_t textWidth) {
    if (alignment == 1) return int16_t((width - textWidth) / 2);
    if (alignment == -1) return int16_t(width - textWidth - 8);
    return 8;
}

// A disabled button draws its icon and name into a copy of the content's
// pixels, which goes back through the gray pattern.
struct DimmedContent {
    // Doubles as the state: it is set only between a Begin that succeeded and its End, and End
    // does nothing while it is null.
    Retained<PixelBufferObject> image;
    PortRect area{};

    // Makes an offscreen image the current port and fills it with what the present port already
    // shows under the area. When it answers false the port is unchanged, so the caller's drawing
    // lands directly and undimmed.
    bool Begin(const PortRect& c) {
        area = c;
        if (c.bottom <= c.top || c.right <= c.left) return false;
        image.reset(NewPixelImage());
        if (!image) return false;
        // Whole alignment units on both sides, so that the picture's bitmap
        // and its rectangle start at the same column.
        constexpr int16_t kUnit = 32;
        PortRect whole = c;
        // Rounds left down to a multiple of 32, also below zero, where plain division would round
        // towards zero and leave the edge right of the content. 40 becomes 32 and -5 becomes -32.
        // The right edge then grows to whole units from there: with left at 32, 75 becomes 96.
        whole.left = int16_t(c.left >= 0 ? c.left / kUnit * kUnit : -((-c.left + kUnit - 1) / kUnit) * kUnit);
        whole.right = int16_t(whole.left + (c.right - whole.left + kUnit - 1) / kUnit * kUnit);
        SetRectangle(&image.get()->buffer, &whole, -1);
        // The source context and its device point are taken before SetPort, since both calls refer
        // to the current port. The same calls after SetPort describe the image instead.
        win::HDC source = GetPortDC(nullptr);
        const win::POINT from = LocalToDevice(c.left, c.top);
        if (!SetPort(&image.get()->buffer)) {
            // Dropping the image keeps End from resetting a port that was never set.
            image.reset();
            return false;
        }
        const win::POINT to = LocalToDevice(c.left, c.top);
        win::HDC target = GetPortDC(nullptr);
        if (source != nullptr && target != nullptr)
            win::BitBlt(target, to.x, to.y, c.right - c.left, c.bottom - c.top, source, from.x, from.y, win::SRCCOPY);
        return true;
    }
    // The port goes back first, so that the pattern and the copy apply to the original port. The
    // pen pattern is then set to black again, because later drawing expects a solid pen.
    void End() {
        if (!image) return;
        ResetPort();
        SetPortPenPattern(StandardPattern(GrayPattern));
        Copy(&image.get()->buffer, area, area, kModeThroughPenPattern);
        SetPortPenPattern(StandardPattern(BlackPattern));
        image.reset();
    }
};

// Step 5 of the drawing: the body by style.
void DrawBody(int16_t style, const PortRect& r, PortRect* c, const PortRect& b, const PortRect& p, bool hilite,
              bool enabled, ColorValue* faceOut) {
    // Two results go back to Draw. The content rectangle changes for round rectangles and pressed
    // gray buttons, and the clip and the later hilite use the changed one. The face colour is
    // replaced for the two gray styles only and otherwise stays the back colour.
    switch (style) {
    case kButtonOpaque: DrawRectErase(r); break;
    case kButtonRectangle:
        DrawRectErase(*c);
        DrawRectFrame(r);
        break;
    case kButtonRoundRect: {
        // Two painted shapes one pixel apart form the border and the shadow, and the erase hollows
        // them out. For a 20 by 60 button at 0,0 the paints cover rows 1 to 20 and then 0 to 19,
        // and the erase clears rows 1 to 18, leaving one row of border on top and two rows of
        // border and shadow below.
        PortRect shadow = Inset(r, 1, 1, 0, 0);
        DrawRoundRectPaint(shadow, kCorners);
        OffsetPortRect(&shadow, -1, -1);
        DrawRoundRectPaint(shadow, kCorners);
        DrawRoundRectErase(*c, kCorners);
        // The content gives up one more pixel at the right and bottom, which keeps the icon and
        // name off the border. The hilite step adds that pixel back before inverting.
        c->right = int16_t(c->right - 1);
        c->bottom = int16_t(c->bottom - 1);
        break;
    }
    case kButtonShadow:
    case kButtonPopup: {
        // The lines along the right and bottom start 2 in from the corner, which makes them look
        // like a shadow. The frame has to follow the erase: a popup's content includes its title,
        // so the left edge of the popup box lies inside the area just erased.
        const PortRect s = Inset(style == kButtonPopup ? p : r, 0, 0, 1, 1);
        MovePenTo(s.right, int16_t(s.top + 2));
        DrawLineTo(s.right, s.bottom);
        DrawLineTo(int16_t(s.left + 2), s.bottom);
        DrawRectErase(*c);
        DrawRectFrame(s);
        break;
    }
    case kButtonCheckBox:
        DrawRectErase(b);
        DrawRectFrame(b);
        break;
    case kButtonRadio:
        DrawOvalErase(b);
        DrawOvalFrame(b);
        break;
    case kButtonGray:
    case kButtonGrayDefault: {
        PortRect face = r;
        // Only an enabled default button gets the outline, and its face moves in by one to make
        // room. Each line stops one pixel short of the corners, which leaves the outline rounded.
        // A disabled one uses the whole rectangle as its face.
        if (style == kButtonGrayDefault && enabled) {
            // The default outline: its corners cut, then its frame.
            MovePenTo(int16_t(r.left + 1), r.top);
            DrawLineTo(int16_t(r.right - 2), r.top);
            MovePenTo(int16_t(r.left + 1), int16_t(r.bottom - 1));
            DrawLineTo(int16_t(r.right - 2), int16_t(r.bottom - 1));
            MovePenTo(r.left, int16_t(r.top + 1));
            DrawLineTo(r.left, int16_t(r.bottom - 2));
            MovePenTo(int16_t(r.right - 1), int16_t(r.top + 1));
            DrawLineTo(int16_t(r.right - 1), int16_t(r.bottom - 2));
            face = Inset(r, 1, 1, 1, 1);
            DrawRectFrame(face);
        }
        DrawPushButtonFrame(face, !hilite, PaletteColor(kFacePaletteEntry), PaletteColor(kShadowPaletteEntry));
        *faceOut = PaletteColor(kFacePaletteEntry);
        // The clip is made from this rectangle, so it grows by one to make room for content that
        // moves one right and down while pressed.
        if (hilite) {
            c->bottom = int16_t(c->bottom + 1);
            c->right = int16_t(c->right + 1);
        }
        break;
    }
    case kButtonRaised: DrawBevelFrame(r, hilite); break;
    case kButtonCheckBox3D:
        DrawRectErase(b);
        // The check mark depends on the hilite passed here, so the hilite step has no case for
        // this style. The 3D radio button differs: its dot is painted in that step.
        DrawCheckBox(PortPoint{b.top, b.left}, hilite, kBoxSize);
        break;
    case kButtonRadio3D:
        DrawOvalErase(b);
        DrawSunkenCircle(b);
        break;
    case kButtonStandard: DrawRoundRectFrame(*c, kCorners); break;
    default: break;   // transparent and oval draw no body
    }
}

// The numbered steps depend on their order. The body may change the content rectangle, dimming
// must start before the clip is pushed and end after it is popped, and the hilite inverts what has
// already been drawn.
intptr_t VBut_Draw(ButtonView* self) {
    ObjectHandle button = ModelOf(self);
    if (button == nullptr) return 0;
    // 1. What the model says.
    const int16_t style = int16_t(Get(button, kSelGetStyle));
    const bool showName = Get(button, kSelGetShowName) != 0;
    const bool enabled = Get(button, kSelGetEnable) != 0;
    const bool hilite = Get(button, kSelGetHilite) != 0;
    const int16_t titleWidth = int16_t(Get(button, kSelGetTitleWidth));
    const TextStyleSpec text = TextOf(button);
    const ColorValue fore = ColorValue(Get(button, kSelGetForeColor));
    const ColorValue back = ColorValue(Get(button, kSelGetBackColor));
    // A transparent button shows its hilite through the icon itself, so the hilite step inverts at
    // most the name below it.
    const bool invertIcon = hilite && style == kButtonTransparent;

    // 2. The rectangles.
    const PortRect r = R(self);
    PortRect c = ButtonContentRect(style, r);
    // Copied before the body is drawn, so the name keeps the content area as first computed even
    // when the body adjusts the content rectangle.
    PortRect l = c;
    const PortRect b = ButtonBoxRect(r);
    PortRect p = r;
    Retained<> heldIcon;
    if (!IsToggleStyle(style) && style != kButtonPopup)
        heldIcon.reset(reinterpret_cast<ObjectHandle>(Get(button, kSelGetIcon)));
    ObjectHandle icon = heldIcon.get();

    // 3. Icon and name centred together.
    PortRect iconRect{};
    if (icon != nullptr) {
        // Icon, a gap of 1 and one text line are centred as a block. With content 60 high from 0
        // and text size 12 the block is 45 high: the icon covers 7 to 39 and the name's area 40 to
        // 52. Without a name only the 32 of the icon are centred.
        const int16_t height = showName ? int16_t(kIconSize + text.size + 1) : kIconSize;
        iconRect.left = int16_t(c.left + (c.right - c.left - kIconSize) / 2);
        iconRect.top = int16_t(c.top + (c.bottom - c.top - height) / 2);
        iconRect.right = int16_t(iconRect.left + kIconSize);
        iconRect.bottom = int16_t(iconRect.top + kIconSize);
        l.top = int16_t(iconRect.bottom + 1);
        l.bottom = int16_t(iconRect.bottom + 1 + text.size);
    }

    // 4. Colours; a popup's title.
    SetPortColors(back, fore);
    bool nameShown = showName;
    if (style == kButtonPopup) {
        // A title width of 0 hides the name even if the model asks for it, and the popup box takes
        // the whole rectangle. Otherwise the title keeps its width at the left and the box starts
        // after it, whether or not the name is shown.
        if (titleWidth == 0) {
            nameShown = false;
        } else {
            l.right = int16_t(l.left + titleWidth);
            p.left = int16_t(p.left + titleWidth);
        }
    }

    // 5. The body.
    ColorValue face = back;
    DrawBody(style, r, &c, b, p, hilite, enabled, &face);
    if ((style == kButtonGray || style == kButtonGrayDefault) && hilite && icon != nullptr)
        OffsetPortRect(&iconRect, 1, 1);

    // 6. A disabled button dims what follows.
    DimmedContent dimmed;
    // This comes after the body, so the frame keeps its full colour and only the content is
    // dimmed. The answer can be ignored, as a failed start just leaves the content undimmed.
    if (!enabled) dimmed.Begin(c);

    // 7. Clipped to the content.
    if (style == kButtonRoundRect)
        PushClipShapeRect(c, kCorners);
    else
        PushClipRect(c);

    // 8. The icon.
    if (icon != nullptr) {
        SetPortBackColor(back);
        const PortPoint at{iconRect.top, iconRect.left};
        Send<IconDrawMethod>(icon, kSelIconDraw, &at, uint8_t(invertIcon));
    }
    // Erasing behind the name must match the body, which for the gray styles is the palette's face
    // colour and not the button's back colour used for the icon.
    SetPortBackColor(face);

    // 9. The name.
    unsigned char name[256] = {};
    PortRect named = l;
    if (nameShown) {
        // The style has to be set before the name is fetched and measured, because both
        // measurements use the port's current text style.
        SetTextStyleOf(text);
        NameToShow(button, name);
        const int32_t width = MeasureString(name);
        int16_t offset = TextOffset(text.alignment, int16_t(l.right - l.left), width);
        // Toggles and popups show the beginning of a name that is too long. In other styles a
        // centred name keeps its negative offset and the clip cuts it at both ends: 40 wide in 30
        // starts at -5.
        if (offset < 0 && (IsToggleStyle(style) || style == kButtonPopup)) offset = 0;
        // Centres one line by its line height, and the pen then goes down by the text size to the
        // baseline. In an area 20 high with line height 16 and size 12 the text box moves down 2
        // and the baseline lies at 14. Under an icon the area is only as high as the text size, so
        // the move can be upwards.
        OffsetPortRect(&named, offset, int16_t((l.bottom - l.top - text.lineHeight) / 2));
        // A second clip keeps a long title out of the popup box. It must be popped before the
        // choice is drawn, since the choice lies outside it.
        if (style == kButtonPopup) PushClipRect(l);
        // Narrowed to the measured text, so that the erase under an icon's name covers the text's
        // width and not the whole line.
        named.right = int16_t(named.left + width);
        if (style == kButtonGray && hilite) OffsetPortRect(&named, 1, 1);
        if (icon != nullptr) DrawRectErase(named);
        SetPortForeColor(ColorValue(text.textColor));
        SetPortTextMode(icon != nullptr ? kModeCopy : kModeOr);
        MovePenTo(named.left, int16_t(named.top + text.size));
        DrawStringAtPen(name);
        SetPortForeColor(fore);
        SetPortTextMode(kModeOr);
        if (style == kButtonPopup) PopClip();
    }

    // 10. A popup's choice.
    if (style == kButtonPopup) {
        // Lines count from 0, and a negative number means no choice, which leaves the box empty.
        const int16_t line = int16_t(Get(button, kSelGetSelectedLine));
        Handle choice = line >= 0 ? reinterpret_cast<Handle>(
                                        Send<ButtonLineDataMethod>(button, kSelGetLineData, line))
                                  : nullptr;
        if (choice != nullptr) {
            unsigned char counted[256] = {};
            // Cut to 255, the most that a length byte can hold. The handle belongs to this
            // function and is freed as soon as its text is copied.
            const uint32_t n = std::min<uint32_t>(GetHandleSize(choice), 255);
            counted[0] = uint8_t(n);
            std::memcpy(counted + 1, HandleData(choice), n);
            FreeHandle(choice);
            SetTextStyleOf(text);
            SetPortForeColor(ColorValue(text.textColor));
            // The choice shares the title's baseline when there is a title. Otherwise the line is
            // centred in the popup box by the same rule as the name.
            const int16_t v = nameShown ? int16_t(named.top + text.size)
                                        : int16_t(p.top + (p.bottom - p.top - text.lineHeight) / 2 + text.size);
            MovePenTo(int16_t(p.left + text.size), v);
            DrawStringAtPen(counted);
            SetPortForeColor(fore);
        }
    }

    // 11. The clip goes; dimmed content goes back through the gray pattern.
    PopClip();
    // The clip was pushed while the image was the current port, so it has to be popped before End
    // switches the port back.
    dimmed.End();

    // 12. The hilite of the styles that have not shown it yet.
    if (hilite) {
        // Styles that fall to the default, such as gray, raised and the 3D check box, already took
        // the hilite into account in their body.
        switch (style) {
        case kButtonTransparent:
            if (icon == nullptr)
                DrawRectInvert(c);
            else if (nameShown)
                DrawRectInvert(l);
            break;
        case kButtonOpaque:
        case kButtonRectangle:
        case kButtonShadow: DrawRectInvert(c); break;
        case kButtonRoundRect: {
            // Restores the pixel that the body took off at the right and bottom, so that the
            // inversion reaches the border.
            PortRect grown = c;
            grown.bottom = int16_t(grown.bottom + 1);
            grown.right = int16_t(grown.right + 1);
            DrawRoundRectInvert(grown, kCorners);
            break;
        }
        case kButtonStandard: DrawRoundRectInvert(c, kCorners); break;
        case kButtonCheckBox:
            // The checked state is a cross from corner to corner. Ends are one less than the right
            // and bottom edges, which lie just outside the box.
            MovePenTo(b.left, b.top);
            DrawLineTo(int16_t(b.right - 1), int16_t(b.bottom - 1));
            MovePenTo(b.left, int16_t(b.bottom - 1));
            DrawLineTo(int16_t(b.right - 1), b.top);
            break;
        case kButtonRadio:
        // Leaves a dot 6 across in the middle of the box of 12.
        case kButtonRadio3D: DrawOvalPaint(Inset(b, 3, 3, 3, 3)); break;
        case kButtonOval: DrawOvalInvert(c); break;
        default: break;
        }
    }

    // 13. Done with the colours (the icon goes with its reference).
    SetPortNormalColors();

    // 14. Styles without an outline show where they are while editing.
    if (InEditMode(self) && (style == kButtonTransparent || style == kButtonOpaque || IsToggleStyle(style) ||
                             style == kButtonGray || style == kButtonOval)) {
        // The pen has to return to black afterwards, or later drawing in this port would come out
        // gray.
        SetPortPenPattern(StandardPattern(GrayPattern));
        DrawRectBrushFrame(r);
        if (style == kButtonOval) DrawOvalFrame(c);
        SetPortPenPattern(StandardPattern(BlackPattern));
    }
    return 0;
}

intptr_t VBut_HasFrame(ButtonView*) { return 1; }

// The card view skips what an opaque button hides. It asks with the
// covered area's top-left corner; only the styles that fill their whole
// rectangle answer true.
intptr_t VBut_ContainsPoint(ButtonView* self, PortPoint point) {
    ObjectHandle button = ModelOf(self);
    if (button == nullptr || !PointInRect(point, R(self))) return 0;
    const int16_t style = int16_t(Get(button, kSelGetStyle));
    if (style == kButtonOpaque || style == kButtonRectangle) return 1;
    // A gray button counts as covering its area only while its parent is in edit mode.
    if (style == kButtonGray) return InEditMode(self) ? 1 : 0;
    return 0;
}

intptr_t VBut_GetSelectedLineDesc(ButtonView* self, unsigned char* text) {
    ObjectHandle button = ModelOf(self);
    if (text == nullptr || button == nullptr) return 0;
    const std::string desc = "line " + std::to_string(Get(button, kSelGetSelectedLine) + 1);
    text[0] = uint8_t(desc.size());
    std::memcpy(text + 1, desc.data(), desc.size());
    return 1;
}

// ---- Mouse ------------------------------------------------------------------

void Notify(ObjectHandle button, Selector event, int16_t clickCount) {
    Send<PartNotifyEventMethod>(button, kSelNotifyEvent, event, clickCount);
}

// Decides only whether the mouse changes the hilite. A button with neither property still gets its
// mouse messages.
bool Tracks(ObjectHandle button) {
    return Get(button, kSelGetAutoHilite) != 0 || Get(button, kSelGetFamily) != 0;
}

// Splits the contents at carriage returns. Empty lines within the text are kept, so a menu
// position equals the line number in the model, but a return at the very end adds no further line:
// "a", return, return, "b", return gives three lines, the second empty. If the data can't be had,
// the list is empty.
std::vector<std::string> LinesOf(ObjectHandle button) {
    std::vector<std::string> lines;
    ScriptValue value{};
    value.kind = kValueNone;
    if (Send<PartGetDataMethod>(button, kSelGetData, &value, static_cast<ChunkList*>(nullptr)) != 0) return lines;
    uint32_t n = 0;
    const unsigned char* chars = ValueChars(&value, &n);
    std::string line;
    for (uint32_t i = 0; i < n; ++i) {
        if (chars[i] == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(char(chars[i]));
        }
    }
    if (!line.empty()) lines.push_back(line);
    // The characters are read from the value, so it may only be discarded after the loop.
    DiscardValue(&value);
    return lines;
}

// The popup opens 1 inside the top and right of the title.
void PopUpButtonMenu(ButtonView* self, ObjectHandle button) {
    const std::vector<std::string> lines = LinesOf(button);
    const int16_t titleWidth = int16_t(Get(button, kSelGetTitleWidth));
    const PortPoint at{int16_t(R(self).top + 1), int16_t(R(self).left + 1 + titleWidth)};
    const int32_t chosen = PopUpTextMenu(self, lines, at, int32_t(Get(button, kSelGetSelectedLine)));
    // Without a choice the selection stays as it was and no mouseup is sent.
    if (chosen < 0) return;
    // The selection is stored before the message goes out, so a mouseup script already finds the
    // new line.
    Send<ButtonWordSetMethod>(button, kSelSetSelectedLine, int16_t(chosen));
    Notify(button, kSelMouseUp, 0);
}

intptr_t VBut_MouseDown(ButtonView* self, PortPoint, uint32_t press) {
    if (ModelOf(self) == nullptr) return 0;
    // The scripts the messages run may delete the button.
    Retained<> held = Retained<>::Share(ModelOf(self));
    ObjectHandle button = held.get();
    const int16_t style = int16_t(Get(button, kSelGetStyle));
    if (style == kButtonPopup) {
        // The message comes before the menu, and the lines are read after it, so a mousedown
        // script can still change what the menu offers.
        Notify(button, kSelMouseDown, ClickCountOf(press));
        PopUpButtonMenu(self, button);
        return 0;
    }
    if (Tracks(button)) {
        if (IsToggleStyle(style)) {
            // The target is the opposite of the present hilite and is shown at once. It stays
            // fixed for the rest of the click, so the later handlers need not ask what the state
            // was at the start.
            self->toggleTarget = ButtonHilite(button) ? 0 : 1;
            SetButtonHilite(button, self->toggleTarget != 0);
        } else {
            SetButtonHilite(button, true);
        }
    }
    Notify(button, kSelMouseDown, ClickCountOf(press));
    return 0;
}

intptr_t VBut_MouseStillDown(ButtonView* self, PortPoint point, uint32_t) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));
    ObjectHandle button = held.get();
    const int16_t style = int16_t(Get(button, kSelGetStyle));
    if (style != kButtonPopup && Tracks(button)) {
        // A toggle shows its target while the mouse is inside and its former state outside: one
        // that was off goes on inside and off again outside. Other buttons are simply hilited
        // while the mouse is inside.
        const bool inside = PointInRect(point, R(self));
        if (IsToggleStyle(style))
            SetButtonHilite(button, inside ? self->toggleTarget != 0 : self->toggleTarget == 0);
        else
            SetButtonHilite(button, inside);
    }
    Notify(button, kSelMouseStillDown, 0);
    return 0;
}

intptr_t VBut_MouseUp(ButtonView* self, PortPoint point, uint32_t) {
    if (ModelOf(self) == nullptr) return 0;
    Retained<> held = Retained<>::Share(ModelOf(self));
    ObjectHandle button = held.get();
    const int16_t style = int16_t(Get(button, kSelGetStyle));
    // A popup's mouseup is its choice.
    if (style == kButtonPopup) return 0;
    const bool inside = PointInRect(point, R(self));
    if (Tracks(button)) {
        const uint8_t family = uint8_t(Get(button, kSelGetFamily));
        const bool target = self->toggleTarget != 0;
        if (IsToggleStyle(style) && family != 0) {
            // A target of 0 means that this member of the family was already on. It goes back on
            // wherever the mouse is released, so a click can't switch the chosen member off.
            if (!target) {
                SetButtonHilite(button, true);
            } else if (inside) {
                // The button has been hilited during tracking, and this call applies the family
                // rule for its new choice.
                Send<ButtonFamilyMethod>(button, kSelUpdateFamilyHilite, family);
            } else {
                SetButtonHilite(button, false);
            }
        } else if (IsToggleStyle(style)) {
            SetButtonHilite(button, inside ? target : !target);
        } else if (family != 0) {
            // A button of another style in a family stays hilited after a click that ends inside,
            // as the family's choice, whereas without a family its hilite ends with the click.
            if (inside) {
                SetButtonHilite(button, true);
                Send<ButtonFamilyMethod>(button, kSelUpdateFamilyHilite, family);
            }
        } else {
            SetButtonHilite(button, false);
        }
    }
    // Sent once the hilite has settled, so the script sees the final state. Releasing outside
    // sends nothing.
    if (inside) Notify(button, kSelMouseUp, 0);
    return 0;
}

// ---- Menu commands ----------------------------------------------------------

void Mark(void* state, int32_t mark) {
    // The mark is an int32_t behind an untyped pointer, and callers that want no mark may pass
    // null.
    if (state != nullptr) *static_cast<int32_t*>(state) = mark;
}

intptr_t VBut_CmdSetTextStyle(ButtonView* self, uint16_t mode, uint32_t argument, void* state) {
    ObjectHandle button = ModelOf(self);
    if (button == nullptr) return 0;
    const int16_t n = int16_t(argument);
    const int16_t style = int16_t(Get(button, kSelGetTextStyle));
    if (mode == kCommandQuery) {
        // Item 0 reports the whole style word. Others report their own number when bit n-1 is set
        // and 0 when it is not; with style 3, item 2 gives 2 and item 3 gives 0. Item 8 leaves the
        // mark untouched.
        if (n == 0)
            Mark(state, style);
        else if (n != 8)
            Mark(state, (style & (1 << (n - 1))) != 0 ? n : 0);
        return CanModifyInfo(button, false) ? 1 : 0;
    }
    if (mode != kCommandPerform) return 0;
    // Item 0 clears all styles and any other flips its own bit, so choosing it twice restores the
    // style: with style 3, item 2 gives 1 and then 3 again.
    const int16_t value = n == 0 ? int16_t(0) : int16_t(style ^ (1 << (n - 1)));
    Send<TextAttributeSetMethod>(button, kSelSetTextStyle, value);
    return 1;
}

intptr_t VBut_CmdSetTextJust(ButtonView* self, uint16_t mode, uint32_t argument, void* state) {
    ObjectHandle button = ModelOf(self);
    if (button == nullptr) return 0;
    const int16_t n = int16_t(argument);
    if (n == 3) return 0;   // full justification is not a button's
    const int16_t alignment = int16_t(Get(button, kSelGetTextAlign));
    if (mode == kCommandQuery) {
        Mark(state, alignment == n - 1 ? n : n - 1);
        return CanModifyInfo(button, false) ? 1 : 0;
    }
    if (mode != kCommandPerform) return 0;
    // Items 0, 1 and 2 become -1, 0 and 1, which TextOffset takes as right, left and centre. The
    // -1 travels as the byte 255.
    Send<TextAlignSetMethod>(button, kSelSetTextAlign, uint8_t(int8_t(n - 1)));
    return 1;
}

intptr_t VBut_CmdSetTextColor(ButtonView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle button = ModelOf(self);
    if (button == nullptr) return 0;
    if (mode == kCommandQuery) return CanModifyInfo(button, false) ? 1 : 0;
    if (mode != kCommandPerform || g_textColorDialog == nullptr) return 0;
    const int64_t chosen = g_textColorDialog(uint32_t(Get(button, kSelGetTextColor)));
    // Cancelling still answers 1, so the command counts as performed with the colour unchanged.
    // The 64-bit answer keeps -1 apart from every 32-bit colour.
    if (chosen < 0) return 1;
    Send<PartColorSetMethod>(button, kSelSetTextColor, uint32_t(chosen));
    return 1;
}

const MethodBinding kNewOperations[] = {
    Bind<&VBut_CmdSetTextStyle>(kSelCmdSetTextStyle),
    Bind<&VBut_CmdSetTextJust>(kSelCmdSetTextJust),
    Bind<&VBut_CmdSetTextColor>(kSelCmdSetTextColor),
};

const MethodBinding kOverrides[] = {
    Bind<&VBut_Draw>(kSelDraw),
    Bind<&VBut_HasFrame>(kSelHasFrame),
    Bind<&VBut_GetSelectedLineDesc>(kSelGetSelectedLineDesc),
    Bind<&VBut_MouseDown>(kSelMouseDown),
    Bind<&VBut_MouseStillDown>(kSelMouseStillDown),
    Bind<&VBut_MouseUp>(kSelMouseUp),
    Bind<&VBut_ContainsPoint>(kSelContainsPoint),
};

// The program's popup: a menu of the platform's over the card window.
int32_t PlatformPopUp(ObjectHandle view, const std::vector<std::string>& lines, PortPoint at, int32_t checked) {
    // Held for the whole call, because the peer is reached through the window and the menu runs
    // its own message loop.
    Retained<> window(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetCardWindow)));
    if (!window) return -1;
    auto* peer = static_cast<WindowPeer*>(static_cast<WindowHandler*>(window.get())->peer);
    int32_t chosen = -1;
    if (peer != nullptr && !lines.empty()) {
        win::HMENU menu = win::CreatePopupMenu();
        for (size_t i = 0; i < lines.size(); ++i) {
            // A checked value of -1 matches no line, so nothing is marked.
            const win::UINT flags = win::MF_STRING | (int32_t(i) == checked ? win::MF_CHECKED : 0);
            // Identifiers start at 1 because TrackPopupMenu, when told to return the command,
            // answers 0 if the menu is dismissed. Taking 1 off again gives the line, and 0 becomes
            // -1.
            win::AppendMenu(menu, flags, win::UINT_PTR(i + 1), lines[i].c_str());
        }
        const PortPoint screen = PeerViewToScreen(peer, at);
        const win::BOOL id = win::TrackPopupMenu(menu, win::TPM_RETURNCMD, screen.h, screen.v, 0, peer->window, nullptr);
        // The menu belongs to no window, so the system would not free it along with one.
        win::DestroyMenu(menu);
        chosen = id > 0 ? int32_t(id) - 1 : -1;
    }
    return chosen;
}

}  // namespace

// The insets leave room for what DrawBody puts around the content. Shadowed styles lose 2 at the
// right and bottom, one for the frame and one for the shadow: 20 by 100 at 0,0 gives rows 1 to 18
// and columns 1 to 98. The default gray style loses one more than plain gray for its outline.
// Styles without an entry use the whole rectangle.
PortRect ButtonContentRect(int16_t style, const PortRect& r) {
    switch (style) {
    case kButtonRectangle:
    case kButtonRaised:
    case kButtonStandard: return Inset(r, 1, 1, 1, 1);
    case kButtonRoundRect:
    case kButtonShadow:
    case kButtonPopup: return Inset(r, 1, 1, 2, 2);
    case kButtonCheckBox:
    case kButtonRadio:
    case kButtonCheckBox3D:
    case kButtonRadio3D: return Inset(r, 0, kBoxStrip, 0, 0);
    case kButtonGray: return Inset(r, 3, 3, 3, 3);
    case kButtonGrayDefault: return Inset(r, 4, 4, 4, 4);
    default: return r;
    }
}

PortRect ButtonBoxRect(const PortRect& r) {
    PortRect b;
    // The box starts 4 in from the left and is centred vertically, at 4 for a height of 20. In a
    // view lower than 12 it sticks out at the top and bottom, as a height of 10 puts it at -1.
    b.left = int16_t(r.left + (kBoxStrip - kBoxSize) / 2);
    b.top = int16_t(r.top + (r.bottom - r.top - kBoxSize) / 2);
    b.right = int16_t(b.left + kBoxSize);
    b.bottom = int16_t(b.top + kBoxSize);
    return b;
}

void SetPopUpTextMenuProc(PopUpTextMenuProc proc) { g_popup = proc; }

int32_t PopUpTextMenu(ObjectHandle view, const std::vector<std::string>& lines, PortPoint at, int32_t checked) {
    // An installed procedure replaces the platform's menu entirely, for every view, and its answer
    // is passed on as it is.
    return g_popup != nullptr ? g_popup(view, lines, at, checked) : PlatformPopUp(view, lines, at, checked);
}

void SetTextColorDialogProc(TextColorDialogProc proc) { g_textColorDialog = proc; }
TextColorDialogProc GetTextColorDialogProc() { return g_textColorDialog; }

const ClassRegistration kButtonViewRegistration = {
    &ButtonViewClass, kComponentViewClassDataSize, sizeof(ButtonView), kNewOperations, kOverrides, nullptr, nullptr,
};
