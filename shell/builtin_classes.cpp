// The class table: every built-in class in registration order (the order
// of the start-up driver, with each superclass that is not yet registered
// placed before its first subclass), then the classes of externally drawn
// objects. Columns: class id, superclass, number of new operations and of
// overrides, the program's data export holding the class record (the roots':
// the runtime's), and the registration of the classes that exist. Below the
// table, the start-up driver that walks it.
//
// The one file that includes every subsystem (see shell/class_table.h).
#include "shell/class_table.h"

#include "stackdb/contracts/class_ids.h"
#include "stackdb/keva.h"
#include "objects/component_info.h"
#include "objects/dictionary.h"
#include "objects/background_info.h"
#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/card_info.h"
#include "objects/card_part.h"
#include "objects/component_base.h"
#include "objects/default_part.h"
#include "stackdb/contracts/info_record.h"
#include "objects/part_data.h"
#include "objects/persistent_operations.h"
#include "objects/storage_classes.h"
#include "stackdb/contracts/record_object.h"
#include "objects/stack_info.h"
#include "objects/stack_object.h"
#include "objects/stack_resources.h"
// The graphics classes.
#include "graphics/icon_classes.h"
#include "ui/menu_objects.h"
#include "ui/menu_root.h"
#include "ui/menu_views.h"
#include "graphics/pixel_classes.h"
#include "graphics/visual_effects.h"
// The script engine's classes.
#include "script/chunks.h"
#include "script/script_object.h"
#include "script/registries.h"
#include "script/variables.h"
// The shell's views, whose rows stand among the object model's.
#include "shell/application_base.h"
#include "shell/card_view.h"
#include "shell/application.h"
#include "shell/application_base.h"
#include "shell/card_window.h"
#include "shell/window_handler.h"
#include "shell/window_peer.h"
#include "shell/command_handler.h"
#include "shell/frame_window.h"
#include "shell/tool_window.h"
#include "ui/color_pattern_window.h"
#include "ui/paint_tool_bar_window.h"
#include "ui/tool_bar_window.h"
#include "shell/component_view.h"
#include "shell/default_part_view.h"
#include "shell/views.h"
#include "text/text_edit_view.h"
// The card parts.
#include "parts/bitmap_classes.h"
#include "parts/button_classes.h"
#include "parts/draw_object_classes.h"
#include "parts/xdraw_classes.h"
#include "shell/extension_registry.h"
#include "parts/field_scroll_bar.h"
#include "parts/field_variants.h"
#include "parts/text_field.h"
#include "parts/text_field_view.h"
#include "parts/text_field_data.h"
#include "parts/text_field_info.h"

