// The program's built-in menus, in the menu layer's text form, one statement
// a line ('#' starts a comment):
//
//     MENU id                              a menu template and its command table
//     ITEM "text" id command argument check accelerator [modal]
//     POPUP "text" id submenu-id           an item that opens the submenu
//     SEPARATOR
//
// A command is a method name (its selector is the name's hash) or a selector
// written in hexadecimal; an argument is a number or a class id in single
// quotes; an accelerator is written as its label shows it, "-" for none;
// "modal" lets the accelerator work while a modal dialog is open. The ui
// layer turns each MENU into the two resources of one id: the template
// (RT_MENU) and the command table (kind 1001).
#include "resources/menu_resource_ids.h"

namespace {

const char kMenuTemplates[] = R"(
MENU 1005
POPUP "&File" 1000 1000
POPUP "&Edit" 1100 1100
POPUP "&Navigation" 1300 1300
POPUP "&Object" 1400 1400
POPUP "&Text" 1500 1500
POPUP "&Graphic" 1600 1600
POPUP "&Window" 1200 1200
POPUP "&Help" 1700 1700

MENU 1000
ITEM "&Open..." 1002 CmdOpenStack 0 0 Ctrl+O
ITEM "&Close" 1003 CmdClose 0 0 Ctrl+W
ITEM "&Save" 1004 CmdSave 0 0 Ctrl+S
ITEM "Save &As..." 1005 CmdSaveStackAs 0 0 -
ITEM "Sa&ve a Copy..." 1006 CmdSaveStackCopy 0 0 -
SEPARATOR
ITEM "Co&mpact Stack" 1008 CmdCompactStack 0 0 -
SEPARATOR
ITEM "&Import..." 1010 CmdImport 0 0 -
SEPARATOR
ITEM "Printer Set&up..." 1011 CmdPageSetup 0 0 -
ITEM "&Print Card" 1012 CmdPrintCard 0 0 -
ITEM "Prin&t" 1014 CmdPrint 0 0 Ctrl+P
ITEM "Print Se&lection" 1015 CmdPrintSelection 0 0 -
SEPARATOR
ITEM "&Quit" 1016 CmdQuit 0 0 Ctrl+Q

MENU 1100
ITEM "&Undo" 1101 CmdUndo 0 0 Ctrl+Z modal
SEPARATOR
ITEM "Cu&t" 1102 CmdCut 0 0 Ctrl+X modal
ITEM "&Copy" 1103 CmdCopy 0 0 Ctrl+C modal
ITEM "&Paste" 1104 CmdPaste 0 0 Ctrl+V modal
ITEM "C&lear" 1105 CmdClear 0 0 -
SEPARATOR
ITEM "&Select All" 1106 CmdSelectAll 0 0 Ctrl+A modal
ITEM "Cut Card" 1113 CmdCutCard 0 0 -
ITEM "Copy Card" 1107 CmdCopyCard 0 0 -
ITEM "Paste Card" 1108 CmdPasteCard 0 0 -
SEPARATOR
ITEM "&Find..." 1309 CmdFind 0 0 Ctrl+F
ITEM "Find &Same" 1311 CmdFindSame 0 0 Ctrl+G
ITEM "Find Sele&ction" 1312 CmdFindSelection 0 0 Ctrl+K
SEPARATOR
ITEM "&Replace..." 1313 CmdReplace 0 0 Ctrl+R
ITEM "Re&place Same" 1314 CmdReplaceSame 0 0 Shift+F3

MENU 1300
ITEM "&Back" 1301 CmdGoBack 0 0 Ctrl+5
ITEM "&Home" 1302 CmdGoHome 0 0 Ctrl+H
ITEM "Re&cent" 1304 CmdGoRecent 0 0 -
SEPARATOR
ITEM "&First" 1305 CmdNavigate 0 0 Ctrl+1
ITEM "&Previous" 1306 CmdNavigate 4 0 Ctrl+2
ITEM "&Next" 1307 CmdNavigate 5 0 Ctrl+3
ITEM "&Last" 1308 CmdNavigate 1 0 Ctrl+4
SEPARATOR
ITEM "&Background" 1111 CmdToggleEditBackground 1 1 Ctrl+B
ITEM "Browse" 1112 CmdToggleEditTool 0 1 F4

MENU 1400
POPUP "&New" 1410 1410
POPUP "&Delete" 1420 1420
SEPARATOR
ITEM "Bring &Closer" 1402 CmdObjectCloser 0 0 Ctrl++
ITEM "Bring to &Front" 1403 CmdObjectFront 0 0 -
ITEM "Send F&arther" 1404 CmdObjectFarther 0 0 Ctrl+-
ITEM "Send to Bac&k" 1405 CmdObjectBack 0 0 -

MENU 1410
ITEM "&Card" 1411 CmdNewCard 'Card' 0 Ctrl+N
ITEM "&Background" 1412 CmdNewBkgnd 'Bkgd' 0 -
ITEM "&Stack" 1413 CmdNewStack 0 0 -
SEPARATOR

MENU 1420
ITEM "&Card" 1421 CmdDeleteCard 'Card' 0 -
ITEM "&Background" 1422 CmdDeleteBackground 'Bkgd' 0 -
ITEM "&Stack" 1423 CmdDeleteStack 'STAK' 0 -
SEPARATOR

MENU 1500
ITEM "&Font..." 1501 0x57f389d8 0 0 -
SEPARATOR
ITEM "&Plain" 1503 CmdSetTextStyle 0 1 -
ITEM "&Bold" 1504 CmdSetTextStyle 1 1 -
ITEM "&Italic" 1505 CmdSetTextStyle 2 1 -
ITEM "&Underline" 1506 CmdSetTextStyle 3 1 -
ITEM "&Group" 1508 CmdSetTextStyle 8 1 -
SEPARATOR
POPUP "&Justification" 1520 1520
ITEM "Co&lor..." 1507 CmdSetTextColor 0 0 -

MENU 1520
ITEM "&Right Justified" 1521 CmdSetTextJust 0 1 -
ITEM "&Left Justified" 1523 CmdSetTextJust 1 1 -
ITEM "&Centered" 1522 CmdSetTextJust 2 1 -
ITEM "&Aligned" 1524 CmdSetTextJust 3 1 -

MENU 1600
POPUP "Se&ttings" 1620 1620
POPUP "Fill &Effects" 1670 1670
POPUP "&Rotate" 1630 1630
POPUP "Fli&p" 1640 1640
ITEM "&Fill" 1601 CmdDoEffect 0 0 -
ITEM "&Invert" 1602 CmdDoEffect 1 0 -
ITEM "&Contour" 1603 CmdDoEffect 5 0 -
ITEM "Colori&ze" 1604 CmdDoEffect 9 0 -
ITEM "&Opaque" 1605 CmdDoEffect 11 0 -
ITEM "Tran&sparent" 1606 CmdDoEffect 12 0 -
SEPARATOR
ITEM "&Draw Centered" 1607 CmdDrawCentered 1 1 -
ITEM "D&raw Filled" 1608 CmdDrawFilled 1 1 -
ITEM "Draw With &Grid" 1609 CmdGrid 1 1 -
SEPARATOR
POPUP "Too&l" 1650 1650

MENU 1620
ITEM "&Line Size..." 1621 0x733906e2 0 0 -
ITEM "&Brush Shape..." 1622 0x5ee837f4 0 0 -
ITEM "&Polygon Shape..." 1623 0x43d51694 0 0 -

MENU 1670
ITEM "No Effect" 1670 CmdFillEffects 0 1 -
ITEM "Top to Bottom" 1671 CmdFillEffects 1 1 -
ITEM "Bottom to Top" 1672 CmdFillEffects 2 1 -
ITEM "Left to Right" 1673 CmdFillEffects 3 1 -
ITEM "Right to Left" 1674 CmdFillEffects 4 1 -
ITEM "Sunburst Out" 1675 CmdFillEffects 5 1 -
ITEM "Sunburst In" 1676 CmdFillEffects 6 1 -

MENU 1630
ITEM "90\xB0 &Left" 1631 CmdDoEffect 6 0 -
ITEM "90\xB0 &Right" 1632 CmdDoEffect 7 0 -
ITEM "1&80\xB0" 1633 CmdDoEffect 4 0 -

MENU 1640
ITEM "&Horizontal" 1642 CmdDoEffect 2 0 -
ITEM "&Vertical" 1643 CmdDoEffect 3 0 -

MENU 1650
ITEM "&None" 1650 CmdChoosePaintTool 0 1 -
ITEM "&Select" 1651 CmdChoosePaintTool 1 1 -
ITEM "&Lasso" 1652 CmdChoosePaintTool 2 1 -
ITEM "&Pencil" 1653 CmdChoosePaintTool 3 1 -
ITEM "&Brush" 1654 CmdChoosePaintTool 4 1 -
ITEM "&Eraser" 1655 CmdChoosePaintTool 5 1 -
ITEM "L&ine" 1656 CmdChoosePaintTool 6 1 -
ITEM "Spra&y" 1657 CmdChoosePaintTool 7 1 -
ITEM "B&ucket" 1658 CmdChoosePaintTool 8 1 -
ITEM "&Text" 1659 CmdChoosePaintTool 9 1 -
ITEM "&Rectangle" 1660 CmdChoosePaintTool 10 1 -
ITEM "Rou&ndRectangle" 1661 CmdChoosePaintTool 11 1 -
ITEM "&Oval" 1662 CmdChoosePaintTool 12 1 -
ITEM "&Curve" 1663 CmdChoosePaintTool 13 1 -
ITEM "Regul&arPolygon" 1664 CmdChoosePaintTool 14 1 -
ITEM "Poly&gon" 1665 CmdChoosePaintTool 15 1 -

MENU 1200
ITEM "&Message Box" 1208 CmdShowMessageBox 1 1 Ctrl+M
ITEM "Color/&Pattern Box" 1210 CmdShowColorPatternBox 1 1 -
ITEM "Menubar" 1205 CmdShowMenubar 0 0 Ctrl+Space
SEPARATOR
POPUP "&Scaling" 1610 1610
ITEM "&Large View" 1206 CmdLargeView 1 1 Ctrl+L
ITEM "Copy &StackWindow" 1211 CmdNavigate 6 0 Ctrl+Shift+W
SEPARATOR
ITEM "&Tile" 1201 CmdMDITile 0 0 -
ITEM "&Cascade" 1202 CmdMDICascade 0 0 -
ITEM "Arrange &Icons" 1203 CmdMDIIconArrange 0 0 -
ITEM "Close &All" 1204 CmdMDICloseAll 0 0 -

MENU 1610
ITEM "&100%" 1611 CmdScale 1 1 Ctrl+0
ITEM "&200%" 1612 CmdScale 2 1 -
ITEM "&400%" 1613 CmdScale 4 1 -
ITEM "&800%" 1614 CmdScale 8 1 Ctrl+8
ITEM "&1600%" 1615 CmdScale 16 1 -

MENU 1700
ITEM "&About Lumbra..." 1708 CmdAbout 0 0 -
)";

}  // namespace

const char* BuiltinMenuTemplates() { return kMenuTemplates; }
