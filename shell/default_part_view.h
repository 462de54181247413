// DefaultPartView (VDef): the view of a placeholder part (objects/
// default_part.h): its rectangle as a light gray area, nothing else.
#pragma once
#include "shell/component_view.h"

extern ClassRecord* DefaultPartViewClass;
extern const ClassRegistration kDefaultPartViewRegistration;

using DefaultPartView = ComponentView;
