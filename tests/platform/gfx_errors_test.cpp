// Bad input to the drawing layer: answered in the old style, never a crash.
#include <gtest/gtest.h>

#include "tests/platform/gfx_test_support.h"

namespace {

using gfxtest::MemDC;

TEST(Errors, ZeroAndNegativeSizes) {
    EXPECT_EQ(gfx::Surface::Create(0, 5, 32), nullptr);
    EXPECT_EQ(gfx::Surface::Create(5, -1, 1), nullptr);
    // The sizes are fine here, so the depth of 8 alone is refused.
    EXPECT_EQ(gfx::Surface::Create(5, 5, 8), nullptr);
    EXPECT_EQ(gfx::Surface::Create(40000, 1, 32), nullptr);
    // Each side fits in sixteen bits, but the product does not fit in memory terms: 30000 * 30000
    // pixels of 4 bytes are 3.6 billion bytes, more than a signed 32-bit number holds.
    EXPECT_EQ(gfx::Surface::Create(30000, 30000, 32), nullptr);
    EXPECT_EQ(win::CreateBitmap(0, 4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(win::CreateBitmap(4, -4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(win::CreateBitmap(4, 4, 1, 8, nullptr), nullptr);   // depth not offered
    MemDC dc(8, 8, 32);
    EXPECT_EQ(win::CreateCompatibleBitmap(dc.dc, -3, 3), nullptr);
    EXPECT_EQ(win::CreatePen(99, 1, 0), nullptr);
    EXPECT_EQ(gfx::CreatePrinterPageDC(0, 10, 300, 300), nullptr);
    EXPECT_EQ(gfx::CreatePrinterPageDC(10, 10, 0, 300), nullptr);
    // Empty and reversed shapes draw nothing.
    dc.fill(0);
    // White pen and white brushes on a zeroed surface make any stray pixel show up in the count
    // below.
    win::SelectObject(dc.dc, win::GetStockObject(win::WHITE_PEN));
    // An empty shape counts as success, unlike the bad sizes above, which fail to create anything.
    EXPECT_TRUE(win::Rectangle(dc.dc, 3, 3, 3, 6));
    EXPECT_TRUE(win::Ellipse(dc.dc, 5, 5, 5, 5));
    win::RECT reversed{6, 6, 2, 2};
    EXPECT_TRUE(win::FillRect(dc.dc, &reversed, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH))));
    win::InvertRect(dc.dc, &reversed);
    EXPECT_TRUE(win::PatBlt(dc.dc, 2, 2, 0, 5, win::WHITENESS));
    EXPECT_TRUE(win::StretchBlt(dc.dc, 0, 0, 4, 4, dc.dc, 0, 0, 0, 4, win::SRCCOPY));
    // All 8 * 8 pixels must still be zero after the whole group of calls.
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), 0), 64);
    win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_PEN));
}

TEST(Errors, CopyFromADCWithoutABitmap) {
    MemDC dst(4, 4, 32);
    // No bitmap is selected into this DC, so it has nothing to copy from and is refused just like
    // a null one.
    win::HDC bare = win::CreateCompatibleDC(nullptr);
    EXPECT_FALSE(win::BitBlt(dst.dc, 0, 0, 4, 4, bare, 0, 0, win::SRCCOPY));
    EXPECT_FALSE(win::BitBlt(dst.dc, 0, 0, 4, 4, nullptr, 0, 0, win::SRCCOPY));
    EXPECT_FALSE(win::StretchBlt(dst.dc, 0, 0, 4, 4, bare, 0, 0, 2, 2, win::SRCAND));
    // Operations that read no source need none.
    EXPECT_TRUE(win::BitBlt(dst.dc, 0, 0, 4, 4, nullptr, 0, 0, win::WHITENESS));
    // The far corner is checked to show that the fill covered the full 4 x 4 area. White is stored
    // with a zero top byte.
    EXPECT_EQ(dst.at(3, 3), 0x00FFFFFFu);
    win::DeleteDC(bare);
}

