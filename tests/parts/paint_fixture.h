// A canvas on a card in the real stack of the parts fixture, painted
// through its view's mouse calls as the card view makes them, with the
// pixel checks the paint tools' tests share.
#pragma once
#include <set>
#include <utility>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/shapes.h"
#include "parts/paint_object.h"
#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "parts_fixture.h"
#include "shell/undo_manager.h"

namespace paint_test {

using Pixels = std::set<std::pair<int, int>>;   // (h, v) of black pixels

inline int16_t g_scale = 1;
inline int16_t TestScale() { return g_scale; }

class PaintFixture : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        ResetPaintSettingsFallback();
        g_scale = 1;
        SetPaintScaleSource(&TestScale);
        ASSERT_NE(CanvasClass, nullptr);
        canvas_ = NewPart(false, CanvasClass, PortRect{0, 0, 0, 0});
        ASSERT_NE(canvas_, nullptr);
        view_of_ = static_cast<BitmapObjectView*>(ViewOf(canvas_));
        ASSERT_NE(view_of_, nullptr);
        ASSERT_TRUE(IsCanvasView(view_of_));
    }
    void TearDown() override {
        DiscardCurrentUndo();
        SetPaintScaleSource(nullptr);
        ResetPaintSettingsFallback();
        parts_test::PartsFixture::TearDown();
    }
    void Tool(int16_t tool) { Send<intptr_t(int16_t)>(view_of_, kSelSetPaintTool, tool); }
    static uint32_t Press(uint16_t modifiers = 0, int16_t clicks = 1) {
        return (uint32_t(uint16_t(clicks)) << 16) | modifiers;
    }
    void Down(int h, int v, uint16_t modifiers = 0, int16_t clicks = 1) {
        Send<MouseMethod>(view_of_, kSelMouseDown, PortPoint{int16_t(v), int16_t(h)}, Press(modifiers, clicks));
    }
    void Drag(int h, int v, uint16_t modifiers = 0) {
        Send<MouseMethod>(view_of_, kSelMouseStillDown, PortPoint{int16_t(v), int16_t(h)}, uint32_t(modifiers));
    }
    void Up(int h, int v, uint16_t modifiers = 0) {
        Send<MouseMethod>(view_of_, kSelMouseUp, PortPoint{int16_t(v), int16_t(h)}, uint32_t(modifiers));
    }
    // A press, drag steps through the points and a release at the last.
    void Stroke(const std::vector<std::pair<int, int>>& points, uint16_t modifiers = 0) {
        Down(points.front().first, points.front().second, modifiers);
        for (size_t i = 1; i < points.size(); ++i) Drag(points[i].first, points[i].second, modifiers);
        Up(points.back().first, points.back().second, modifiers);
    }
    PixelBufferObject* Picture() { return PartPicture(canvas_); }
    PixelBufferObject* Mask() { return PartMask(canvas_); }
    static ColorValue At(PixelBufferObject* image, int h, int v) {
        return GetPixelColorAt(&image->buffer, PortPoint{int16_t(v), int16_t(h)});
    }
    static bool IsBlack(PixelBufferObject* image, int h, int v) { return At(image, h, v) == kPaletteBlack; }
    // The black pixels of an image inside a rectangle.
    static Pixels BlackIn(PixelBufferObject* image, PortRect r) {
        Pixels out;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h)
                if (IsBlack(image, h, v)) out.insert({h, v});
        return out;
    }
    static void Fill(PixelBufferObject* image, PortRect r, bool black) {
        ASSERT_TRUE(SetPort(&image->buffer));
        SetPortNormalColors();
        if (black) DrawRectPaint(r);
        else DrawRectErase(r);
        ResetPort();
    }
    static Pixels Square(int h, int v, int side) {
        Pixels out;
        for (int y = v; y < v + side; ++y)
            for (int x = h; x < h + side; ++x) out.insert({x, y});
        return out;
    }
    // Every pixel of the picture and the mask over the area, for
    // bit-for-bit comparison.
    std::vector<ColorValue> Snapshot() {
        std::vector<ColorValue> out;
        for (PixelBufferObject* image : {Picture(), Mask()})
            for (int v = kArea.top; v < kArea.bottom; ++v)
                for (int h = kArea.left; h < kArea.right; ++h) out.push_back(At(image, h, v));
        return out;
    }
    static constexpr PortRect kArea{0, 0, 40, 60};
    ObjectHandle canvas_ = nullptr;
    BitmapObjectView* view_of_ = nullptr;
};

}  // namespace paint_test
