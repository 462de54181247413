// The print device: its printers (the PDF printer, and CUPS destinations
// when `lp` is on the path: here small stand-ins for lp and lpstat in a
// folder of the test's own), a job handed to lp as an argument vector, the
// print dialog's printer list, bands, the printing offset and the device
// mode's resolution and orientation.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/sys/config_folder.h"
#include "platform/sys/profile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/print_device.h"
#include "support/temp_folder.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class UiPrintDeviceTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_FALSE(folder_.path().empty());
        SetConfigurationFolder(folder_.path());
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        InstallPrintDevice();
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        SetConfigurationFolder("");
        UiTest::TearDown();
    }
    // Stand-ins for CUPS's lpstat (listing the destinations) and lp (noting
    // its arguments, one a line, and keeping a copy of the file it is given)
    // put first on the path.
    void FakeCups(const std::string& destinations) {
        const std::string bin = folder_.MakeFolder("bin");
        const std::string lpstat = folder_.Make("bin/lpstat", "#!/bin/sh\n[ \"$1\" = -e ] && printf '" + destinations + "'\n");
        const std::string lp = folder_.Make("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                                          folder_.path() + "/lp-args'\nfor a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" '" +
                                                          folder_.path() + "/lp-copy.pdf'\n");
        fs::permissions(lpstat, fs::perms::owner_all);
        fs::permissions(lp, fs::perms::owner_all);
        setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    }
    TempFolder folder_;
    std::string savedPath_;
};

TEST_F(UiPrintDeviceTest, WithoutCupsThereIsThePdfPrinterAlone) {
    setenv("PATH", folder_.MakeFolder("empty").c_str(), 1);
    EXPECT_FALSE(CupsAvailable());
    EXPECT_EQ(PrinterNames(), std::vector<std::string>{kPdfPrinterName});
    EXPECT_EQ(DefaultPrinterName(), kPdfPrinterName);
    EXPECT_EQ(CreateIC(nullptr, "office", nullptr, nullptr), nullptr);
    HDC ic = CreateIC(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 2550);
    EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 3300);
    EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(gfx::DCSurface(ic), nullptr);   // an information context has no page
    DeleteDC(ic);
}

TEST_F(UiPrintDeviceTest, CupsDestinationsArePrintersAndAJobGoesToLpAsArguments) {
    FakeCups("office\\nlab\\nnot a name\\n");
    ASSERT_TRUE(CupsAvailable());
    EXPECT_EQ(PrinterNames(), (std::vector<std::string>{kPdfPrinterName, "office", "lab"}));
    WriteProfileString("windows", "device", "office,,");
    EXPECT_EQ(DefaultPrinterName(), "office");
    HDC dc = CreateDC(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFO info;
    info.lpszDocName = "Cards; rm -rf x";
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    RECT r{0, 0, 100, 100};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::vector<std::string> args;
    std::istringstream lines(ReadAll(folder_.path() + "/lp-args"));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "-d");
    EXPECT_EQ(args[1], "office");
    EXPECT_EQ(args[2], "-t");
    EXPECT_EQ(args[3], "Cards; rm -rf x");
    EXPECT_EQ(args[4].rfind("/tmp/lumbra-print-", 0), 0u);
    // The temporary PDF is gone once lp has it.
    EXPECT_FALSE(fs::exists(args[4]));
    EXPECT_EQ(ReadAll(folder_.path() + "/lp-copy.pdf").substr(0, 8), "%PDF-1.4");
}

TEST_F(UiPrintDeviceTest, ThePrintDialogListsThePrintersAndAnswersTheChoice) {
    FakeCups("office\\n");
    PRINTDLG pd;
    pd.hwndOwner = parent;
    pd.Flags = PD_PRINTSETUP | PD_RETURNIC;
    std::vector<std::string> listed;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        EXPECT_EQ(name, "PrintSetup");
        HWND list = GetDlgItem(dlg, 1139);
        const int count = int(SendMessage(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessage(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
        }
        SendMessage(list, CB_SETCURSEL, 1, 0);
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(listed, (std::vector<std::string>{kPdfPrinterName, "office"}));
    EXPECT_EQ(pd.device, "office");
    ASSERT_NE(pd.hDC, nullptr);
    DeleteDC(pd.hDC);
    // A kept printer that is no longer the default is refused for the default.
    pd.deviceIsDefault = true;
    SetDialogTestHook(nullptr);
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_DEFAULTDIFFERENT);
    // Without a dialog: the default printer, or no printer at all.
    PRINTDLG quiet;
    quiet.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
    ASSERT_TRUE(PrintDlg(&quiet));
    EXPECT_EQ(quiet.device, kPdfPrinterName);
    DeleteDC(quiet.hDC);
    WriteProfileString("windows", "device", "gone,,");
    PRINTDLG none;
    none.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
    EXPECT_FALSE(PrintDlg(&none));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
}

TEST_F(UiPrintDeviceTest, BandsTheOffsetTheResolutionAndTheOrientationComeFromTheDeviceMode) {
    DEVMODE mode;
    mode.dmFields = DM_PRINTQUALITY | DM_ORIENTATION;
    mode.dmPrintQuality = 100;
    mode.dmOrientation = DMORIENT_LANDSCAPE;
    mode.dmBands = 3;
    mode.dmMargin = 25;
    const std::string out = folder_.path() + "/banded.pdf";
    HDC dc = CreateDC(nullptr, kPdfPrinterName, out.c_str(), &mode);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1100 - 50);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 850 - 50);
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING, 0);
    int asked = GETPRINTINGOFFSET;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof asked, &asked, nullptr), 1);
    POINT offset{};
    EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    EXPECT_EQ(offset.x, 25);
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    // Three bands, then an empty one that ends the page.
    std::vector<RECT> bands;
    RECT band{};
    for (;;) {
        ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0);
        if (band.right <= band.left) break;
        bands.push_back(band);
        RECT all{0, 0, 1050, 800};
        if (bands.size() == 2) FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].top, 0);
    EXPECT_EQ(bands[0].bottom, 267);
    EXPECT_EQ(bands[2].bottom, 800);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string pdf = ReadAll(out);
    // The sheet (11 x 8.5 inches) holds the printable area 25 dots in.
    EXPECT_NE(pdf.find("/MediaBox [0 0 792.00 612.00]"), std::string::npos);
    EXPECT_NE(pdf.find("18.00 18.00 cm"), std::string::npos);
    EXPECT_NE(pdf.find("/Width 1050 /Height 800"), std::string::npos);
}

TEST_F(UiPrintDeviceTest, TheAbortProcedureSeesEachPagesEndAndCanStopTheJob) {
    static int calls = 0;
    static int lastCode = 1;
    static BOOL answer = TRUE;
    calls = 0;
    HDC dc = CreateDC(nullptr, kPdfPrinterName, (folder_.path() + "/a.pdf").c_str(), nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(SetAbortProc(dc, [](HDC, int code) -> BOOL {
                  ++calls;
                  lastCode = code;
                  return answer;
              }), 0);
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    EXPECT_EQ(QueryAbort(dc, 0), TRUE);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(lastCode, 0);
    SetPrintDeviceFault(SP_OUTOFDISK);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_OUTOFDISK);
    EXPECT_EQ(lastCode, SP_OUTOFDISK);
    // The job is gone: EndDoc has nothing to end.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_FALSE(fs::exists(folder_.path() + "/a.pdf"));
    // An abort procedure that answers FALSE stops the job at the page's end.
    answer = FALSE;
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    answer = TRUE;
    DeleteDC(dc);
}

}  // namespace
}  // namespace uitest
