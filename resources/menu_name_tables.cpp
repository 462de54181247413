// The menu-name tables: the English names of the built-in items (a name
// and the name at the same place of another language's table name the same
// item), HyperCard 2 item names with the command ids that do their job, and
// the HyperCard names that stand for a built-in item's name.
#include "resources/menu_resource_ids.h"

// Lists for matching menu items by name, read from the start up to a null name, because the header
// declares the arrays without a size. In the English list the position is the item's identity:
// inserting or removing a name shifts those after it and breaks the match with other languages'
// tables unless they change alike. The HyperCard lists are pairs, so their order carries no such
// meaning.
const char* const kEnglishMenuNames[] = {
    "New...", "Open...", "Close", "Save", "Save As...", "Revert", "Printer Setup...", "Print card", "Print...",
    "Exit", "Undo", "Cut", "Copy", "Paste", "Clear", "Select All", "Copy Card", "Paste Card", "Grid", "Ruler",
    "Background", "Browse", "Back", "Home", "Help", "Recent", "First", "Previous", "Next", "Last", "Find...",
    "New Card", "New Background", "New Stack", "New @", "Delete Card", "Delete Background", "Delete Stack",
    "Delete @", "Info of Card", "Info of Background", "Info of Stack", "Info of @", "Script of Card",
    "Script of Background", "Script of Stack", "Script of @", "Bring Closer", "Bring to Front", "Send Farther",
    "Send to Back", "Character...", "Plain", "Bold", "Italic", "Underline", "Right Justified", "Centered",
    "Left Justified", "Aligned", "Color...", "100%", "200%", "400%", "800%", "1600%", "Line Size...",
    "Brush Shape...", "Polygon Shape...", "90 Left", "90 Right", "180", "Horizontal", "Vertical", "Fill",
    "Invert", "Contour", "Colorize", "Opaque", "Transparent", "Draw Centered", "Draw Filled", "Tile", "Cascade",
    "Arrange Icons", "Close All", "Copy StackWindow", "Large View", "Toolbox", "Message Box", "Object Box",
    "Color/Pattern Box", "Index", "Keyboard", "Menu Commands", "Procedures", "TSX", "Using Help", "About Tarn",
    nullptr,
};

// The end has to be recognised by the null name, since id 0 also marks real entries without a
// counterpart. "Help", "Revert" and "Grid" stand here with 0 and in the English list too, so the
// order of searching decides the outcome. "FatBits" leads to 1612, the 200% item.
const HyperCardIdEntry kHyperCardMenuIds[] = {
    {"New Stack...", 1001},   {"Open Stack...", 1002},  {"Close Stack...", 1003}, {"Text Style...", 1501},
    {"About HyperCard", 1708}, {"Page Setup...", 1011}, {"Print Field...", 0},    {"Print Stack...", 0},
    {"Audio", 0},              {"Audio Help", 0},        {"Help", 0},              {"Scroll", 0},
    {"Next Window", 0},        {"Select", 0},            {"Pickup", 0},            {"Darken", 0},
    {"Lighten", 0},            {"Trace Edges", 0},       {"Rotate Left", 1631},    {"Rotate Right", 1632},
    {"Flip Vertical", 1643},   {"Flip Horizontal", 1642}, {"Keep", 0},             {"Revert", 0},
    {"Grid", 0},               {"FatBits", 1612},        {"Power Keys", 1644},     {"Line Size...", 1621},
    {"Brush Shape...", 1622},  {"Edit Pattern...", 0},   {"Polygon Sides...", 1623}, {"Rotate", 0},
    {"Stant", 0},              {"Distort", 0},           {"Perspective", 0},       {nullptr, 0},
};

// Gives a name, not an id, so the result still needs a lookup: "Card Info..." becomes "Info of
// Card", which the English list contains.
const HyperCardRenameEntry kHyperCardMenuRenames[] = {
    {"Button Info...", "Info of Button"}, {"Field Info...", "Info of Field"}, {"Card Info...", "Info of Card"},
    {"Bkgnd Info...", "Info of Bkgnd"},   {"Stack Info...", "Info of Stack"}, {nullptr, nullptr},
};