namespace {

// The roots register themselves through the runtime, which holds their
// class records and method tables.
const ClassRegistration kObjectRegistration = {
    &_CTN_OBJECT, kObjectClassDataSize, sizeof(ObjectHeader), {}, {}, nullptr, &_GTN_INITOBJECT,
};
// As with the other root, the initialiser in the last place marks this as a class the runtime
// registers. ForgetBuiltinClasses tests for it and leaves the root's class variable alone.
const ClassRegistration kSimpleObjectRegistration = {
    &_CTN_SIMPLEOBJECT, kSimpleObjectClassDataSize, sizeof(SimpleObjectHeader), {}, {}, nullptr,
    &_GTN_INITSIMPLEOBJECT,
};

// As an example of the columns, the PixelBuffer row descends from SimpleObject, adds 34
// operations, overrides 4 and has export 105. The export number is no unique key: 42 stands on
// both Object and BitmapObject, because the roots' numbers count in the runtime's exports and the
// others in the program's. A superclass of 0 marks a root. A null registration, as on
// MessageBoxWindow, marks a class that has a row but cannot be registered, so code that walks the
// table must test for it. The table describes the classes; the id lists below decide when each is
// requested.
const BuiltinClass kBuiltinClasses[] = {
    {kClassIdObject, 0, 19, 0, 42, &kObjectRegistration},
    {kClassIdSimpleObject, 0, 6, 0, 41, &kSimpleObjectRegistration},
    {kClassIdPixelBuffer, kClassIdSimpleObject, 34, 4, 105, &kPixelBufferRegistration},
    {kClassIdPixelImage, kClassIdPixelBuffer, 10, 14, 104, &kPixelImageRegistration},
    {kClassIdDictionary, kClassIdSimpleObject, 16, 2, 69, &kDictionaryRegistration},
    {kClassIdSortedDictionary, kClassIdDictionary, 3, 9, 117, &kSortedDictionaryRegistration},
    {kClassIdSortedNameDictionary, kClassIdSortedDictionary, 0, 1, 87, &kSortedNameDictionaryRegistration},
    {kClassIdNameDictionary, kClassIdSortedDictionary, 1, 5, 86, &kNameDictionaryRegistration},
    {kClassIdResource, kClassIdSimpleObject, 17, 3, 111, &kResourceRegistration},
    {kClassIdIcon, kClassIdResource, 3, 11, 74, &kIconRegistration},
    {kClassIdCursor, kClassIdResource, 1, 6, 65, &kCursorRegistration},
    {kClassIdVisualEffectManager, kClassIdSimpleObject, 14, 2, 151, &kVisualEffectManagerRegistration},
    {kClassIdVisualEffect, kClassIdSimpleObject, 7, 2, 150, &kVisualEffectRegistration},
    {kClassIdScrollEffect, kClassIdVisualEffect, 0, 4, 139, &kScrollEffectRegistration},
    {kClassIdZoomEffect, kClassIdVisualEffect, 0, 4, 143, &kZoomEffectRegistration},
    {kClassIdIrisEffect, kClassIdVisualEffect, 0, 4, 137, &kIrisEffectRegistration},
    {kClassIdBarnDoorEffect, kClassIdVisualEffect, 0, 4, 135, &kBarnDoorEffectRegistration},
    {kClassIdDissolveEffect, kClassIdVisualEffect, 0, 4, 136, &kDissolveEffectRegistration},
    {kClassIdVenetianBlindsEffect, kClassIdVisualEffect, 0, 3, 141, &kVenetianBlindsEffectRegistration},
    {kClassIdWipeEffect, kClassIdVisualEffect, 0, 4, 142, &kWipeEffectRegistration},
    {kClassIdPlainEffect, kClassIdVisualEffect, 0, 2, 138, &kPlainEffectRegistration},
    {kClassIdStretchEffect, kClassIdVisualEffect, 0, 5, 140, &kStretchEffectRegistration},
    {kClassIdCommandHandler, kClassIdObject, 17, 5, 62, &kCommandHandlerRegistration},
    {kClassIdViewContainer, kClassIdCommandHandler, 11, 0, 147, &kViewContainerRegistration},
    {kClassIdView, kClassIdViewContainer, 19, 15, 144, &kViewRegistration},
    {kClassIdWindowPeer, kClassIdObject, 64, 6, 96, &kWindowPeerRegistration},
    {kClassIdMenuView, kClassIdView, 22, 3, 153, &kMenuViewRegistration},
    {kClassIdMenuBarView, kClassIdMenuView, 9, 9, 80, &kMenuBarViewRegistration},
    {kClassIdSystemMenuBar, kClassIdMenuBarView, 8, 23, 120, &kSystemMenuBarRegistration},
    {kClassIdPopupMenuView, kClassIdMenuView, 4, 7, 152, &kPopupMenuViewRegistration},
    {kClassIdChunk, kClassIdSimpleObject, 3, 1, 59, &kChunkRegistration},
    {kClassIdTextChunk, kClassIdChunk, 11, 4, 123, &kTextChunkRegistration},
    {kClassIdVariable, kClassIdSimpleObject, 7, 3, 130, &kVariableRegistration},
    {kClassIdScriptContext, kClassIdSimpleObject, 10, 3, 64, &kScriptContextRegistration},
    {kClassIdToolWindow, kClassIdCommandHandler, 17, 7, 129, &kToolWindowRegistration},
    {kClassIdToolBarWindow, kClassIdToolWindow, 9, 8, 0, &kToolBarWindowRegistration},
    {kClassIdPaintToolBarWindow, kClassIdToolWindow, 1, 6, 103, &kPaintToolBarWindowRegistration},
    {kClassIdRecordObject, kClassIdObject, 7, 2, 93, &kRecordObjectRegistration},
    {kClassIdInfoRecord, kClassIdRecordObject, 32, 8, 78, &kInfoRecordRegistration},
    {kClassIdComponentInfo, kClassIdInfoRecord, 13, 7, 52, &kComponentInfoRegistration},
    {kClassIdScriptObject, kClassIdRecordObject, 4, 7, 113, &kScriptObjectRegistration},
    {kClassIdClassScript, kClassIdScriptObject, 0, 3, 53, &kClassScriptRegistration},
    {kClassIdPartData, kClassIdRecordObject, 3, 7, 110, &kPartDataRegistration},
    {kClassIdAdditionalData, kClassIdRecordObject, 7, 3, 37, &kAdditionalDataRegistration},
    {kClassIdPersistentObject, kClassIdObject, 103, 7, 90, &kPersistentObjectRegistration},
    {kClassIdContainerObject, kClassIdPersistentObject, 1, 2, 89, &kContainerObjectRegistration},
    {kClassIdResourceContainer, kClassIdContainerObject, 0, 13, 91, &kResourceContainerRegistration},
    {kClassIdRootObject, kClassIdContainerObject, 9, 12, 112, &kRootObjectRegistration},
    {kClassIdMenuRoot, kClassIdRootObject, 6, 3, 84, &kMenuRootRegistration},
    {kClassIdMenuInfo, kClassIdInfoRecord, 6, 6, 81, &kMenuInfoRegistration},
    {kClassIdMenuItemInfo, kClassIdInfoRecord, 24, 7, 83, &kMenuItemInfoRegistration},
    {kClassIdResourceItem, kClassIdPersistentObject, 2, 9, 92, &kResourceItemRegistration},
    {kClassIdMenuItem, kClassIdResourceItem, 36, 10, 82, &kMenuItemRegistration},
    {kClassIdMenu, kClassIdResourceContainer, 18, 10, 79, &kMenuRegistration},
    {kClassIdIconInfo, kClassIdInfoRecord, 2, 7, 76, &kIconInfoRegistration},
    {kClassIdIconData, kClassIdResourceItem, 0, 3, 75, &kIconDataRegistration},
    {kClassIdIconLibrary, kClassIdResourceContainer, 0, 3, 77, &kIconLibraryRegistration},
    {kClassIdApplication, kClassIdCommandHandler, 11, 3, 38, &kApplicationRegistration},
    {kClassIdStackInfo, kClassIdInfoRecord, 13, 7, 118, &kStackInfoRegistration},
    {kClassIdCardInfo, kClassIdInfoRecord, 2, 7, 0, &kCardInfoRegistration},
    {kClassIdCard, kClassIdContainerObject, 18, 29, 49, &kCardRegistration},
    {kClassIdCardView, kClassIdView, 64, 24, 132, &kCardViewRegistration},
    {kClassIdBackgroundInfo, kClassIdInfoRecord, 2, 7, 40, &kBackgroundInfoRegistration},
    {kClassIdBackground, kClassIdContainerObject, 13, 26, 39, &kBackgroundRegistration},
    {kClassIdComponentBase, kClassIdPersistentObject, 85, 25, 50, &kComponentBaseRegistration},
    {kClassIdComponentView, kClassIdView, 29, 12, 133, &kComponentViewRegistration},
    {kClassIdStack, kClassIdRootObject, 41, 30, 119, &kStackRegistration},
    {kClassIdDefaultPartView, kClassIdComponentView, 0, 1, 134, &kDefaultPartViewRegistration},
    {kClassIdDefaultPartInfo, kClassIdComponentInfo, 3, 8, 68, &kDefaultPartInfoRegistration},
    {kClassIdDefaultPart, kClassIdComponentBase, 2, 3, 67, &kDefaultPartRegistration},
    {kClassIdButtonView, kClassIdComponentView, 3, 7, 145, &kButtonViewRegistration},
    {kClassIdButtonData, kClassIdAdditionalData, 2, 5, 0, &kButtonDataRegistration},
    {kClassIdTextInfo, kClassIdComponentInfo, 2, 7, 63, &kTextInfoRegistration},
    {kClassIdButtonInfo, kClassIdTextInfo, 17, 8, 46, &kButtonInfoRegistration},
    {kClassIdCardPart, kClassIdComponentBase, 13, 3, 122, &kCardPartRegistration},
    {kClassIdButton, kClassIdCardPart, 20, 12, 44, &kButtonRegistration},
    {kClassIdDrawObjectInfo, kClassIdTextInfo, 22, 7, 72, &kDrawObjectInfoRegistration},
    {kClassIdDrawObjectView, kClassIdComponentView, 5, 7, 148, &kDrawObjectViewRegistration},
    {kClassIdDrawObject, kClassIdCardPart, 22, 5, 70, &kDrawObjectRegistration},
    {kClassIdPaintSelection, kClassIdView, 22, 12, 101, &kPaintSelectionRegistration},
    {kClassIdBitmapObjectInfo, kClassIdComponentInfo, 1, 6, 43, &kBitmapObjectInfoRegistration},
    {kClassIdBitmapData, kClassIdAdditionalData, 7, 11, 41, &kBitmapDataRegistration},
    {kClassIdBitmapObjectView, kClassIdComponentView, 24, 26, 131, &kBitmapObjectViewRegistration},
    {kClassIdPaintObjectInfo, kClassIdBitmapObjectInfo, 8, 7, 100, &kPaintObjectInfoRegistration},
    {kClassIdPaintObjectView, kClassIdBitmapObjectView, 0, 14, 154, &kPaintObjectViewRegistration},
    {kClassIdBitmapObject, kClassIdCardPart, 14, 29, 42, &kBitmapObjectRegistration},
    {kClassIdPaintObject, kClassIdBitmapObject, 6, 5, 98, &kPaintObjectRegistration},
    {kClassIdCanvas, kClassIdBitmapObject, 0, 9, 47, &kCanvasRegistration},
    {kClassIdWindowHandler, kClassIdViewContainer, 99, 19, 158, &kWindowHandlerRegistration},
    {kClassIdCardWindow, kClassIdWindowHandler, 18, 28, 51, &kCardWindowRegistration},
    {kClassIdTarnApplication, kClassIdApplication, 211, 9, 108, &kTarnApplicationRegistration},
    {kClassIdFrameWindowPeer, kClassIdObject, 21, 1, 95, &kFrameWindowPeerRegistration},
    {kClassIdMessageBoxWindow, kClassIdToolWindow, 21, 10, 85, nullptr},
    {kClassIdColorPatternWindow, kClassIdToolWindow, 2, 8, 61, &kColorPatternWindowRegistration},
    {kClassIdTextEditView, kClassIdView, 51, 18, 121, &kTextEditViewRegistration},
    {kClassIdPaintTextView, kClassIdTextEditView, 2, 5, 102, &kPaintTextViewRegistration},
    {kClassIdScrollBarView, kClassIdView, 3, 8, 116, &kScrollBarViewRegistration},
    {kClassIdTextFieldData, kClassIdPartData, 0, 3, 127, &kTextFieldDataRegistration},
    {kClassIdWPFieldData, kClassIdAdditionalData, 1, 8, 159, &kWPFieldDataRegistration},
    {kClassIdTextFieldInfo, kClassIdTextInfo, 35, 11, 126, &kTextFieldInfoRegistration},
    {kClassIdWPFieldInfo, kClassIdTextFieldInfo, 0, 2, 0, &kWPFieldInfoRegistration},
    {kClassIdTextFieldView, kClassIdComponentView, 30, 33, 157, &kTextFieldViewRegistration},
    {kClassIdWPFieldView, kClassIdTextFieldView, 0, 0, 156, &kWPFieldViewRegistration},
    {kClassIdTextField, kClassIdCardPart, 54, 38, 124, &kTextFieldRegistration},
    {kClassIdField, kClassIdTextField, 0, 2, 107, &kFieldRegistration},
    {kClassIdWPField, kClassIdTextField, 0, 4, 109, &kWPFieldRegistration},
    {kClassIdDBFieldInfo, kClassIdTextFieldInfo, 0, 4, 66, &kDBFieldInfoRegistration},
    {kClassIdDBFieldView, kClassIdTextFieldView, 0, 1, 155, &kDBFieldViewRegistration},
    {kClassIdDBField, kClassIdTextField, 0, 7, 106, &kDBFieldRegistration},
    {kClassIdXDrawInfo, kClassIdTextInfo, 20, 6, 161, &kXDrawInfoRegistration},
    {kClassIdXDrawView, kClassIdComponentView, 0, 8, 149, &kXDrawViewRegistration},
    {kClassIdXDrawData, kClassIdBitmapData, 0, 3, 0, &kXDrawDataRegistration},
    {kClassIdXDraw, kClassIdCardPart, 26, 11, 160, &kXDrawRegistration},
};

// These are requested before InitScriptEngine runs, so the four dictionary classes must stay in
// this list and not move to the next one. Resource, the superclass of Icon, is not listed, so the
// list relies on the registration of a class bringing in a superclass that is still missing.
// SimpleObject, from which all seven descend, is set up by the runtime beforehand.
const ClassId kBeforeScriptEngine[] = {
    kClassIdPixelBuffer, kClassIdPixelImage, kClassIdDictionary, kClassIdSortedDictionary,
    kClassIdSortedNameDictionary, kClassIdNameDictionary, kClassIdIcon,
};

// The order is that of the requests, which is not quite the table's. MenuRoot stands before its
// superclass RootObject, so RootObject has to be registered on MenuRoot's behalf, and its own
// later entry must do no harm. ResourceItem, TextInfo, CardPart and WindowHandler are not listed
// at all and come in through subclasses such as MenuItem, ButtonInfo, Button and CardWindow.
// MessageBoxWindow is listed although its row has no registration; that request yields no class.
// The XDraw classes are left out because RegisterExtensionDrawClasses requests them separately.
const ClassId kAfterScriptEngine[] = {
    kClassIdCursor, kClassIdVisualEffectManager, kClassIdVisualEffect, kClassIdScrollEffect,
    kClassIdZoomEffect, kClassIdIrisEffect, kClassIdBarnDoorEffect, kClassIdDissolveEffect,
    kClassIdVenetianBlindsEffect, kClassIdWipeEffect, kClassIdPlainEffect,
    kClassIdStretchEffect, kClassIdCommandHandler, kClassIdViewContainer, kClassIdView,
    kClassIdWindowPeer, kClassIdMenuView, kClassIdMenuBarView, kClassIdSystemMenuBar,
    kClassIdPopupMenuView, kClassIdChunk, kClassIdTextChunk, kClassIdVariable,
    kClassIdScriptContext, kClassIdToolWindow, kClassIdToolBarWindow,
    kClassIdPaintToolBarWindow, kClassIdRecordObject, kClassIdInfoRecord, kClassIdComponentInfo,
    kClassIdScriptObject, kClassIdClassScript, kClassIdPartData, kClassIdAdditionalData,
    kClassIdPersistentObject, kClassIdContainerObject, kClassIdResourceContainer,
    kClassIdMenuRoot, kClassIdMenuInfo, kClassIdMenuItemInfo, kClassIdMenuItem, kClassIdMenu,
    kClassIdIconInfo, kClassIdIconData, kClassIdIconLibrary, kClassIdApplication,
    kClassIdRootObject, kClassIdStackInfo, kClassIdCardInfo, kClassIdCard, kClassIdCardView,
    kClassIdBackgroundInfo, kClassIdBackground, kClassIdComponentBase, kClassIdComponentView,
    kClassIdStack, kClassIdDefaultPartView, kClassIdDefaultPartInfo, kClassIdDefaultPart,
    kClassIdButtonView, kClassIdButtonData, kClassIdButtonInfo, kClassIdButton,
    kClassIdDrawObjectInfo, kClassIdDrawObjectView, kClassIdDrawObject, kClassIdPaintSelection,
    kClassIdBitmapObjectInfo, kClassIdBitmapData, kClassIdBitmapObjectView,
    kClassIdPaintObjectInfo, kClassIdPaintObjectView, kClassIdBitmapObject, kClassIdPaintObject,
    kClassIdCanvas, kClassIdCardWindow, kClassIdTarnApplication, kClassIdFrameWindowPeer,
    kClassIdMessageBoxWindow, kClassIdColorPatternWindow, kClassIdTextEditView,
    kClassIdPaintTextView, kClassIdScrollBarView, kClassIdTextFieldData, kClassIdWPFieldData,
    kClassIdTextFieldInfo, kClassIdWPFieldInfo, kClassIdTextFieldView, kClassIdWPFieldView,
    kClassIdTextField, kClassIdField, kClassIdWPField, kClassIdDBFieldInfo, kClassIdDBFieldView,
    kClassIdDBField,
};

// The superclasses of these four are TextInfo, ComponentView, BitmapData and CardPart, which all
// come in with the list above. XDraw must stay last, because RegisterExtensionDrawClasses answers
// the record of the last entry.
const ClassId kExtensionDraw[] = {
    kClassIdXDrawInfo, kClassIdXDrawView, kClassIdXDrawData, kClassIdXDraw,
};

}  // namespace