TEST(Errors, DeletingASelectedObjectIsRefused) {
    MemDC dc(4, 4, 32);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0);
    win::HBRUSH brush = win::CreateSolidBrush(0);
    win::HBITMAP bm = win::CreateBitmap(2, 2, 1, 1, nullptr);
    win::HDC other = win::CreateCompatibleDC(nullptr);
    // The previous objects are kept because each must be selected again before its replacement can
    // be deleted.
    win::HGDIOBJ oldPen = win::SelectObject(dc.dc, pen);
    win::HGDIOBJ oldBrush = win::SelectObject(dc.dc, brush);
    win::HGDIOBJ oldBitmap = win::SelectObject(other, bm);
    EXPECT_FALSE(win::DeleteObject(pen));
    EXPECT_FALSE(win::DeleteObject(brush));
    EXPECT_FALSE(win::DeleteObject(bm));
    // A bitmap lives in one DC at a time.
    EXPECT_EQ(win::SelectObject(dc.dc, bm), nullptr);
    // Held by a saved state only: still refused.
    win::SaveDC(dc.dc);
    // The live state now holds the old pen, so the state saved just above is the only holder of
    // the new one.
    win::SelectObject(dc.dc, oldPen);
    EXPECT_FALSE(win::DeleteObject(pen));
    // -1 returns to the latest saved state, which selects the new pen again. That is why the old
    // pen has to be put back a second time before the deletes below.
    win::RestoreDC(dc.dc, -1);
    win::SelectObject(dc.dc, oldPen);
    win::SelectObject(dc.dc, oldBrush);
    win::SelectObject(other, oldBitmap);
    EXPECT_TRUE(win::DeleteObject(pen));
    EXPECT_TRUE(win::DeleteObject(brush));
    EXPECT_TRUE(win::DeleteObject(bm));
    win::DeleteDC(other);
}

TEST(Errors, DeletingADCFreesItsSelections) {
    win::HBITMAP bm = win::CreateBitmap(2, 2, 1, 1, nullptr);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::SelectObject(dc, bm);
    win::SelectObject(dc, pen);
    // The bitmap and pen are now held twice, by the live state and by a saved one that is never
    // restored. Deleting the DC has to release both holds.
    win::SaveDC(dc);
    EXPECT_TRUE(win::DeleteDC(dc));
    // The DC does not own what was selected into it: both objects outlive it and are still the
    // caller's to delete.
    EXPECT_TRUE(win::DeleteObject(bm));
    EXPECT_TRUE(win::DeleteObject(pen));
}

TEST(Errors, CoordinatesBeyondSixteenBits) {
    MemDC dc(8, 8, 32);
    dc.fill(0);
    EXPECT_FALSE(win::Rectangle(dc.dc, 0, 0, 70000, 5));
    EXPECT_FALSE(win::Ellipse(dc.dc, -40000, 0, 5, 5));
    // 32768 here and -32769 below are the first values outside the signed 16-bit range.
    EXPECT_FALSE(win::MoveToEx(dc.dc, 32768, 0, nullptr));
    EXPECT_FALSE(win::LineTo(dc.dc, 0, -32769));
    // The limit applies to the far edge as well: 0 + 40000 is above 32767, while the wide fill
    // near the end, -32768 + 65535, stops exactly at 32767.
    EXPECT_FALSE(win::PatBlt(dc.dc, 0, 0, 40000, 2, win::WHITENESS));
    EXPECT_FALSE(win::BitBlt(dc.dc, 40000, 0, 2, 2, dc.dc, 0, 0, win::SRCCOPY));
    EXPECT_EQ(win::CreateRectRgn(0, 0, 100000, 1), nullptr);
    EXPECT_EQ(win::SetPixel(dc.dc, 99999, 0, 0x00FFFFFF), win::CLR_INVALID);
    // One vertex out of range is enough to refuse the whole figure; the other two are valid.
    win::POINT pts[3] = {{0, 0}, {50000, 0}, {0, 5}};
    EXPECT_FALSE(win::Polygon(dc.dc, pts, 3));
    EXPECT_FALSE(win::Polyline(dc.dc, pts, 3));
    EXPECT_EQ(win::IntersectClipRect(dc.dc, 0, 0, 1 << 20, 2), win::ERROR);
    // The refused calls must not have drawn even the part that would have fitted.
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), 0), 64);
    // The largest coordinates still work and are clipped.
    EXPECT_TRUE(win::PatBlt(dc.dc, -32768, -32768, 32767 + 32768, 32767 + 32768, win::WHITENESS));
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), 0x00FFFFFF), 64);
    EXPECT_TRUE(win::Ellipse(dc.dc, -32768, -32768, 32767, 32767));
}

