// The colour, font and print dialogs, and the print device's PDF output.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "platform/ui/commdlg.h"
#include "platform/ui/print_device.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

// Runs the modal colour, font and print dialogs without a user, then checks the structures they
// fill and the PDF that the print device writes. A dialog call does not return until the dialog
// closes, so each test first installs a hook or a list of answers that works the controls from
// inside it. Hooks are also called for message boxes the dialog raises, and tell them apart by
// name. The closing command is posted, not sent, so that it is handled after the hook has
// returned.
class UiChooseDialogsTest : public UiTest {};

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps the bytes as written, which the offset checks on the PDF need.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(UiChooseDialogsTest, ColourFromASwatchFromTypedValuesAndCustomColours) {
    COLORREF custom[16] = {};
    CHOOSECOLOR cc;
    cc.hwndOwner = parent;
    cc.lpCustColors = custom;
    // With CC_RGBINIT the dialog starts from rgbResult, which is why the red field first shows 1.
    cc.Flags = CC_RGBINIT;
    cc.rgbResult = RGB(1, 2, 3);
    std::string initialRed;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        EXPECT_EQ(name, "ChooseColor");
        initialRed = GetDlgItemString(dlg, 706);
        // The basic colour number 9 (red) by a click on its swatch.
        SendMessage(GetDlgItem(dlg, 720 + 9), BM_CLICK, 0, 0);
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(initialRed, "1");
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
    // Typed values, kept as a custom colour.
    SetDialogTestHook([&](HWND dlg, const std::string&) {
        SetDlgItemText(dlg, 706, "10");
        SetDlgItemText(dlg, 707, "20");
        SetDlgItemText(dlg, 708, "30");
        // Command 712 stores the typed colour among the custom ones, and it lands in the caller's
        // array at index 0.
        SendMessage(dlg, WM_COMMAND, 712, 0);
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(custom[0], RGB(10, 20, 30));
    // A value out of range is refused with a message; Cancel answers FALSE.
    int boxes = 0;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        if (name == "MessageBox") {
            ++boxes;
            PostMessage(dlg, WM_COMMAND, IDOK, 0);
            return;
        }
        SetDlgItemText(dlg, 706, "300");
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
        // Both commands are queued at once. OK is refused because 300 is above 255 and the dialog
        // stays open, so the Cancel behind it is what ends the call.
        PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(boxes, 1);
    // Zero tells a cancelled dialog from one that failed, since both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    CHOOSECOLOR bad;
    bad.lStructSize = 1;
    EXPECT_FALSE(ChooseColor(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(UiChooseDialogsTest, FontFaceStyleSizeAndEffects) {
    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "Times New Roman");
    // 12 points at 96 dots an inch are 12 * 96 / 72 = 16 pixels; the minus sign asks for character
    // height.
    lf.lfHeight = -16;   // 12 points
    CHOOSEFONT cf;
    cf.hwndOwner = parent;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    std::string shownFace, shownSize;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        EXPECT_EQ(name, "ChooseFont");
        shownFace = GetDlgItemString(dlg, 1136);
        shownSize = GetDlgItemString(dlg, 1138);
        // The answer types the size, ticks a check box, picks a face and a style from the lists
        // and ends with OK.
        ApplyDialogAnswer(dlg, DialogAnswer{"", {{1138, "14"}}, {{1041, BST_CHECKED}}, {{1136, "Arial"}, {1137, "Bold Italic"}}, IDOK});
    });
    ASSERT_TRUE(ChooseFont(&cf)) << CommDlgExtendedError();
    EXPECT_EQ(shownFace, "Times New Roman");
    EXPECT_EQ(shownSize, "12");
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    // 14 * 96 / 72 = 18.67, rounded to 19. The iPointSize checked below is in tenths of a point,
    // hence 140.
    EXPECT_EQ(lf.lfHeight, -19);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(cf.iPointSize, 140);
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

TEST_F(UiChooseDialogsTest, PrintDialogChecksTheRangeAndPrintsToAPdf) {
    fs::path out = fs::temp_directory_path() / ("lumbra_ui_print_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".pdf");
    // Clears away a file from an earlier run, so that the PDF read later must come from this one.
    fs::remove(out);
    PRINTDLG pd;
    pd.hwndOwner = parent;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION;
    pd.nMinPage = 1;
    pd.nMaxPage = 5;
    int boxes = 0;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        if (name == "MessageBox") {
            ++boxes;
            EXPECT_EQ(GetDlgItemString(dlg, 21), "The page range must lie between 1 and 5.");
            // Dismisses the box, while the corrected values go to its parent, the print dialog:
            // last page 3 and 2 copies. The first page keeps its 2.
            PostMessage(dlg, WM_COMMAND, IDOK, 0);
            // Mend the range in the print dialog and press its OK again.
            ApplyDialogAnswer(GetParent(dlg), DialogAnswer{"", {{1153, "3"}, {1154, "2"}}, {}, {}, IDOK});
            return;
        }
        EXPECT_EQ(name, "Print");
        // PD_NOSELECTION disables the choice of printing the selection.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 1057)));
        CheckRadioButton(dlg, 1056, 1058, 1058);
        SetDlgItemText(dlg, 1152, "2");
        SetDlgItemText(dlg, 1153, "9");
        SetDlgItemText(dlg, 1155, out.string().c_str());
        PostMessage(dlg, WM_COMMAND, IDOK, 0);   // 9 is past the last page
    });
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_EQ(pd.nFromPage, 2);
    EXPECT_EQ(pd.nToPage, 3);
    EXPECT_EQ(pd.nCopies, 2);
    EXPECT_EQ(pd.output, out.string());
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), kPrintDpi);
    DOCINFO di;
    di.lpszDocName = "Test";
    EXPECT_EQ(EndPage(pd.hDC), SP_ERROR);   // no document yet
    ASSERT_GT(StartDoc(pd.hDC, &di), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(pd.hDC), 0);
        RECT r{100, 100, 400, 300};
        FillRect(pd.hDC, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_GT(EndPage(pd.hDC), 0);
    }
    ASSERT_GT(EndDoc(pd.hDC), 0);
    DeleteDC(pd.hDC);
    std::string pdf = ReadAll(out);
    ASSERT_GT(pdf.size(), 100u);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
    EXPECT_NE(pdf.find("/Type /Pages /Count 2"), std::string::npos);
    // In points of 1/72 inch, 612 by 792 is a page of 8.5 by 11 inches.
    EXPECT_NE(pdf.find("/MediaBox [0 0 612.00 792.00]"), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    // Every offset of the cross-reference table points at its object.
    size_t xref = pdf.find("\nxref\n");
    ASSERT_NE(xref, std::string::npos);
    std::istringstream table(pdf.substr(xref + 6));
    int first = 0, count = 0;
    table >> first >> count;
    ASSERT_EQ(count, 9);   // free entry, catalog, pages, 2 x (page, contents, image)
    std::string offset, gen, kind;
    // Entry 0 heads the list of free objects and has no object to point at, so it is read and
    // passed over.
    table >> offset >> gen >> kind;
    for (int i = 1; i < count; ++i) {
        table >> offset >> gen >> kind;
        // Compares as many characters as the number has digits plus the 6 of " 0 obj": for object
        // 3 the 7 characters "3 0 obj".
        EXPECT_EQ(pdf.compare(size_t(std::stoul(offset)), std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
    }
    fs::remove(out);
    // Cancelling answers FALSE without a DC; print setup keeps only the output.
    SetDialogAnswers({DialogAnswer{"Print", {}, {}, {}, IDCANCEL}});
    // Cleared because the earlier handle was deleted; a value found here afterwards would have to
    // come from the cancelled dialog.
    pd.hDC = nullptr;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(pd.hDC, nullptr);
    pd.Flags = PD_PRINTSETUP;
    SetDialogAnswers({DialogAnswer{"PrintSetup", {{1155, "/tmp/other.pdf"}}, {}, {}, IDOK}});
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(pd.output, "/tmp/other.pdf");
}

TEST_F(UiChooseDialogsTest, PdfWriterRefusesWhatItCannotWrite) {
    std::string error;
    EXPECT_FALSE(WritePdf("/tmp/never.pdf", {}, 150, &error));
    EXPECT_EQ(error, "no pages");
    auto page = gfx::Surface::Create(10, 10, 32);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(WritePdf("/nonexistent-folder/x.pdf", {page.get()}, 150, &error));
    EXPECT_EQ(error, "cannot create /nonexistent-folder/x.pdf");
    auto mono = gfx::Surface::Create(10, 10, 1);
    // Pages are counted from 1 in the message, and a surface of one bit a pixel is refused.
    EXPECT_FALSE(WritePdf("/tmp/never.pdf", {mono.get()}, 150, &error));
    EXPECT_EQ(error, "page 1 is not a colour surface");
}

}  // namespace
}  // namespace uitest
