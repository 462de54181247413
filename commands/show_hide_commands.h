// show and hide: parts, windows, palettes, card and background pictures,
// window decorations and whole classes of parts; show also flips through
// cards (all of them, a number, the marked ones, or until a mouse press).
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

// How "show cards" goes to a card (GoToCard's form); tests replace it.
// Null puts back card navigation's own.
using ShowCardStep = int32_t (*)(ObjectHandle card, uint16_t flags);
void SetShowCardStep(ShowCardStep step);

void InstallShowHideCommands();