// The span refers to the static array and copies nothing, so it stays valid for the whole run. Its
// length comes from the array, so a new row needs no count changed elsewhere.
std::span<const BuiltinClass> BuiltinClassTable() { return kBuiltinClasses; }
// RegisterBuiltinClasses walks this list before it starts the script engine. A class that the
// engine needs while starting belongs here.
std::span<const ClassId> ClassesBeforeScriptEngine() { return kBeforeScriptEngine; }
// Walked after the script engine has started, so classes that enter words into the engine's
// dictionaries as they register belong here.
std::span<const ClassId> ClassesAfterScriptEngine() { return kAfterScriptEngine; }
// Kept apart from the two lists above so that these classes can be registered by a call of their
// own.
std::span<const ClassId> ExtensionDrawClasses() { return kExtensionDraw; }

// Registers one class by its id from the built-in table and passes on the resulting record. Both
// drivers below go through here, so an id in one of the lists needs a row in the table. The two
// roots are not requested this way at start-up; the runtime calls in RegisterBuiltinClasses set
// them up.
ClassRecord* RegisterBuiltinClass(ClassId id) {
    return RegisterClassFromTable(BuiltinClassTable(), id);
}

// The start-up driver, whose steps depend on each other in this order: the runtime's roots, the
// classes the script engine needs, the engine itself, the remaining classes, and then the stack
// database. Moving the engine earlier would leave it without its dictionary classes; moving it
// later would leave the second list with no dictionaries to enter words into. The extension
// classes are not part of this run and need it to have finished, since they descend from classes
// registered here.
int32_t RegisterBuiltinClasses() {
    // The roots come first because each other row of the table descends from one of them:
    // PixelBuffer directly from SimpleObject, for example, and View from Object by way of
    // ViewContainer and CommandHandler. Neither root appears in the id lists, so without these
    // calls no class would have a superclass to build on.
    _GTN_INITRAWOBJ();
    _GTN_INITOBJECT();
    _GTN_INITSIMPLEOBJECT();
    // A class that is refused, or that does not exist, only leaves its own
    // class variable and those of its descendants null; the runtime has
    // already told the user about a refusal.
    for (ClassId id : ClassesBeforeScriptEngine()) RegisterBuiltinClass(id);
    // The engine's dictionaries need the dictionary classes above, and the
    // classes below enter their words into them as they register.
    InitScriptEngine();
    // The answers are dropped here as in the first loop, so one class that fails does not keep the
    // later ones from being tried.
    for (ClassId id : ClassesAfterScriptEngine()) RegisterBuiltinClass(id);
    // Last: the stack database, with its lists sized by the settings (the
    // program has handed over its import table before).
    _GTN_INITSTACKDATABASE(0, FileHandles, 0,
                           uint32_t(int32_t(CardCacheSize)) * kCardCacheSizeUnit);
    // The answer is 0 even when classes were refused, so it does not show that all of them exist.
    // Code that depends on a particular class tests its class variable for null, as SelectedButton
    // does with ButtonClass before it counts buttons.
    return 0;
}

