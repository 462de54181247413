/*
 * Starts and ends the utility library and keeps its few program-wide values in plain statics.
 * InitUtilityLibrary has to run first: it sets the started flag that CheckUtilityStartup and
 * InitUtilityDisplay need before they can answer true. TermUtilityLibrary empties the stores of
 * other modules and then resets the statics.
 */
#include "platform/util/startup.h"

#include <ctime>

#include "platform/util/case_tables.h"
#include "platform/util/errors.h"
#include "platform/util/files.h"
#include "platform/util/memory_release.h"
#include "platform/util/paths.h"
#include "platform/util/random.h"
#include "platform/util/resources.h"
#include "platform/util/ticks.h"

uint16_t PendingFatalMessageId = 0;

namespace {

bool started = false;
bool displayReady = false;
void* instanceHandle = nullptr;
void* applicationObject = nullptr;

// Folding to one case first must not change the outcome of a later fold or comparison.
bool CaseTablesConsistent() {
    for (int c = 0; c < 256; ++c) {
        if (UpperCaseTable[LowerCaseTable[c]] != UpperCaseTable[c]) return false;
        if (LowerCaseTable[UpperCaseTable[c]] != LowerCaseTable[c]) return false;
        if (FoldCompareTable[LowerCaseTable[c]] != FoldCompareTable[UpperCaseTable[c]]) return false;
    }
    return true;
}

}  // namespace

bool InitUtilityLibrary(void* instance) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    instanceHandle = instance;
    SetUtilityError(0, nullptr);
    PendingFatalMessageId = 0;
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    // The nanoseconds are mixed in so that two starts within the same second can get different
    // seeds.
    SetRandomSeed(uint64_t(real.tv_sec) * 1000000007ULL ^ uint64_t(real.tv_nsec));
    started = true;
    return true;
}

void* GetUtilityInstance() { return instanceHandle; }

bool CheckUtilityStartup() {
    if (!started || !CaseTablesConsistent()) return false;
    // The record starts zeroed, so a time that cannot be turned into a date leaves month 0 and
    // fails the range test.
    DateTimeRecord now{};
    GetDateTimeRecord(&now);
    return now.month >= 1 && now.month <= 12 && now.weekday >= 1 && now.weekday <= 7;
}

bool InitUtilityDisplay() {
    displayReady = started;
    return displayReady;
}

void SetApplicationObject(void* object) { applicationObject = object; }

void* GetApplicationObject() { return applicationObject; }

void TermUtilityLibrary() {
    CloseAllScriptFiles();
    FreeResourceModules();
    ClearMemoryReleasers();
    ClearDriveFolders();
    SetUtilityError(0, nullptr);
    applicationObject = nullptr;
    instanceHandle = nullptr;
    displayReady = false;
    started = false;
}

bool IsUtilityLibraryStarted() { return started; }
