// Visual effects between cards: when a card window shows a new card while
// effects are queued, the new card is drawn into a picture and the queue
// runs over the window; a shrink's picture of the card as it was comes from
// the front card window.
#pragma once
#include "graphics/visual_effects.h"
#include "runtime/call.h"

// The card the view shows, drawn into a new picture of its rectangle.
PixelBufferObject* PictureOfCardView(ObjectHandle cardView);
// Runs the queued effects in the window, which now holds the card view;
// nothing while effects are not queued or the screen is locked.
void RunCardChangeEffects(ObjectHandle window, ObjectHandle cardView);
// Installs the runner in the card navigation and the manager's host; the
// compatibility proc answers whether bit 64 of hccompatibility is set.
void InstallVisualEffectRunner(bool (*hcVisualEffectMode)(), bool (*screenLocked)());
