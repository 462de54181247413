// The built-in functions that report the environment, the selection, the
// last find and the last click: target, screenrect, diskspace, tool,
// debuginfo, sound, selectedloc, stacks, windows, the found functions,
// version, platform, fileisopen, variables, libraries and stacksinuse,
// menus, gotobacklist, definedproperties, synonym, envvar, readinifile,
// readprofile, getfilename, exists, pointinrect, popupmenuselect, the
// selection functions, the click texts and selectedbutton.
//
// What other parts of the program keep (the find, the
// card history, the menus, the selection and the click, the buttons of a
// family, dialogs and popup menus) comes through EnvironmentHost; without an
// entry the state is "none" and the function gives the empty value, except
// for the find and the card history, which are then read from
// commands/card_history.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/rect.h"
#include "runtime/korvin.h"

// The texts the find command leaves (all empty before any find).
struct FoundState {
    std::string text, chunk, field, line;
};

struct EnvironmentHost {
    bool (*foundState)(FoundState* state);
    std::vector<std::string> (*menuNames)();
    // The long names of the cards of the card history, in its order (gone
    // cards left out).
    std::vector<std::string> (*historyCardNames)();
    // The open-file dialog: false when cancelled.
    bool (*chooseFile)(const std::string& prompt, const std::string& filters, std::string* path);
    // A popup menu of the items (one per line) at the point: the index of
    // the chosen item, -1 for none.
    int32_t (*popUpTextMenu)(const std::string& items, PortPoint point, const PortRect* within, int32_t hilite);
    // The view selected in the card view that took the last click, and the
    // card part that view recorded as clicked; retained, or null.
    ObjectHandle (*clickCardSelection)();
    ObjectHandle (*clickObject)();
    // The first hilited button of a family among this card's (or its
    // background's) buttons: its long name; *familyExists tells whether any
    // button has the family. False when there is no current card.
    bool (*selectedButton)(bool background, uint8_t family, bool* familyExists, std::string* longName);
};
void SetEnvironmentHost(const EnvironmentHost* host);

void InstallEnvironmentFunctions();
