// Change reports: the text that record comparisons build, one entry per
// property whose values differ, for a script command that lists them.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"

// The delimiter used when a caller passes 0.
constexpr uint8_t kDefaultReportDelimiter = ',';

// Appends one entry to the text in `report`:
//   name [delimiter other] [delimiter own] return
// where a value given as null is left out with its delimiter. The name and
// values are counted strings. Answers false (the report unchanged) when the
// handle is null or cannot grow.
bool ReportPropertyChange(Handle report, const unsigned char* name, const unsigned char* otherValue,
                          const unsigned char* ownValue, uint8_t delimiter);
