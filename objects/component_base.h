// ComponentBase (CCmp): the stored base class of everything that lies on a
// card or a background. Its instance layout is ComponentFields
// (stackdb/contracts/stored_object_layout.h), which the stack database fills when it
// binds a part; this header adds the class data every part class sets in its
// own InitClass, the operations with their signatures, and the content of a
// part seen as a script value.
//
// Where the data lives: a card part belongs to its card; a background part
// to its background, either shared (one content for every card) or per card
// (one live object per card, each standing for that card's content, all with
// the background's entry, info record and script).
#pragma once
#include <cstdint>

#include "objects/card_object.h"       // colour mode, dontsearch, HasPict
#include "objects/component_filters.h"
#include "objects/component_info.h"    // the info records' operations, which parts forward
#include "objects/part_data.h"         // the content records' operations
#include "objects/persistent_operations.h"
#include "objects/property_access.h"   // ValueTableEntry
#include "platform/util/handles.h"

struct ChunkList;
struct ScriptValue;
struct ClassRegistration;

extern ClassRecord* ComponentBaseClass;
extern const ClassRegistration kComponentBaseRegistration;

using ComponentBase = ComponentFields;

inline ComponentBase* AsComponentBase(ObjectHandle object) { return static_cast<ComponentBase*>(object); }

// The seven property words the base handles, in interning order.
enum ComponentPropertyWord : int {
    kCmpStyle, kCmpSharedData, kCmpDontSaveData, kCmpDontSaveInfo, kCmpDontSearch, kCmpEnable,
    kCmpEnabled, kComponentPropertyWordCount
};

// Class variables after PersistentObject's.
struct ComponentClassData {
    PersistentClassData persistent;
    ClassRecord* viewClass;        // what NewDefaultView makes
    ClassRecord* companionClass;   // what NewCompanionObject makes, or null
    const ValueTableEntry* styleWords;   // setting "style" parses through it (synonyms allowed)
    const ValueTableEntry* styleNames;   // a style value is named through it
    FilterRegistries filters;      // import and export filters
    uint32_t toolId;               // 0: no tool
    int16_t helpContextId;
    int16_t classWord;             // stored and answered, not interpreted
    uint16_t propertyIds[kComponentPropertyWordCount];
    uint16_t styleClassPropertyId;
    uint8_t defaultLayer;          // 1 card, 0 background
    uint8_t countedOnCards;        // cards count such parts in their component counter
    uint32_t selectionFrom;
    uint32_t selectionTo;
    int16_t selectionWord;
};
inline constexpr uint16_t kComponentClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(ComponentClassData));

inline ComponentClassData* ComponentClassDataOf(ClassRecord* classRecord) {
    return static_cast<ComponentClassData*>(ClassVariables(classRecord));
}

// Values InitClass gives ComponentBase's class variables.
inline constexpr uint32_t kComponentToolId = 1000;
inline constexpr int16_t kComponentHelpContextId = 10;
inline constexpr int16_t kComponentClassWord = 20;
inline constexpr uint8_t kCardLayer = 1;
inline constexpr uint8_t kBackgroundLayer = 0;
inline constexpr int16_t kInitialDataFormat = 1;

// Error numbers that parts answer: objects/property_errors.h.

// MarkDataChanged's bits.
inline constexpr uint32_t kMarkPartData = 0x01;
inline constexpr uint32_t kMarkAddData = 0x02;