// Call this after RegisterBuiltinClasses, which brings in the superclasses. The procedure lookup
// is installed before the first class is registered, so it is in place by the time an XDraw part
// can exist.
ClassRecord* RegisterExtensionDrawClasses() {
    // The parts find their procedures among those the libraries registered.
    SetXDrawProcLookup(&FindXDrawProcedure);
    // Stays null, and is answered as null, if the list is ever empty.
    ClassRecord* last = nullptr;
    // Each turn overwrites the previous answer, so the caller receives the record for XDraw. A
    // refusal of one of the three helper classes shows in that class's own variable.
    for (ClassId id : ExtensionDrawClasses()) last = RegisterBuiltinClass(id);
    return last;
}

// Sets the class variables back to null, so that tests for a missing class hold again. The records
// themselves are not released here. The walk covers the whole table, including the XDraw rows,
// whether or not they were ever registered; clearing a variable that is already null changes
// nothing.
void ForgetBuiltinClasses() {
    // Two kinds of row are passed over. MessageBoxWindow has no registration and so no variable to
    // reach, which is why the null test must come first. Object and SimpleObject have registerRoot
    // set, and their variables belong to the runtime.
    for (const BuiltinClass& row : BuiltinClassTable())
        if (row.registration != nullptr && row.registration->registerRoot == nullptr)
            *row.registration->classVariable = nullptr;
}
