/*
 * Checks how property changes are appended as text to a growing handle. Each call adds one entry,
 * and the test reads the whole handle back, so both the format and the order of entries count. A
 * second test makes growth fail through the memory limit and looks for traces in the report.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/util/change_report.h"
#include "platform/util/handles.h"
#include "util_test_support.h"

namespace {

std::string ReportText(Handle h) {
    return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

TEST(ChangeReport, EntriesAreNameThenValuesEndingInReturn) {
    Handle report = AllocHandle(0);
    Counted rect("rect");
    Counted other("0,0,10,10");
    Counted own("5,5,20,20");
    EXPECT_TRUE(ReportPropertyChange(report, rect, other, own, ','));
    EXPECT_TRUE(ReportPropertyChange(report, Counted("name"), Counted("a"), nullptr, '\t'));
    EXPECT_TRUE(ReportPropertyChange(report, Counted("script"), nullptr, Counted("b"), 0));
    EXPECT_TRUE(ReportPropertyChange(report, Counted("gone"), nullptr, nullptr, ','));
    EXPECT_TRUE(ReportPropertyChange(report, Counted("empty"), Counted(""), Counted(""), ';'));
    // A null value is left out together with its separator, while an empty one keeps it: "gone"
    // against "empty;;". Separator 0 gives a comma.
    EXPECT_EQ(ReportText(report),
              "rect,0,0,10,10,5,5,20,20\r"
              "name\ta\r"
              "script,b\r"
              "gone\r"
              "empty;;\r");
    FreeHandle(report);
}

TEST(ChangeReport, FailuresLeaveTheReportAlone) {
    EXPECT_FALSE(ReportPropertyChange(nullptr, Counted("x"), nullptr, nullptr, ','));
    Handle report = AllocHandle(0);
    ReportPropertyChange(report, Counted("a"), Counted("1"), Counted("2"), ',');
    // The new entry needs 14 bytes, return included, and only 2 are allowed.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 2);
    EXPECT_FALSE(ReportPropertyChange(report, Counted("long name"), Counted("1"), Counted("2"), ','));
    SetHandleMemoryLimit(0);
    EXPECT_EQ(ReportText(report), "a,1,2\r");
    FreeHandle(report);
}

}  // namespace