// ---- New operations of ComponentBase, in method-table order (those defined
// with the store, the card and the records keep their kSel* there:
// GetBackColor ... SetTextColor, GetStyle, GetEnable, GetVisualInfo and their
// setters in objects/component_info.h, GetDataHandle, SetDataHandle,
// GetAddData, SetAddData in objects/part_data.h, GetStyleNameTable too).
inline constexpr Selector kSelCanExport = SelectorOf("CanExport");
inline constexpr Selector kSelCanImport = SelectorOf("CanImport");
inline constexpr Selector kSelCanUseColors = SelectorOf("CanUseColors");
inline constexpr Selector kSelDeleteData = SelectorOf("DeleteData");
inline constexpr Selector kSelExport = SelectorOf("Export");
inline constexpr Selector kSelGetChunkDesc = SelectorOf("GetChunkDesc");
inline constexpr Selector kSelGetClickChunkDesc = SelectorOf("GetClickChunkDesc");
inline constexpr Selector kSelGetClickData = SelectorOf("GetClickData");
inline constexpr Selector kSelGetClickLineDesc = SelectorOf("GetClickLineDesc");
inline constexpr Selector kSelGetData = SelectorOf("GetData");
inline constexpr Selector kSelGetDataFormat = SelectorOf("GetDataFormat");
inline constexpr Selector kSelGetSelectedData = SelectorOf("GetSelectedData");
inline constexpr Selector kSelGetDontSaveData = SelectorOf("GetDontSaveData");
inline constexpr Selector kSelGetDontSaveInfo = SelectorOf("GetDontSaveInfo");
inline constexpr Selector kSelGetLayer = SelectorOf("GetLayer");
inline constexpr Selector kSelGetLineDesc = SelectorOf("GetLineDesc");
inline constexpr Selector kSelGetLineNo = SelectorOf("GetLineNo");
inline constexpr Selector kSelGetTextRange = SelectorOf("GetTextRange");
inline constexpr Selector kSelCanEditData = SelectorOf("CanEditData");
inline constexpr Selector kSelGetSharedData = SelectorOf("GetSharedData");
inline constexpr Selector kSelGetStyleTable = SelectorOf("GetStyleTable");
inline constexpr Selector kSelGetVCard = SelectorOf("GetVCard");
inline constexpr Selector kSelGetViewCount = SelectorOf("GetViewCount");
inline constexpr Selector kSelImport = SelectorOf("Import");
inline constexpr Selector kSelNewDefaultView = SelectorOf("NewDefaultView");
inline constexpr Selector kSelResetDataModified = SelectorOf("ResetDataModified");
inline constexpr Selector kSelSelectData = SelectorOf("SelectData");
inline constexpr Selector kSelSetAddDataModified = SelectorOf("SetAddDataModified");
inline constexpr Selector kSelSetCantModifyAllFlags = SelectorOf("SetCantModifyAllFlags");
inline constexpr Selector kSelSetData = SelectorOf("SetData");
inline constexpr Selector kSelSetDataFormat = SelectorOf("SetDataFormat");
inline constexpr Selector kSelSetSelectedData = SelectorOf("SetSelectedData");
inline constexpr Selector kSelSetDontSaveData = SelectorOf("SetDontSaveData");
inline constexpr Selector kSelSetDontSaveInfo = SelectorOf("SetDontSaveInfo");
inline constexpr Selector kSelSetFindSelection = SelectorOf("SetFindSelection");
inline constexpr Selector kSelMarkDataChanged = SelectorOf("MarkDataChanged");
inline constexpr Selector kSelSetPartDataModified = SelectorOf("SetPartDataModified");
inline constexpr Selector kSelSetSharedData = SelectorOf("SetSharedData");
inline constexpr Selector kSelPrint = SelectorOf("Print");
inline constexpr Selector kSelPrintSelection = SelectorOf("PrintSelection");
inline constexpr Selector kSelCanPaint = SelectorOf("CanPaint");
inline constexpr Selector kSelNewCompanionObject = SelectorOf("NewCompanionObject");
inline constexpr Selector kSelGetDefaultLayer = SelectorOf("GetDefaultLayer");
inline constexpr Selector kSelGetHelpContextID = SelectorOf("GetHelpContextID");
inline constexpr Selector kSelGetHelpFileName = SelectorOf("GetHelpFileName");
inline constexpr Selector kSelGetPartClassWord = SelectorOf("GetPartClassWord");
inline constexpr Selector kSelGetToolInfo = SelectorOf("GetToolInfo");
inline constexpr Selector kSelGetViewClass = SelectorOf("GetViewClass");
inline constexpr Selector kSelImportData = SelectorOf("ImportData");
inline constexpr Selector kSelSetDefaultLayer = SelectorOf("SetDefaultLayer");
inline constexpr Selector kSelSetToolId = SelectorOf("SetToolId");
inline constexpr Selector kSelSetViewClass = SelectorOf("SetViewClass");
inline constexpr Selector kSelRegisterFilterProc = SelectorOf("RegisterFilterProc");
inline constexpr Selector kSelGetFilterCount = SelectorOf("GetFilterCount");
inline constexpr Selector kSelGetFilter = SelectorOf("GetFilter");
inline constexpr Selector kSelGetFilterInfo = SelectorOf("GetFilterInfo");
inline constexpr Selector kSelSetSelectionInfo = SelectorOf("SetSelectionInfo");
inline constexpr Selector kSelGetSelectionInfo = SelectorOf("GetSelectionInfo");

// The mouse events a part's view reports through NotifyEvent: the view's
// own operation selectors.
inline constexpr Selector kSelMouseDown = SelectorOf("MouseDown");
inline constexpr Selector kSelMouseStillDown = SelectorOf("MouseStillDown");
inline constexpr Selector kSelMouseUp = SelectorOf("MouseUp");
inline constexpr Selector kSelRMouseDown = SelectorOf("RMouseDown");
inline constexpr Selector kSelRMouseStillDown = SelectorOf("RMouseStillDown");
inline constexpr Selector kSelRMouseUp = SelectorOf("RMouseUp");
// View operations the base uses.
inline constexpr Selector kSelSetModel = SelectorOf("SetModel");
inline constexpr Selector kSelGetParentView = SelectorOf("GetParentView");
inline constexpr Selector kSelInvalidateViewRect = SelectorOf("InvalidateViewRect");

