/*
 * Draws a card view into an offscreen picture and gives it to the visual effects manager.
 * Installing stores the two callbacks, then registers the manager's host and the card-shown hook;
 * when the hook runs it checks its conditions, takes the new card's picture and plays the queue
 * over the window. The host's snapshot of the front card uses the same picture routine.
 */
#include "parts/visual_effect_runner.h"

#include "graphics/clipping.h"
#include "graphics/drawing_port.h"
#include "runtime/retained.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/window_handler.h"
#include "shell/window_peer.h"

namespace {

bool (*g_hcMode)() = nullptr;
bool (*g_screenLocked)() = nullptr;

PixelBufferObject* SnapshotFrontCard() {
    Retained<> window(FindFrontCardWindow());
    if (!window) return nullptr;
    ObjectHandle view = static_cast<WindowHandler*>(window.get())->view;
    return view != nullptr ? PictureOfCardView(view) : nullptr;
}

bool HcMode() { return g_hcMode != nullptr && g_hcMode(); }

const VisualEffectHost kHost{&SnapshotFrontCard, &HcMode};

}  // namespace

PixelBufferObject* PictureOfCardView(ObjectHandle cardView) {
    if (cardView == nullptr) return nullptr;
    const PortRect r = AsView(cardView)->rectangle;
    if (r.bottom <= r.top || r.right <= r.left) return nullptr;
    Retained<PixelBufferObject> picture(NewPixelImage());
    if (!picture) return nullptr;
    SetRectangle(&picture.get()->buffer, &r, -1);
    SetForScreen(&picture.get()->buffer, true);
    // If the port can't be set, nothing has been pushed yet and there is nothing to undo. Past
    // this point the clip is popped before the port is reset, the reverse of the setup.
    if (!SetPort(&picture.get()->buffer)) return nullptr;
    PushClipRect(r);
    Send<CardViewDrawMethod>(cardView, kSelDraw, &r);
    PopClip();
    ResetPort();
    // The caller takes over the reference; earlier returns let Retained drop it.
    return picture.take();
}

void RunCardChangeEffects(ObjectHandle window, ObjectHandle cardView) {
    if (!HasVisualEffects() || window == nullptr || cardView == nullptr) return;
    if (g_screenLocked != nullptr && g_screenLocked()) return;
    auto* peer = static_cast<WindowPeer*>(static_cast<WindowHandler*>(window)->peer);
    if (peer == nullptr || peer->window == nullptr) return;
    Retained<PixelBufferObject> picture(PictureOfCardView(cardView));
    if (!picture) return;
    PlayEffectsInWindow(peer, picture.get(), AsView(cardView)->rectangle);
}

void InstallVisualEffectRunner(bool (*hcVisualEffectMode)(), bool (*screenLocked)()) {
    g_hcMode = hcVisualEffectMode;
    g_screenLocked = screenLocked;
    SetVisualEffectHost(&kHost);
    SetCardShownHook(&RunCardChangeEffects);
}
