// Helpers of the text-engine tests: the graphics subsystem and the engine
// started, a memory port current, and plain or styled records over texts in
// a fixed-pitch face, so that widths count characters.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/port_test_support.h"
#include "graphics/port_text.h"
#include "text/style_runs.h"
#include "text/text_changes.h"
#include "text/text_display.h"
#include "text/text_edit_record.h"

namespace texttest {

inline constexpr int16_t kFixedFont = 6;
inline constexpr int16_t kFixedSize = 12;

inline std::string TextOf(TextEditRecord* record) {
    // The length is passed on its own because the text's bytes are not taken to end in a null.
    return std::string(reinterpret_cast<const char*>(TextBytes(record)), record->length);
}

inline std::vector<uint16_t> Starts(TextEditRecord* record) {
    // Asking for the count first lays out lines that were marked invalid; without it the starts
    // could be those of an earlier text.
    TextEditGetLineCount(record);
    return record->lineStarts;
}

inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Lets a RecordPtr give its record back through TextEditDispose instead of delete, also when an
// assertion leaves a test early.
struct RecordDeleter {
    void operator()(TextEditRecord* record) const { TextEditDispose(record); }
};
using RecordPtr = std::unique_ptr<TextEditRecord, RecordDeleter>;

class TextEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GraphicsInit(), 0);
        port = std::make_unique<porttest::TestPort>(400, 300, 32);
        // The text style goes to the current port, so the port is made first; the measurements
        // below depend on both.
        SetPortTextStyle(TextStyleRecord{kFixedFont, 0, kFixedSize});
        TextEditInit();
        charWidth = MeasureTextRun(Bytes("m"), 1u << 16);
        ASSERT_GT(charWidth, 0);
        // The tests turn columns into pixels with this one width, so a narrow and a wide letter
        // must measure the same.
        ASSERT_EQ(MeasureTextRun(Bytes("i"), 1u << 16), charWidth) << "the face must be of fixed pitch";
    }
    // Undoes SetUp in reverse. Records held by a test's local variables are already disposed of by
    // then, while the engine is still running.
    void TearDown() override {
        TextEditTerm();
        port.reset();
        GraphicsTerm();
    }

    // A destination whose wrapping width holds `columns` characters.
    PortRect Box(int columns, int rows = 20, int16_t top = 0, int16_t left = 0) const {
        // The layout uses one pixel less than the destination's width, hence the added 1: 10
        // columns of 7 pixels need a box 71 wide.
        return PortRect{top, left, int16_t(top + rows * 20), int16_t(left + columns * charWidth + 1)};
    }

    RecordPtr Plain(const std::string& text, int columns = 40) {
        const PortRect box = Box(columns);
        RecordPtr record(TextEditNew(box, box));
        TextEditSetText(Bytes(text), uint16_t(text.size()), record.get());
        // Laid out at once, so tests can read lineCount and lineStarts directly without a query
        // first.
        TextEditRecalcAll(record.get());
        return record;
    }

    RecordPtr Styled(const std::string& text, int columns = 40) {
        const PortRect box = Box(columns);
        RecordPtr record(TextEditNewStyled(box, box));
        TextEditSetText(Bytes(text), uint16_t(text.size()), record.get());
        TextEditRecalcAll(record.get());
        return record;
    }

    std::unique_ptr<porttest::TestPort> port;
    int32_t charWidth = 0;
};

}  // namespace texttest
