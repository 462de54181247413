// doMenu by name: an item of the current bar by its text, the English text
// of a built-in item, the item's text in the user's language, or a
// HyperCard 2 item's name translated to the built-in command that does its
// job; the frame's system menu last. The tables are the program's resources
// "MenuTable" "English", "MenuTranslationTable" "HC2ID" and "HC2String".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 1 an item was found and run; 0 nothing found; -1 a HyperCard item with no
// counterpart.
int32_t DoMenuByName(const std::string& name);

// The name at the same place of the destination table as `name` in the
// source table (empty when the destination is shorter); false when the name
// is not in the source. Tables are counted strings ended by a zero byte.
bool TranslateMenuName(const std::vector<uint8_t>& source, const std::vector<uint8_t>& destination,
                       const std::string& name, std::string* out);
// The command id of a HyperCard item (0 no counterpart), -1 when unknown.
int32_t HyperCardMenuCommand(const std::string& name);
// The built-in name a HyperCard item stands for.
bool HyperCardMenuRename(const std::string& name, std::string* out);
// True when an item of the frame's system menu has the text; its command
// then goes to the frame as a system command.
bool DoSystemMenuItem(const std::string& name);

// The user language's library of menu names: "<language>.LGX" beside the
// program (a resource library holding a "MenuTable" named after the
// language), loaded on the first translation and again after the user
// language changed. Names longer than this, or naming another folder, load
// nothing.
inline constexpr size_t kMaxLanguageNameLength = 31;
void FreeLanguageLibrary();

// The names of the menus on the current bar, in order.
std::vector<std::string> MenuBarMenuNames();
