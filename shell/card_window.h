// CardWindow (CWin): the window handler that shows the cards of one stack
// through a card view. It adds the shown stack, the window's editing tool
// and background editing, the composed caption, the window script messages
// ("openwindow", "closewindow", "movewindow", "sizewindow",
// "minimizewindow", "maximizewindow", "restorewindow", "activatewindow",
// "deactivatewindow") sent to the shown card, and the card-window
// properties of scripts.
#pragma once
#include <cstdint>

#include "shell/shell_errors.h"
#include "shell/window_handler.h"

extern ClassRecord* CardWindowClass;
extern const ClassRegistration kCardWindowRegistration;

struct CardWindow {
    WindowHandler window;
    uint8_t capture;
    uint8_t resizePending;
    uint8_t titlePending;
    uint8_t globalMenubarVisible;
    uint8_t editBackground;
    uint8_t opened;              // the window has opened (its first card shown)
    ObjectHandle stack;          // retained; the window is one of its dependents
    int16_t editTool;
    int16_t paletteHold;
    uint8_t activeInDialog;
};

inline CardWindow* AsCardWindow(ObjectHandle object) { return static_cast<CardWindow*>(object); }

inline constexpr Selector kSelGetEditBackground = SelectorOf("GetEditBkGnd");

// The document or palette card window activated last, and the active
// dialog card window; each retained, or null.
ObjectHandle CurrentCardWindow();
ObjectHandle CurrentDialogWindow();
// The dialog window when there is one, else the current card window; retained.
ObjectHandle ActiveCardWindow();
// The card window at position n among the windows of the scope that show
// the stack (retained), and whether any card window shows it.
ObjectHandle WindowOfStack(int16_t scope, ObjectHandle stack, int32_t n);
bool StackInWindow(ObjectHandle stack);
// The card the window shows (its view's model), retained, or null.
ObjectHandle CardOfWindow(ObjectHandle window);
// "longwindowtitles": captions show the stack's path.
void SetLongWindowTitles(bool on);
bool GetLongWindowTitles();
// Sends a window script message to the card the window shows; answers
// whether a handler took it.
bool SendWindowMessage(CardWindow* self, const char* message);
