// The program's menu resources: the built-in menus in their text form
// (menu_templates.cpp) and the menu-name tables (menu_name_tables.cpp).
#pragma once
#include <cstdint>

// Resource kinds of the compiled menus.
inline constexpr uint16_t kMenuTemplateKind = 4;         // RT_MENU
inline constexpr uint16_t kMenuCommandTableKind = 1001;  // 14-byte command records
// The menu-name tables: "MenuTable" resources named after a language, and
// the "MenuTranslationTable" resources "HC2ID" and "HC2String".
inline constexpr uint16_t kMenuNameTableKind = 1010;
inline constexpr uint16_t kMenuTranslationTableKind = 1011;

// The bar the program starts with when the settings name none.
inline constexpr uint32_t kDefaultMenubarId = 1005;

const char* BuiltinMenuTemplates();

// The English names of the built-in items, in table order (null-ended).
extern const char* const kEnglishMenuNames[];
struct HyperCardIdEntry {
    const char* name;
    uint16_t id;   // 0: no counterpart
};
extern const HyperCardIdEntry kHyperCardMenuIds[];   // ends with a null name
struct HyperCardRenameEntry {
    const char* name;
    const char* replacement;
};
extern const HyperCardRenameEntry kHyperCardMenuRenames[];   // ends with a null name
