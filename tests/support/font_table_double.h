// The graphics module's font table as the documents see it: families by
// run-time number from 10 on, in the order they entered. One table is current
// at a time (the entries are plain functions); its entries answer colour
// mode 1 and leave measuring to the test.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "objects/document_graphics.h"
#include "platform/util/string_handles.h"
#include "support/counted.h"

namespace test_support {

class FontTableDouble {
public:
    struct Font {
        std::string name;
        uint8_t charset = 0;
        uint8_t pitch = 0x22;
    };
    // keepsDescriptions false: a family entered by name keeps charset 0 and
    // pitch 0x22 whatever the description said.
    explicit FontTableDouble(bool keepsDescriptions = true) : keepsDescriptions_(keepsDescriptions) {
        Current() = this;
    }
    ~FontTableDouble() {
        if (Current() == this) Current() = nullptr;
    }
    FontTableDouble(const FontTableDouble&) = delete;
    FontTableDouble& operator=(const FontTableDouble&) = delete;

    // The families, with the default description.
    void SetNames(std::initializer_list<const char*> names) {
        fonts.clear();
        for (const char* name : names) fonts.push_back({name});
    }

    static int16_t FontNumberByName(const FontDescription* font) {
        FontTableDouble* table = Current();
        ++table->byNameCalls;
        unsigned char name[256];
        GetStringHandle(font->familyName, name);
        for (size_t i = 0; i < table->fonts.size(); ++i)
            if (table->fonts[i].name == Text(name)) return int16_t(i + kFirstNumber);
        if (table->keepsDescriptions_)
            table->fonts.push_back({Text(name), font->charset, font->pitchAndFamily});
        else
            table->fonts.push_back({Text(name)});
        return int16_t(table->fonts.size() + kFirstNumber - 1);
    }
    static bool GetFontEntry(int16_t number, FontDescription* destination) {
        const FontTableDouble* table = Current();
        const int index = number - kFirstNumber;
        if (index < 0 || index >= int(table->fonts.size())) return false;
        const Font& font = table->fonts[size_t(index)];
        destination->charset = font.charset;
        destination->pitchAndFamily = font.pitch;
        destination->familyName = NewStringHandle(Counted(font.name));
        return true;
    }
    static int16_t ColorMode() { return 1; }
    // The entries without a measuring one.
    static const DocumentGraphics* Entries() {
        static const DocumentGraphics entries = {&FontNumberByName, &GetFontEntry, &ColorMode, nullptr};
        return &entries;
    }

    std::vector<Font> fonts;   // run-time number = position + 10
    int byNameCalls = 0;

private:
    static constexpr int kFirstNumber = 10;
    static FontTableDouble*& Current() {
        static FontTableDouble* current = nullptr;
        return current;
    }
    bool keepsDescriptions_;
};

}  // namespace test_support