// Signatures after the receiver (the part; the class record for class
// operations). Booleans are 0 or 1; objects answered are retained.
using PartGetDataMethod = intptr_t(ScriptValue* value, ChunkList* chunk);
using PartSetDataMethod = intptr_t(const ScriptValue* value, ChunkList* chunk, uint16_t putMode);
using PartDeleteDataMethod = intptr_t(ChunkList* chunk, uint8_t flag);
using PartSetSharedDataMethod = intptr_t(uint8_t shared, ObjectHandle card, uint8_t onEveryCard);
using PartNotifyEventMethod = intptr_t(Selector event, int16_t clickCount);
using PartColorGetMethod = intptr_t();                 // a ColorValue
using PartColorSetMethod = intptr_t(uint32_t color);
using PartStyleSetMethod = intptr_t(int8_t style);
using PartFlagGetMethod = intptr_t();
using PartFlagSetMethod = intptr_t(uint8_t value);
using PartRecordGetMethod = intptr_t(uint8_t create);  // GetPartDataObject, GetAddDataObject
using PartCopyGetMethod = intptr_t(uint8_t copy);      // GetDataHandle, GetAddData
using PartHandleSetMethod = intptr_t(Handle handle);   // SetDataHandle
using PartValueSetMethod = intptr_t(Handle value);   // SetAddData
using PartMarkChangedMethod = intptr_t(uint32_t bits, intptr_t argument);
using PartTextRangeMethod = intptr_t(int32_t from, int32_t to, Handle handle);
using PartChunkDescMethod = intptr_t(int32_t from, int32_t to, unsigned char* buffer);
using PartLineDescMethod = intptr_t(int32_t line, unsigned char* buffer);
using PartFindSelectionMethod = intptr_t(uint32_t from, uint32_t to);
using PartDataFormatSetMethod = intptr_t(int16_t format);
using PartCanEditMethod = intptr_t(uint8_t flag);
using PartVisualInfoMethod = intptr_t(VisualInfo* visualInfo);
// SaveObject takes the mode alone (the store's SaveObjectMethod); Delete
// (OperationMethod) takes over the caller's reference, as the store's
// deletion does.
using PartCompareMethod = intptr_t(ObjectHandle other, int16_t kind, uint8_t delimiter);
using PartTableMethod = intptr_t();                    // the class's word tables
// GetData fills the value as a text (its handles are overwritten, not
// freed: pass an empty value); SetData puts numbers and booleans as text.
using PartFilterNameMethod = intptr_t(const unsigned char* filterName);   // CanImport, CanExport
using PartImportMethod = intptr_t(ChunkList* chunk, uint16_t putMode, const unsigned char* fileName,
                                  unsigned char* filterName);
using ClassRegisterFilterMethod = intptr_t(uint8_t kind, const unsigned char* name, const unsigned char* tag,
                                           ComponentImportHandler handler);   // the replaced handler
using ClassFilterCountMethod = intptr_t(uint8_t kind);
using ClassGetFilterMethod = intptr_t(uint8_t kind, const unsigned char* name, unsigned char* tag);
using ClassGetFilterInfoMethod = intptr_t(uint8_t kind, int32_t index, unsigned char* name, unsigned char* tag);
using ClassImportDataMethod = intptr_t(const unsigned char* fileName, unsigned char* filterName,
                                       ScriptValue* content);   // kImported, kImportFailed, kImportCancelled
using ClassByteSetMethod = intptr_t(uint8_t value);    // SetDefaultLayer
using ClassWordOutMethod = intptr_t(int16_t* word);    // GetPartClassWord
using ClassToolInfoMethod = intptr_t(uint32_t* toolId, uintptr_t* module, int16_t* word);
using ClassToolIdSetMethod = intptr_t(uint32_t toolId);
using ClassSelectionSetMethod = intptr_t(uint32_t from, uint32_t to, int16_t word);
using ClassSelectionGetMethod = intptr_t(uint32_t* from, uint32_t* to, int16_t* word);

// The interned id of one of the base's property words.
int16_t ComponentPropertyId(ComponentPropertyWord which);

// Shared by the component files.
intptr_t ComponentGetPropertyById(ComponentBase* self, int32_t request, ChunkList* chunk);
intptr_t ComponentSetPropertyById(ComponentBase* self, int32_t request, ChunkList* chunk);
intptr_t ComponentGetData(ComponentBase* self, ScriptValue* value, ChunkList* chunk);
intptr_t ComponentSetData(ComponentBase* self, const ScriptValue* value, ChunkList* chunk,
                          uint16_t putMode);
intptr_t ComponentDeleteData(ComponentBase* self, ChunkList* chunk, uint8_t flag);
// What a put stores of its value: numbers, booleans and borrowed text become
// their text in *converted (empty text when they have none) and the answer
// points at it; the caller frees *converted when the answer is not value.
const ScriptValue* ValueAsTextForPut(const ScriptValue* value, ScriptValue* converted);
