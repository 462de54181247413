// TBAR: the Tools palette's frame, title and lock flag.
#include "ui/tool_bar_window.h"

#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "script/registries.h"

// Message handlers and sizing code for a one-row palette window. Initialisation runs the
// superclass first, then counts the tool-bearing classes, turns that count into a frame and shares
// the frame's centre with the class record. The lock flag is the state callers can read and set
// afterwards. Many other operations are bound to handlers that return 0 without calling the
// superclass.
ClassRecord* ToolBarWindowClass = nullptr;

namespace {

// The leading byte is the length, 5 for the five letters after it, so it must change with the
// text.
const unsigned char kToolsTitle[] = "\x05" "Tools";

// Operations the class reserves and leaves empty.
inline constexpr Selector kSelToolBarReserved1 = SelectorOf("ToolBarReserved1");
inline constexpr Selector kSelToolBarReserved3 = SelectorOf("ToolBarReserved3");
inline constexpr Selector kSelToolBarReserved4 = SelectorOf("ToolBarReserved4");
inline constexpr Selector kSelToolBarReserved5 = SelectorOf("ToolBarReserved5");
inline constexpr Selector kSelToolBarReserved6 = SelectorOf("ToolBarReserved6");


// The palette's default frame, its centre kept as the class's default location.
bool LayoutToolPalette(ToolBarWindow* self) {
    // With six tool classes the frame is 24 high and (6 + 4) * 24 = 240 wide, which puts the
    // centre at v 12, h 120.
    const PortRect frame = ToolPaletteFrame(CountToolClasses(), PortPoint{0, 0});
    const PortPoint centre{int16_t((frame.top + frame.bottom) / 2), int16_t((frame.left + frame.right) / 2)};
    SetToolWindowDefaultLocation(ToolBarWindowClass, centre);
    self->tool.rect = frame;
    return true;
}

intptr_t TBAR_Init(ToolBarWindow* self) {
    // The superclass goes first, so the frame, flags and name set below are applied on top of its
    // work.
    SendSuper<OperationMethod>(ToolBarWindowClass, self, kSelInit);
    if (LayoutToolPalette(self)) {
        self->locked = 0;
        self->spare = 0;
    }
    SetToolWindowName(self, kToolsTitle);
    return 0;
}

intptr_t TBAR_Free(ToolBarWindow* self) { return SendSuper<OperationMethod>(ToolBarWindowClass, self, kSelFree); }

intptr_t TBAR_GetLock(ToolBarWindow* self) { return self->locked; }
intptr_t TBAR_SetLock(ToolBarWindow* self, uint8_t flag) {
    // Any nonzero flag is stored as 1, so setting 4 reads back as 1.
    self->locked = flag != 0 ? 1 : 0;
    return 0;
}

// The empty handlers differ only in parameters, so each selector is bound to one shaped for its
// arguments.
intptr_t TBAR_Nothing(ToolBarWindow*) { return 0; }
intptr_t TBAR_NothingFlag(ToolBarWindow*, uint8_t) { return 0; }
intptr_t TBAR_NothingUpdate(ToolBarWindow*, ObjectHandle, Selector, intptr_t) { return 0; }
intptr_t TBAR_NothingClass(ClassRecord*) { return 0; }
intptr_t TBAR_NewClass(ToolBarWindow*, ClassRecord*, uint8_t) { return 0; }

const MethodBinding kNewOperations[] = {
    Bind<&TBAR_Nothing>(kSelToolBarReserved1),
    Bind<&TBAR_GetLock>(kSelGetLock),
    Bind<&TBAR_SetLock>(kSelSetLock),
    Bind<&TBAR_Nothing>(kSelToolBarDoCommand),
    Bind<&TBAR_NewClass>(kSelToolBarNewClass),
    Bind<&TBAR_Nothing>(kSelToolBarReserved3),
    Bind<&TBAR_Nothing>(kSelToolBarReserved4),
    Bind<&TBAR_Nothing>(kSelToolBarReserved5),
    Bind<&TBAR_Nothing>(kSelToolBarReserved6),
};

// An override here replaces the inherited behaviour unless its handler sends to the superclass, as
// init and free do.
const MethodBinding kOverrides[] = {
    Bind<&TBAR_Init>(kSelInit),
    Bind<&TBAR_Free>(kSelFree),
    Bind<&TBAR_NothingUpdate>(kSelUpdate),
    Bind<&TBAR_Nothing>(kSelMarkReferences),
    Bind<&TBAR_NothingFlag>(kSelSetVisibleEnabled),
    Bind<&TBAR_NothingFlag>(kSelSetVisible),
    Bind<&TBAR_NothingClass>(kSelInitClass),
    Bind<&TBAR_NothingClass>(kSelExitClass),
};

}  // namespace

const ClassRegistration kToolBarWindowRegistration = {
    &ToolBarWindowClass, kToolWindowClassDataSize, sizeof(ToolBarWindow), kNewOperations, kOverrides,
    &TBAR_NothingClass, nullptr,
};

int CountToolClasses() {
    if (ComponentBaseClass == nullptr) return 0;
    const int32_t count = CountClasses();
    int tools = 0;
    // Class ids run from 0; a removed class leaves its id empty.
    for (int32_t id = 0, seen = 0; seen < count && id <= INT16_MAX; ++id) {
        ClassRecord* cls = GetClassById(int16_t(id));
        if (cls == nullptr) continue;
        ++seen;
        if (!_GTN_ISSUPERCLASS(cls, ComponentBaseClass)) continue;
        // Zeroed before the call, so a class that leaves it untouched counts as having no tool.
        uint32_t tool = 0;
        uintptr_t module = 0;
        int16_t word = 0;
        SendClass<ClassToolInfoMethod>(cls, kSelGetToolInfo, &tool, &module, &word);
        if (tool != 0) ++tools;
    }
    return tools;
}

PortRect ToolPaletteFrame(int toolClasses, PortPoint origin) {
    // The width fits 16 bits up to 1361 tool classes, where 1365 * 24 is 32760.
    const int16_t width = int16_t((toolClasses + kFixedToolCells) * kToolCellSize);
    return PortRect{origin.v, origin.h, int16_t(origin.v + kToolCellSize), int16_t(origin.h + width)};
}

ObjectHandle NewToolBarWindow() {
    if (ToolBarWindowClass == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(SendClass<intptr_t()>(ToolBarWindowClass, kSelNew));
}
