// Menu activity into "domenu" and the command handlers, and the program's
// built-in menu bar.
#include "shell/menu_routing.h"

#include <map>
#include <span>
#include <vector>

#include "platform/ui/ui.h"
#include "script/message_path.h"
#include "script/object_path.h"
#include "shell/app_globals.h"
#include "shell/command_handler.h"
#include "shell/main_loop.h"

namespace {

constexpr Selector Cmd(const char* name) { return SelectorOf(name); }
constexpr uint16_t kCtrl = 1, kShift = 2;
// The four commands whose selectors are given as they are.
constexpr Selector kCmdChooseFont = 0x57f389d8;
constexpr Selector kCmdChooseLineSize = 0x733906e2;
constexpr Selector kCmdBrushShape = 0x5ee837f4;
constexpr Selector kCmdPolygonShape = 0x43d51694;
constexpr uint32_t kCard = 0x64726143, kBkgd = 0x64676b42, kStak = 0x4b415453;   // "Card", "Bkgd", "STAK"

const BuiltinMenuItem kFileMenu[] = {
    {1002, "&Open...", Cmd("CmdOpenStack"), 0, 0, 'O', 0, kCtrl},
    {1003, "&Close", Cmd("CmdClose"), 0, 0, 'W', 0, kCtrl},
    {1004, "&Save", Cmd("CmdSave"), 0, 0, 'S', 0, kCtrl},
    {1005, "Save &As...", Cmd("CmdSaveStackAs"), 0, 0, 0, 0, 0},
    {1006, "Sa&ve a Copy...", Cmd("CmdSaveStackCopy"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1008, "Co&mpact Stack", Cmd("CmdCompactStack"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1010, "&Import...", Cmd("CmdImport"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1011, "Printer Set&up...", Cmd("CmdPageSetup"), 0, 0, 0, 0, 0},
    {1012, "&Print Card", Cmd("CmdPrintCard"), 0, 0, 0, 0, 0},
    {1014, "Prin&t", Cmd("CmdPrint"), 0, 0, 'P', 0, kCtrl},
    {1015, "Print Se&lection", Cmd("CmdPrintSelection"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {kQuitItemId, "&Quit", Cmd("CmdQuit"), 0, 0, 'Q', 0, kCtrl},
};
const BuiltinMenuItem kEditMenu[] = {
    {1101, "&Undo", Cmd("CmdUndo"), 0, 0, 'Z', 1, kCtrl},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1102, "Cu&t", Cmd("CmdCut"), 0, 0, 'X', 1, kCtrl},
    {1103, "&Copy", Cmd("CmdCopy"), 0, 0, 'C', 1, kCtrl},
    {1104, "&Paste", Cmd("CmdPaste"), 0, 0, 'V', 1, kCtrl},
    {1105, "C&lear", Cmd("CmdClear"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1106, "&Select All", Cmd("CmdSelectAll"), 0, 0, 'A', 1, kCtrl},
    {1113, "Cut Card", Cmd("CmdCutCard"), 0, 0, 0, 0, 0},
    {1107, "Copy Card", Cmd("CmdCopyCard"), 0, 0, 0, 0, 0},
    {1108, "Paste Card", Cmd("CmdPasteCard"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1309, "&Find...", Cmd("CmdFind"), 0, 0, 'F', 0, kCtrl},
    {1311, "Find &Same", Cmd("CmdFindSame"), 0, 0, 'G', 0, kCtrl},
    {1312, "Find Sele&ction", Cmd("CmdFindSelection"), 0, 0, 'K', 0, kCtrl},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1313, "&Replace...", Cmd("CmdReplace"), 0, 0, 'R', 0, kCtrl},
    {1314, "Re&place Same", Cmd("CmdReplaceSame"), 0, 0, 0x72, 0, kShift},
};
const BuiltinMenuItem kNavigationMenu[] = {
    {1301, "&Back", Cmd("CmdGoBack"), 0, 0, '5', 0, kCtrl},
    {1302, "&Home", Cmd("CmdGoHome"), 0, 0, 'H', 0, kCtrl},
    {1304, "Re&cent", Cmd("CmdGoRecent"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1305, "&First", Cmd("CmdNavigate"), 0, 0, '1', 0, kCtrl},
    {1306, "&Previous", Cmd("CmdNavigate"), 4, 0, '2', 0, kCtrl},
    {1307, "&Next", Cmd("CmdNavigate"), 5, 0, '3', 0, kCtrl},
    {1308, "&Last", Cmd("CmdNavigate"), 1, 0, '4', 0, kCtrl},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1111, "&Background", Cmd("CmdToggleEditBackground"), 1, 1, 'B', 0, kCtrl},
    {1112, "Browse", Cmd("CmdToggleEditTool"), 0, 1, 0x73, 0, 0},
};
const BuiltinMenuItem kNewMenu[] = {
    {1411, "&Card", Cmd("CmdNewCard"), kCard, 0, 'N', 0, kCtrl},
    {1412, "&Background", Cmd("CmdNewBkgnd"), kBkgd, 0, 0, 0, 0},
    {1413, "&Stack", Cmd("CmdNewStack"), 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
};
const BuiltinMenuItem kDeleteMenu[] = {
    {1421, "&Card", Cmd("CmdDeleteCard"), kCard, 0, 0, 0, 0},
    {1422, "&Background", Cmd("CmdDeleteBackground"), kBkgd, 0, 0, 0, 0},
    {1423, "&Stack", Cmd("CmdDeleteStack"), kStak, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
};
const BuiltinMenuItem kObjectMenu[] = {
    {1410, "&New", 0, 1410, 0, 0, 0, 0},
    {1420, "&Delete", 0, 1420, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1402, "Bring &Closer", Cmd("CmdObjectCloser"), 0, 0, 0x6B, 0, kCtrl},
    {1403, "Bring to &Front", Cmd("CmdObjectFront"), 0, 0, 0, 0, 0},
    {1404, "Send F&arther", Cmd("CmdObjectFarther"), 0, 0, 0x6D, 0, kCtrl},
    {1405, "Send to Bac&k", Cmd("CmdObjectBack"), 0, 0, 0, 0, 0},
};
const BuiltinMenuItem kJustificationMenu[] = {
    {1521, "&Right Justified", Cmd("CmdSetTextJust"), 0, 1, 0, 0, 0},
    {1523, "&Left Justified", Cmd("CmdSetTextJust"), 1, 1, 0, 0, 0},
    {1522, "&Centered", Cmd("CmdSetTextJust"), 2, 1, 0, 0, 0},
    {1524, "&Aligned", Cmd("CmdSetTextJust"), 3, 1, 0, 0, 0},
};
const BuiltinMenuItem kTextMenu[] = {
    {1501, "&Font...", kCmdChooseFont, 0, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1503, "&Plain", Cmd("CmdSetTextStyle"), 0, 1, 0, 0, 0},
    {1504, "&Bold", Cmd("CmdSetTextStyle"), 1, 1, 0, 0, 0},
    {1505, "&Italic", Cmd("CmdSetTextStyle"), 2, 1, 0, 0, 0},
    {1506, "&Underline", Cmd("CmdSetTextStyle"), 3, 1, 0, 0, 0},
    {1508, "&Group", Cmd("CmdSetTextStyle"), 8, 1, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1520, "&Justification", 0, 1520, 0, 0, 0, 0},
    {1507, "Co&lor...", Cmd("CmdSetTextColor"), 0, 0, 0, 0, 0},
};
const BuiltinMenuItem kSettingsMenu[] = {
    {1621, "&Line Size...", kCmdChooseLineSize, 0, 0, 0, 0, 0},
    {1622, "&Brush Shape...", kCmdBrushShape, 0, 0, 0, 0, 0},
    {1623, "&Polygon Shape...", kCmdPolygonShape, 0, 0, 0, 0, 0},
};
const BuiltinMenuItem kFillEffectsMenu[] = {
    {1670, "No Effect", Cmd("CmdFillEffects"), 0, 1, 0, 0, 0},
    {1671, "Top to Bottom", Cmd("CmdFillEffects"), 1, 1, 0, 0, 0},
    {1672, "Bottom to Top", Cmd("CmdFillEffects"), 2, 1, 0, 0, 0},
    {1673, "Left to Right", Cmd("CmdFillEffects"), 3, 1, 0, 0, 0},
    {1674, "Right to Left", Cmd("CmdFillEffects"), 4, 1, 0, 0, 0},
    {1675, "Sunburst Out", Cmd("CmdFillEffects"), 5, 1, 0, 0, 0},
    {1676, "Sunburst In", Cmd("CmdFillEffects"), 6, 1, 0, 0, 0},
};
const BuiltinMenuItem kRotateMenu[] = {
    {1631, "90\xB0 &Left", Cmd("CmdDoEffect"), 6, 0, 0, 0, 0},
    {1632, "90\xB0 &Right", Cmd("CmdDoEffect"), 7, 0, 0, 0, 0},
    {1633, "1&80\xB0", Cmd("CmdDoEffect"), 4, 0, 0, 0, 0},
};
const BuiltinMenuItem kFlipMenu[] = {
    {1642, "&Horizontal", Cmd("CmdDoEffect"), 2, 0, 0, 0, 0},
    {1643, "&Vertical", Cmd("CmdDoEffect"), 3, 0, 0, 0, 0},
};
const BuiltinMenuItem kToolMenu[] = {
    {1650, "&None", Cmd("CmdChoosePaintTool"), 0, 1, 0, 0, 0},
    {1651, "&Select", Cmd("CmdChoosePaintTool"), 1, 1, 0, 0, 0},
    {1652, "&Lasso", Cmd("CmdChoosePaintTool"), 2, 1, 0, 0, 0},
    {1653, "&Pencil", Cmd("CmdChoosePaintTool"), 3, 1, 0, 0, 0},
    {1654, "&Brush", Cmd("CmdChoosePaintTool"), 4, 1, 0, 0, 0},
    {1655, "&Eraser", Cmd("CmdChoosePaintTool"), 5, 1, 0, 0, 0},
    {1656, "L&ine", Cmd("CmdChoosePaintTool"), 6, 1, 0, 0, 0},
    {1657, "Spra&y", Cmd("CmdChoosePaintTool"), 7, 1, 0, 0, 0},
    {1658, "B&ucket", Cmd("CmdChoosePaintTool"), 8, 1, 0, 0, 0},
    {1659, "&Text", Cmd("CmdChoosePaintTool"), 9, 1, 0, 0, 0},
    {1660, "&Rectangle", Cmd("CmdChoosePaintTool"), 10, 1, 0, 0, 0},
    {1661, "Rou&ndRectangle", Cmd("CmdChoosePaintTool"), 11, 1, 0, 0, 0},
    {1662, "&Oval", Cmd("CmdChoosePaintTool"), 12, 1, 0, 0, 0},
    {1663, "&Curve", Cmd("CmdChoosePaintTool"), 13, 1, 0, 0, 0},
    {1664, "Regul&arPolygon", Cmd("CmdChoosePaintTool"), 14, 1, 0, 0, 0},
    {1665, "Poly&gon", Cmd("CmdChoosePaintTool"), 15, 1, 0, 0, 0},
};
const BuiltinMenuItem kGraphicMenu[] = {
    {1620, "Se&ttings", 0, 1620, 0, 0, 0, 0},
    {1670, "Fill &Effects", 0, 1670, 0, 0, 0, 0},
    {1630, "&Rotate", 0, 1630, 0, 0, 0, 0},
    {1640, "Fli&p", 0, 1640, 0, 0, 0, 0},
    {1601, "&Fill", Cmd("CmdDoEffect"), 0, 0, 0, 0, 0},
    {1602, "&Invert", Cmd("CmdDoEffect"), 1, 0, 0, 0, 0},
    {1603, "&Contour", Cmd("CmdDoEffect"), 5, 0, 0, 0, 0},
    {1604, "Colori&ze", Cmd("CmdDoEffect"), 9, 0, 0, 0, 0},
    {1605, "&Opaque", Cmd("CmdDoEffect"), 11, 0, 0, 0, 0},
    {1606, "Tran&sparent", Cmd("CmdDoEffect"), 12, 0, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1607, "&Draw Centered", Cmd("CmdDrawCentered"), 1, 1, 0, 0, 0},
    {1608, "D&raw Filled", Cmd("CmdDrawFilled"), 1, 1, 0, 0, 0},
    {1609, "Draw With &Grid", Cmd("CmdGrid"), 1, 1, 0, 0, 0},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1650, "Too&l", 0, 1650, 0, 0, 0, 0},
};
const BuiltinMenuItem kScalingMenu[] = {
    {1611, "&100%", Cmd("CmdScale"), 1, 1, '0', 0, kCtrl},
    {1612, "&200%", Cmd("CmdScale"), 2, 1, 0, 0, 0},
    {1613, "&400%", Cmd("CmdScale"), 4, 1, 0, 0, 0},
    {1614, "&800%", Cmd("CmdScale"), 8, 1, '8', 0, kCtrl},
    {1615, "&1600%", Cmd("CmdScale"), 16, 1, 0, 0, 0},
};
const BuiltinMenuItem kWindowMenu[] = {
    {1208, "&Message Box", Cmd("CmdShowMessageBox"), 1, 1, 'M', 0, kCtrl},
    {1210, "Color/&Pattern Box", Cmd("CmdShowColorPatternBox"), 1, 1, 0, 0, 0},
    {1205, "Menubar", Cmd("CmdShowMenubar"), 0, 0, ' ', 0, kCtrl},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1610, "&Scaling", 0, 1610, 0, 0, 0, 0},
    {1206, "&Large View", Cmd("CmdLargeView"), 1, 1, 'L', 0, kCtrl},
    {1211, "Copy &StackWindow", Cmd("CmdNavigate"), 6, 0, 'W', 0, kCtrl | kShift},
    {0, "", 0, 0, 0, 0, 0, 0},
    {1201, "&Tile", Cmd("CmdMDITile"), 0, 0, 0, 0, 0},
    {1202, "&Cascade", Cmd("CmdMDICascade"), 0, 0, 0, 0, 0},
    {1203, "Arrange &Icons", Cmd("CmdMDIIconArrange"), 0, 0, 0, 0, 0},
    {1204, "Close &All", Cmd("CmdMDICloseAll"), 0, 0, 0, 0, 0},
};
const BuiltinMenuItem kHelpMenu[] = {
    {1708, "&About Lumbra...", Cmd("CmdAbout"), 0, 0, 0, 0, 0},
};
const BuiltinMenuItem kBar[] = {
    {1000, "&File", 0, 1000, 0, 0, 0, 0},      {1100, "&Edit", 0, 1100, 0, 0, 0, 0},
    {1300, "&Navigation", 0, 1300, 0, 0, 0, 0}, {1400, "&Object", 0, 1400, 0, 0, 0, 0},
    {1500, "&Text", 0, 1500, 0, 0, 0, 0},      {1600, "&Graphic", 0, 1600, 0, 0, 0, 0},
    {1200, "&Window", 0, 1200, 0, 0, 0, 0},    {1700, "&Help", 0, 1700, 0, 0, 0, 0},
};

struct BuiltinMenu {
    uint32_t id;
    std::span<const BuiltinMenuItem> items;
};
const BuiltinMenu kMenus[] = {
    {1005, kBar},           {1000, kFileMenu},     {1100, kEditMenu},       {1300, kNavigationMenu},
    {1400, kObjectMenu},    {1410, kNewMenu},      {1420, kDeleteMenu},     {1500, kTextMenu},
    {1520, kJustificationMenu}, {1600, kGraphicMenu}, {1620, kSettingsMenu}, {1670, kFillEffectsMenu},
    {1630, kRotateMenu},    {1640, kFlipMenu},     {1650, kToolMenu},       {1200, kWindowMenu},
    {1610, kScalingMenu},   {1700, kHelpMenu},
};

std::span<const BuiltinMenuItem> MenuItems(uint32_t id) {
    for (const BuiltinMenu& menu : kMenus)
        if (menu.id == id) return menu.items;
    return {};
}

// The name of an item as scripts see it: the text without its mnemonic mark.
std::string ItemName(const char* text) {
    std::string name;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '&' && p[1] != '&') continue;
        if (*p == '&') ++p;
        name.push_back(*p);
    }
    return name;
}

// An item of the bar as built: where it sits.
struct PlacedItem {
    const BuiltinMenuItem* item;
    win::HMENU popup;                 // the popup holding it
    std::string topTitle;             // the title of its top menu
    std::vector<std::string> submenus;   // titles of the submenus between
};

struct BuiltBar {
    win::HMENU bar = nullptr;
    win::HWND frame = nullptr;
    std::map<unsigned, PlacedItem> items;   // by command id
    std::map<win::HMENU, uint32_t> popups;  // popup handle to its menu id
    win::HACCEL accelerators = nullptr;
    std::vector<win::ACCEL> acceleratorEntries;
    std::vector<uint8_t> acceleratorModal;
    bool visible = true;
} g_bar;

win::HMENU g_activeView = nullptr;
DoMenuSender g_sender = nullptr;
const MenuRoutingHooks* g_hooks = nullptr;

bool DefaultDoMenuSender(const std::string& text) { return SendToCardWindowObject(text, kSendSystem); }

std::string AcceleratorText(const BuiltinMenuItem& item) {
    std::string text;
    if (item.keyModifiers & kCtrl) text += "Ctrl+";
    if (item.keyModifiers & kShift) text += "Shift+";
    if (item.keyModifiers & 4) text += "Alt+";
    if (item.key >= 0x70 && item.key <= 0x7E) return text + "F" + std::to_string(item.key - 0x70 + 1);
    if (item.key == 0x6B) return text + "+";
    if (item.key == 0x6D) return text + "-";
    if (item.key == ' ') return text + "Space";
    return text + char(item.key);
}

bool BuildPopup(win::HMENU popup, uint32_t id, const std::string& topTitle, std::vector<std::string> path, int depth) {
    std::span<const BuiltinMenuItem> items = MenuItems(id);
    if (items.empty() || depth > 4) return false;
    g_bar.popups[popup] = id;
    for (const BuiltinMenuItem& item : items) {
        if (item.id == 0) {
            win::AppendMenu(popup, win::MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (item.command == 0) {
            win::HMENU sub = win::CreatePopupMenu();
            std::vector<std::string> inner = path;
            inner.push_back(ItemName(item.text));
            if (!BuildPopup(sub, item.argument, topTitle, inner, depth + 1)) {
                win::DestroyMenu(sub);
                return false;
            }
            win::AppendMenu(popup, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(sub), item.text);
            continue;
        }
        std::string label = item.text;
        if (item.key != 0) {
            label += "\t" + AcceleratorText(item);
            win::BYTE flags = win::FVIRTKEY;
            if (item.keyModifiers & kCtrl) flags |= win::FCONTROL;
            if (item.keyModifiers & kShift) flags |= win::FSHIFT;
            if (item.keyModifiers & 4) flags |= win::FALT;
            g_bar.acceleratorEntries.push_back({flags, item.key, item.id});
            g_bar.acceleratorModal.push_back(item.modal);
        }
        win::AppendMenu(popup, win::MF_STRING, item.id, label.c_str());
        // A command id can stand in two menus (a submenu's id is its first
        // item's); the first place is the item's.
        g_bar.items.emplace(item.id, PlacedItem{&item, popup, topTitle, path});
    }
    return true;
}

bool BuildBar(int id) {
    std::span<const BuiltinMenuItem> items = MenuItems(uint32_t(id));
    if (items.empty()) return false;
    win::HMENU bar = win::CreateMenu();
    g_bar.bar = bar;
    for (const BuiltinMenuItem& item : items) {
        win::HMENU popup = win::CreatePopupMenu();
        if (!BuildPopup(popup, item.argument, ItemName(item.text), {}, 0)) {
            win::DestroyMenu(popup);
            win::DestroyMenu(bar);
            g_bar = BuiltBar{};
            return false;
        }
        win::AppendMenu(bar, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(popup), item.text);
    }
    return true;
}

bool AcceleratorTranslate(win::HWND window, win::MSG* message) {
    if (g_bar.accelerators == nullptr || AppGlobals.frame == nullptr) return false;
    if (message->message != win::WM_KEYDOWN && message->message != win::WM_SYSKEYDOWN) return false;
    // Nothing runs while the frame is minimised or disabled, or while any
    // window holds the mouse.
    if (win::IsIconic(AppGlobals.frame) || !win::IsWindowEnabled(AppGlobals.frame) || win::GetCapture() != nullptr)
        return false;
    (void)window;
    return win::TranslateAccelerator(AppGlobals.frame, g_bar.accelerators, message) != 0;
}

struct QueryRecord {
    int32_t first;
    int32_t second;
    int32_t state;   // preset to -1; a command may report its setting here
};

// The handler that takes the item's command now (retained), or null.
ObjectHandle CommandTaker(const BuiltinMenuItem& item, QueryRecord* record) {
    if (CommandHandlerClass == nullptr || item.command == 0) return nullptr;
    return reinterpret_cast<ObjectHandle>(SendClass<FindCommandHandlerMethod>(
        CommandHandlerClass, kSelCanCommand, item.command, item.argument, static_cast<void*>(record)));
}

}  // namespace

void SetActiveMenuView(win::HMENU view) { g_activeView = view; }
win::HMENU ActiveMenuView() { return g_activeView; }

void PrepareMenubar(win::HMENU menu) {
    if (g_hooks != nullptr && g_hooks->initMenu(menu)) return;
    SetActiveMenuView(g_bar.bar);
}

void PreparePopupMenu(win::HMENU popup, int) {
    if (popup == nullptr) return;
    if (g_hooks != nullptr && g_hooks->initPopup(popup)) return;
    auto found = g_bar.popups.find(popup);
    if (found == g_bar.popups.end()) return;
    for (const BuiltinMenuItem& item : MenuItems(found->second)) {
        if (item.id == 0 || item.command == 0) continue;
        QueryRecord record{0, 0, -1};
        ObjectHandle taker = CommandTaker(item, &record);
        win::EnableMenuItem(popup, item.id, win::MF_BYCOMMAND | (taker != nullptr ? win::MF_ENABLED : win::MF_GRAYED));
        bool checked = false;
        if (taker != nullptr && item.checkMode == 1) checked = record.state == int32_t(item.argument);
        if (taker != nullptr && item.checkMode == 2) checked = record.state != int32_t(item.argument);
        if (item.checkMode != 0)
            win::CheckMenuItem(popup, item.id, win::MF_BYCOMMAND | (checked ? win::MF_CHECKED : win::MF_UNCHECKED));
        Release(taker);
    }
    SetActiveMenuView(popup);
}

std::string BuildDoMenuParams(unsigned command) {
    auto found = g_bar.items.find(command);
    if (found == g_bar.items.end()) return std::string();
    const PlacedItem& placed = found->second;
    std::string prefix;
    for (const std::string& title : placed.submenus) prefix += (prefix.empty() ? "" : " ") + title;
    const std::string name = ItemName(placed.item->text);
    const std::string item = prefix.empty() ? name : prefix + " " + name;
    return "\"" + item + "\",\"" + placed.topTitle + "\"\r";
}

bool SendDoMenu(unsigned command) {
    auto found = g_bar.items.find(command);
    if (found == g_bar.items.end()) return false;
    std::string params = BuildDoMenuParams(command);
    params.pop_back();   // the message text ends without the return
    const bool handled = (g_sender != nullptr ? g_sender : &DefaultDoMenuSender)("domenu " + params);
    bool done = handled;
    if (!handled) {
        // No script took it: the item's command through the handlers.
        QueryRecord record{0, 0, -1};
        ObjectHandle taker = CommandTaker(*found->second.item, &record);
        if (taker != nullptr) {
            done = Send<CommandMethod>(taker, found->second.item->command, kCommandPerform, found->second.item->argument,
                                       static_cast<void*>(&record)) != 0;
            Release(taker);
        }
    }
    SetActiveMenuView(nullptr);
    return done;
}

bool DoMenuCommand(win::HWND, unsigned command) {
    if (g_hooks != nullptr) return g_hooks->command(command);
    if (g_activeView == nullptr) SetActiveMenuView(g_bar.bar);
    if (g_bar.items.find(command) == g_bar.items.end()) {
        SetActiveMenuView(nullptr);
        return false;
    }
    return SendDoMenu(command);
}

bool QuitCommand(win::HWND window, win::WPARAM systemCommand) {
    if ((systemCommand & 0xFFF0) != win::SC_CLOSE) return false;
    if (g_hooks != nullptr && g_hooks->quit()) return true;
    if (g_bar.bar != nullptr && g_bar.items.count(kQuitItemId) != 0) {
        SetActiveMenuView(g_bar.bar);
        DoMenuCommand(window, kQuitItemId);
        return true;
    }
    const bool handled = (g_sender != nullptr ? g_sender : &DefaultDoMenuSender)("domenu \"quit\"");
    if (handled) return false;
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, SelectorOf("CmdQuit"))) {
        Send<CommandMethod>(TheApplication, SelectorOf("CmdQuit"), kCommandPerform, 0u, static_cast<void*>(nullptr));
        return true;
    }
    return false;
}

bool PerformMenuItem(unsigned command) {
    auto found = g_bar.items.find(command);
    if (found == g_bar.items.end()) return false;
    const win::UINT state = win::GetMenuState(found->second.popup, command, win::MF_BYCOMMAND);
    if (state != win::UINT(-1) && (state & (win::MF_GRAYED | win::MF_DISABLED)) != 0) return false;
    SetActiveMenuView(found->second.popup);
    return SendDoMenu(command);
}

int InstallStartupMenubar(win::HWND frame, int menubarId) {
    DetachMenubarFromFrame();
    const int wanted = menubarId;
    if (wanted == 0 || !BuildBar(wanted))
        if (!BuildBar(kStartupMenubarId)) return -1;
    g_bar.frame = frame;
    g_bar.visible = true;
    if (!g_bar.acceleratorEntries.empty())
        g_bar.accelerators =
            win::CreateAcceleratorTable(g_bar.acceleratorEntries.data(), int(g_bar.acceleratorEntries.size()));
    SetAcceleratorTranslator(&AcceleratorTranslate);
    if (frame != nullptr) win::SetMenu(frame, g_bar.bar);
    SetActiveMenuView(g_bar.bar);
    return 0;
}

win::HMENU StartupMenubar() { return g_bar.bar; }

void DetachMenubarFromFrame() {
    if (g_bar.bar == nullptr) return;
    SetAcceleratorTranslator(nullptr);
    if (g_bar.accelerators != nullptr) win::DestroyAcceleratorTable(g_bar.accelerators);
    if (g_bar.frame != nullptr && win::IsWindow(g_bar.frame) && win::GetMenu(g_bar.frame) == g_bar.bar)
        win::SetMenu(g_bar.frame, nullptr);
    win::DestroyMenu(g_bar.bar);
    g_bar = BuiltBar{};
    SetActiveMenuView(nullptr);
}

bool MenubarVisible() {
    if (g_hooks != nullptr) return g_hooks->menubarVisible();
    return g_bar.bar != nullptr && g_bar.visible;
}

void SetMenubarVisible(bool visible) {
    if (g_bar.bar == nullptr || g_bar.frame == nullptr || visible == g_bar.visible) return;
    g_bar.visible = visible;
    win::SetMenu(g_bar.frame, visible ? g_bar.bar : nullptr);
}

void SetDoMenuSender(DoMenuSender sender) { g_sender = sender; }

void SetMenuRoutingHooks(const MenuRoutingHooks* hooks) { g_hooks = hooks; }