TEST(Errors, StaleAndWrongHandles) {
    // The pen and the DC are deleted first and then used, while the region stays alive to serve as
    // a valid argument and as a handle of the wrong kind.
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0);
    win::HRGN rgn = win::CreateRectRgn(0, 0, 2, 2);
    EXPECT_TRUE(win::DeleteObject(pen));
    EXPECT_TRUE(win::DeleteDC(dc));
    // Everything given a deleted handle answers the failure value.
    EXPECT_FALSE(win::DeleteObject(pen));
    EXPECT_FALSE(win::DeleteDC(dc));
    // The failure value depends on the function: null for a handle, CLR_INVALID for a colour, zero
    // for a count or a truth value.
    EXPECT_EQ(win::SelectObject(dc, rgn), nullptr);
    EXPECT_EQ(win::SetTextColor(dc, 0), win::CLR_INVALID);
    EXPECT_FALSE(win::Rectangle(dc, 0, 0, 1, 1));
    EXPECT_EQ(win::GetPixel(dc, 0, 0), win::CLR_INVALID);
    EXPECT_EQ(win::SaveDC(dc), 0);
    EXPECT_EQ(win::GetObject(pen, 16, nullptr), 0);
    EXPECT_EQ(win::GetDeviceCaps(dc, win::BITSPIXEL), 0);
    // A region handle where a brush belongs.
    MemDC live(2, 2, 32);
    EXPECT_EQ(win::FillRect(live.dc, nullptr, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH))), 0);
    win::RECT r{0, 0, 2, 2};
    // The casts get past the compiler, so the kind of object has to be checked when the call runs.
    // The same goes for the bitmap passed as a region below.
    EXPECT_EQ(win::FillRect(live.dc, &r, reinterpret_cast<win::HBRUSH>(rgn)), 0);
    EXPECT_EQ(win::CombineRgn(rgn, rgn, reinterpret_cast<win::HRGN>(live.bitmap), win::RGN_OR), win::ERROR);
    EXPECT_EQ(win::CombineRgn(rgn, rgn, rgn, 42), win::ERROR);
    // Nothing has been saved on this DC, so there is no state 3 to return to, and 0 never names
    // one.
    EXPECT_FALSE(win::RestoreDC(live.dc, 3));
    EXPECT_FALSE(win::RestoreDC(live.dc, 0));
    // A palette is selected with SelectPalette; SelectObject answers null for it.
    EXPECT_EQ(win::SelectObject(live.dc, win::GetStockObject(win::DEFAULT_PALETTE)), nullptr);
    win::BITMAP small{};
    EXPECT_EQ(win::GetObject(live.bitmap, 4, &small), 4);   // cut to the size given
    EXPECT_EQ(win::GetObject(live.bitmap, 0, &small), 0);
    win::DeleteObject(rgn);
}

TEST(Errors, WindowPartlyOffItsSurface) {
    auto surface = gfx::Surface::Create(10, 10, 32);
    // The DC's origin lies at surface point (-5, 6), so DC point (5, 0) is surface point (0, 6)
    // and DC columns 0 to 4 fall off the left edge. The DC gets a bare pointer, so it is deleted
    // before the surface goes away.
    win::HDC dc = gfx::CreateSurfaceDC(surface.get(), {-5, 6}, gfx::Region(win::RECT{0, 0, 20, 20}));
    EXPECT_TRUE(win::PatBlt(dc, 0, 0, 20, 20, win::WHITENESS));
    // Only the part of the window on the surface: x 0..14, y 6..9.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(surface->pixel(x, y), y >= 6 ? 0x00FFFFFFu : 0u) << x << "," << y;
    EXPECT_TRUE(win::Ellipse(dc, 0, 0, 20, 20));
    // Source and target overlap on one surface, and both reach past its edges.
    EXPECT_TRUE(win::BitBlt(dc, 0, 0, 20, 20, dc, 3, 3, win::SRCCOPY));
    EXPECT_TRUE(win::ScrollDC(dc, 4, 4, nullptr, nullptr, nullptr, nullptr));
    // Whatever the three calls drew, the rows above the window must stay untouched.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(surface->pixel(x, y), 0u) << x << "," << y;
    win::DeleteDC(dc);
}

}  // namespace

namespace {

TEST(Errors, ScalingToHugeDeviceCoordinatesStaysClipped) {
    gfxtest::MemDC src(4, 4, 32), dc(16, 16, 32);
    src.fill(0x00FFFFFF);
    // The mode has to come first, because the fixed modes ignore the extents set below.
    win::SetMapMode(dc.dc, win::MM_ANISOTROPIC);
    win::SetWindowExtEx(dc.dc, 1, 1, nullptr);
    win::SetViewportExtEx(dc.dc, 30000, 30000, nullptr);
    // One logical unit is 30000 pixels, so the left edge lies at -900,000,000 and the right edge
    // at 83,010,000. The picture covers the whole surface, and all 16 * 16 pixels turn white.
    EXPECT_TRUE(win::StretchBlt(dc.dc, -30000, -30000, 32767, 32767, src.dc, 0, 0, 4, 4, win::SRCCOPY));
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), 0x00FFFFFF), 256);
    EXPECT_TRUE(win::Ellipse(dc.dc, -30000, -30000, 30000, 30000));
    // The scaled width is 65535 * 30000 = 1,966,050,000, still just within a signed 32-bit number.
    EXPECT_TRUE(win::PatBlt(dc.dc, -32768, -32768, 65535, 65535, win::BLACKNESS));
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), 0), 256);
}

}  // namespace
