// Card-window navigation: the one current card view, which stack,
// background and card are current and which card "this card" means, and
// every change of card: going to a card in the frontmost card window
// (making one when there is none), showing a card in a document, palette or
// dialog window, and opening a stack into a new or the current window.
#pragma once
#include <cstdint>
#include <string>

#include "platform/util/rect.h"

#include "runtime/korvin.h"

struct FindResult;

// CardOpenFlags.
inline constexpr uint16_t kOpenRecordHistory = 0x01;
inline constexpr uint16_t kOpenSendMessages = 0x02;
inline constexpr uint16_t kOpenCloseOld = 0x04;
inline constexpr uint16_t kOpenNewWindow = 0x08;
inline constexpr uint16_t kOpenHidden = 0x10;

// Results of GoToCardInWindow.
inline constexpr int32_t kGoUnknownType = 2;
inline constexpr int32_t kGoNoWindow = 4;

// How callers ask for a card in a window (18 bytes at the boundary).
#pragma pack(push, 1)
struct CardOpenRequest {
    ObjectHandle card;
    uint8_t newWindow;
    uint8_t reserved;
    uint16_t windowStyle;       // kind in the high 4 bits; low 0xFFF: the application's style
    uint16_t flags;             // CardOpenFlags
    int16_t locationV;          // top-left of the new window, (0, 0) for none
    int16_t locationH;
    const unsigned char* name;  // counted, or null
};
#pragma pack(pop)

ObjectHandle GetCurrentCardView();      // retained, or null
bool HasCurrentCardView();
ObjectHandle GetCurrentStack();         // retained, or null
ObjectHandle GetCurrentBackground();    // retained, or null
bool IsCurrentCard(ObjectHandle card);
void SetThisCardOfNavigation(ObjectHandle card);
ObjectHandle ThisCardOfNavigation();             // retained, or null
void SetQuitPending(bool pending);
bool IsChangingCard();
// Without a window; null closes the current card.
void SetCurrentCardView(ObjectHandle view, uint16_t flags);
int32_t GoToCard(ObjectHandle card, uint16_t flags);
int32_t GoToCardInWindow(ObjectHandle card, uint16_t flags, ObjectHandle window);
bool GoToCardById(uint32_t id, uint16_t flags);
// Codes 0 first, 1 last, 2 middle, 3 any, 4 previous, 5 next, 6 this.
bool GoToRelativeCard(int16_t code, bool withinBackground, uint16_t flags);
ObjectHandle OpenWindowRequest(const CardOpenRequest& request, bool wantView);
// Flags 1 new window, 2 read-only; format 0 lets the database recognise the file.
bool OpenStackFile(const unsigned char* path, uint16_t flags, uint32_t format);
// Dialog windows first, then document windows; retained, or null.
ObjectHandle FindFrontCardWindow();
// Called when a card view has been installed in a card window and its open
// messages sent (the visual effects between cards run there); null: none.
using CardShownHook = void (*)(ObjectHandle window, ObjectHandle cardView);
void SetCardShownHook(CardShownHook hook);
// Called each time a card view is installed in a card window, with its card
// and the navigation flags (the card history records the visit); null: none.
using CardVisitHook = void (*)(ObjectHandle card, uint16_t flags);
void SetCardVisitHook(CardVisitHook hook);
// A new card window for the card, not yet shown (retained), or null.
ObjectHandle CreateCardWindow(ObjectHandle card, uint16_t style, const int16_t* location, const unsigned char* name);
// The card's stack or error: why the last OpenStackFile failed (0 none,
// else the stack database's last error).
int32_t LastOpenStackError();
// The mouse in the frontmost card window's view coordinates ((0, 0) without one).
void GetMouseLocation(int16_t* v, int16_t* h);
// What the mouse functions read of the card windows: the mouse in the
// frontmost card window's view coordinates, the current card view's click
// point, the long name of the frontmost card window, and the mouse kept as
// the click point (a click the script took itself); false without a window.
bool CardWindowMouseLocation(PortPoint* point);
bool CardViewClickLocation(PortPoint* point);
bool FrontCardWindowName(std::string* name);
void RecordClickLocation();
// The application's message window (not retained), or null without the application.
ObjectHandle GetMessageBox();
// Marks the current card view and this card for the collector, each unless marked.
void MarkCardWindowReferences();
// Goes to the card of a find result and selects the found text in its
// field; the field, retained (GoToFoundText) or not (ShowFoundText), or
// null when the card or the field is not there.
ObjectHandle GoToFoundText(const FindResult& found);
ObjectHandle ShowFoundText(const FindResult& found);
// Gives up the navigation state (shutdown, tests).
void ResetNavigation();
