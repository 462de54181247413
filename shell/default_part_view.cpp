// DefaultPartView (VDef): fills its rectangle with the light gray pattern.
#include "shell/default_part_view.h"

#include "objects/class_registration.h"
#include "graphics/drawing_port.h"

ClassRecord* DefaultPartViewClass = nullptr;

namespace {

intptr_t VDef_Draw(DefaultPartView* self) {
    FillViewRect(ViewRectangle(self), LightGrayPattern);
    return 0;
}

const MethodBinding kOverrides[] = {
    Bind<&VDef_Draw>(kSelDraw),
};

}  // namespace

// Adds no operations and no class variables, hence the empty list and ComponentView's class data
// size. Everything but drawing, including hit testing and visibility, comes from ComponentView.
const ClassRegistration kDefaultPartViewRegistration = {
    &DefaultPartViewClass, kComponentViewClassDataSize, sizeof(DefaultPartView), {}, kOverrides, nullptr, nullptr,
};
