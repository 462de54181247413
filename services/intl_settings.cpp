/*
 * Builds the two fixed-layout international records and answers reads from them. A read goes
 * through RecordBytes to GetIntlRecord, which runs LoadIntlSettings when the holder is stale or a
 * handle is missing. The load lays WIN.INI's values over the shipped ones in a local array and
 * copies the finished array into the handle. A reload refills existing handles in place, so a
 * handle fetched earlier stays valid until FreeIntlSettings.
 */
#include "services/intl_settings.h"

#include <array>
#include <cstring>

#include "platform/sys/profile.h"
#include "platform/util/case_tables.h"

namespace {

using Intl0 = std::array<uint8_t, kIntl0Size>;
using Intl1 = std::array<uint8_t, kIntl1Size>;

// Zeroes the whole field first, so a shorter text leaves no old characters behind. A text that
// fills the field gets no terminator, so readers must stop at the field's size.
void PutText(uint8_t* record, uint32_t offset, uint32_t size, const char* text) {
    for (uint32_t i = 0; i < size; ++i) record[offset + i] = 0;
    for (uint32_t i = 0; i < size && text[i] != 0; ++i) record[offset + i] = uint8_t(text[i]);
}

// The name may have at most 15 characters, since the length byte shares its 16-byte slot.
void PutName(uint8_t* record, uint32_t offset, const char* name) {
    const size_t n = std::strlen(name);
    record[offset] = uint8_t(n);
    std::memcpy(record + offset + 1, name, n);
}

// The shipped number and time record.
Intl0 ShippedIntl0() {
    using namespace intl0;
    Intl0 r{};
    r[kDecimalPoint] = '.';
    r[kThousandsSeparator] = ',';
    r[kListSeparator] = ';';
    PutText(r.data(), kCurrency, 3, "$");
    // All four currency bits: leading zero, decimals, minus sign and symbol first (0x80 + 0x40 +
    // 0x20 + 0x10).
    r[kCurrencyFormat] = 0xF0;
    r[kShortDateOrder] = 0;
    r[kShortDateFormat] = 0;
    r[kDateSeparator] = '/';
    r[kTimeCycle] = kCycle24;
    r[kTimeFormat] = 0xF0;
    PutText(r.data(), kMorning, 4, "AM");
    PutText(r.data(), kEvening, 4, "PM");
    r[kTimeSeparator] = ':';
    r[kMetric] = 255;
    return r;
}

constexpr const char* kShippedDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kShippedMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// The shipped names and long-date record.
Intl1 ShippedIntl1() {
    using namespace intl1;
    Intl1 r{};
    // Saturday's slot starts at 6 * 16 = 96 and ends at 112, where the month names begin.
    for (uint32_t i = 0; i < 7; ++i) PutName(r.data(), kDayNames + i * kNameSlot, kShippedDayNames[i]);
    for (uint32_t i = 0; i < 12; ++i) PutName(r.data(), kMonthNames + i * kNameSlot, kShippedMonthNames[i]);
    r[kLongDateOrder] = kOrderMonthDayYear;
    r[kDayZeroAndYear] = 0;
    r[kAbbreviationLength] = 3;
    PutText(r.data(), kAfterWeekday, kSeparatorSize, ", ");
    PutText(r.data(), kAfterSecond, kSeparatorSize, " ");
    PutText(r.data(), kAfterThird, kSeparatorSize, ", ");
    return r;
}

// WIN.INI's iCountry to the region code of the version word.
constexpr struct {
    int country;
    uint8_t region;
} kCountryRegions[] = {{2, 11},  {31, 5},  {32, 6},  {34, 8},  {39, 4},   {41, 18}, {44, 2},
                       {45, 9},  {46, 12}, {49, 3},  {61, 15}, {351, 10}, {358, 17}};

// A country outside the table gets region 0.
uint8_t RegionOfCountry(int country) {
    for (const auto& row : kCountryRegions)
        if (row.country == country) return row.region;
    return 0;
}

constexpr const char* kSection = "intl";
// Marks a missing or empty number key, which leaves 0 usable as a value: iCurrDigits=0 turns
// decimals off.
constexpr int kAbsent = -1;

// The handles are indexed by record number. Starting stale makes the first request load them.
struct Holder {
    Handle records[2] = {nullptr, nullptr};
    bool stale = true;
};
Holder holder;

std::string ReadText(const char* key, const char* defaultValue, int maxChars) {
    char buffer[256] = {0};
    // The extra one is room for the terminating zero, so maxChars may be at most 255.
    win::GetProfileString(kSection, key, defaultValue, buffer, maxChars + 1);
    return buffer;
}

// An empty key counts as missing, so that it leaves the shipped value.
int ReadInt(const char* key) {
    if (ReadText(key, "", 255).empty()) return kAbsent;
    return win::GetProfileInt(kSection, key, kAbsent);
}

// Each key that is present replaces its own field and the others keep their values. The country
// goes back to the caller, which stamps the same region on the names record.
void ApplyWinIni(Intl0& r, int* country) {
    using namespace intl0;
    // The fifth byte stays zero and ends the text even when all 4 characters of the field are
    // used.
    char morning[5] = {0};
    char evening[5] = {0};
    std::memcpy(morning, r.data() + kMorning, 4);
    std::memcpy(evening, r.data() + kEvening, 4);

    *country = ReadInt("iCountry");
    const int currDigits = ReadInt("iCurrDigits");
    const int currency = ReadInt("iCurrency");
    const int date = ReadInt("iDate");
    const int measure = ReadInt("iMeasure");
    const int time = ReadInt("iTime");
    const int hourZero = ReadInt("iTLzero");
    const std::string s1159 = ReadText("s1159", morning, 4);
    const std::string s2359 = ReadText("s2359", evening, 4);
    const std::string currencySymbol = ReadText("sCurrency", "", 3);
    const std::string thousand = ReadText("sThousand", "", 1);
    const std::string decimal = ReadText("sDecimal", "", 1);
    const std::string dateSeparator = ReadText("sDate", "", 1);
    const std::string timeSeparator = ReadText("sTime", "", 1);
    const std::string list = ReadText("sList", "", 1);

    if (*country != kAbsent) {
        r[kVersion] = 0;
        // Country 49, for example, gives the version bytes 0 and 3.
        r[kVersion + 1] = RegionOfCountry(*country);
    }
    if (!decimal.empty()) r[kDecimalPoint] = uint8_t(decimal[0]);
    if (!thousand.empty()) r[kThousandsSeparator] = uint8_t(thousand[0]);
    if (!list.empty()) r[kListSeparator] = uint8_t(list[0]);
    if (!currencySymbol.empty()) {
        r[kCurrency] = uint8_t(currencySymbol[0]);
        // A shorter symbol is filled up with zeros: "kr" is stored as k, r, 0.
        r[kCurrency + 1] = currencySymbol.size() > 1 ? uint8_t(currencySymbol[1]) : 0;
        r[kCurrency + 2] = currencySymbol.size() > 2 ? uint8_t(currencySymbol[2]) : 0;
    }
    if (currency != kAbsent) {
        // In WIN.INI, 1 and 3 put the symbol after the amount, 0 and 2 before it.
        if (currency == 1 || currency == 3)
            r[kCurrencyFormat] &= uint8_t(~kCurrencySymbolFirst);
        else
            r[kCurrencyFormat] |= kCurrencySymbolFirst;
    }
    if (currDigits != kAbsent) {
        // The record keeps only whether there are decimals, not how many: 2 and 3 both set the
        // bit.
        if (currDigits != 0)
            r[kCurrencyFormat] |= kCurrencyDecimals;
        else
            r[kCurrencyFormat] &= uint8_t(~kCurrencyDecimals);
    }
    if (date != kAbsent) r[kShortDateOrder] = uint8_t(date);
    if (!dateSeparator.empty()) r[kDateSeparator] = uint8_t(dateSeparator[0]);
    if (time != kAbsent) r[kTimeCycle] = time == 1 ? kCycle24 : kCycle12;
    if (hourZero != kAbsent) {
        if (hourZero == 1)
            r[kTimeFormat] |= kHourLeadingZero;
        else
            r[kTimeFormat] &= uint8_t(~kHourLeadingZero);
    }
    // The sense is reversed: iMeasure 1 means U.S. units and is stored as 0, while 0 means metric
    // and is stored as 1.
    if (measure != kAbsent) r[kMetric] = measure == 1 ? 0 : 1;
    if (!timeSeparator.empty()) r[kTimeSeparator] = uint8_t(timeSeparator[0]);
    // Needs no test for empty: a missing key has already returned the current text as its default.
    PutText(r.data(), kMorning, 4, s1159.c_str());
    PutText(r.data(), kEvening, 4, s2359.c_str());
}

bool IsLongDateSeparator(char c) { return c == ' ' || c == '.' || c == ','; }

// The separator characters at `at` (at most 4) into a 4-byte field.
size_t TakeSeparator(const std::string& format, size_t at, uint8_t* field) {
    // Cleared first, so a picture without a separator here does not keep the earlier one.
    for (uint32_t i = 0; i < intl1::kSeparatorSize; ++i) field[i] = 0;
    uint32_t n = 0;
    while (at < format.size() && IsLongDateSeparator(format[at])) {
        // Characters past the fourth are skipped but not stored, so parsing still resumes at the
        // next element.
        if (n < intl1::kSeparatorSize) field[n++] = uint8_t(format[at]);
        ++at;
    }
    return at;
}

size_t SkipApostrophes(const std::string& format, size_t at) {
    while (at < format.size() && format[at] == '\'') ++at;
    return at;
}

size_t SkipRun(const std::string& format, size_t at, char letter) {
    while (at < format.size() && format[at] == letter) ++at;
    return at;
}

// The long-date rules of a WIN.INI long date such as "dddd, MMMM dd, yyyy".
// A weekday is a run of three or more d's; a shorter run is the day of the
// month, so "dd MMMM yyyy" keeps its day (the weekday separator then stays
// as it was, since the long date always begins with the weekday).
void ApplyLongDate(Intl1& r, const std::string& sLongDate) {
    using namespace intl1;
    std::string format = sLongDate;
    // Folded to lower case because the comparisons below use small letters; the cast keeps
    // characters above 127 a valid table index.
    for (char& c : format) c = char(LowerCaseTable[uint8_t(c)]);

    size_t at = SkipApostrophes(format, 0);
    const size_t weekdayEnd = SkipRun(format, at, 'd');
    // For "dddd, MMMM dd, yyyy" the run is 4 long, ", " goes to the weekday separator and parsing
    // goes on at position 6, the first m.
    if (weekdayEnd - at >= 3) {
        at = SkipApostrophes(format, weekdayEnd);
        at = TakeSeparator(format, at, r.data() + kAfterWeekday);
        at = SkipApostrophes(format, at);
    }
    while (at < format.size() && format[at] != 'd' && format[at] != 'm' && format[at] != 'y') ++at;
    // The first date letter left decides the order; if there is none, the shipped order stays.
    if (at < format.size()) {
        const char first = format[at];
        r[kLongDateOrder] = first == 'y' ? kOrderYearMonthDay : first == 'd' ? kOrderDayMonthYear : kOrderMonthDayYear;
    }
    r[kDayZeroAndYear] = 0;
    // For "mmmm dd, yyyy" the first pass stores " ", the second sets 254 and stores ", ", and the
    // third adds the year bit, giving 255. Separators are named after the second and third parts
    // because the weekday counts as the first.
    for (int element = 0; element < 3 && at < format.size(); ++element) {
        at = SkipApostrophes(format, at);
        if (at >= format.size()) break;
        if (format.compare(at, 2, "dd") == 0)
            r[kDayZeroAndYear] = uint8_t(kLongDayLeadingZero | (r[kDayZeroAndYear] & kLongFourDigitYear));
        if (format.compare(at, 4, "yyyy") == 0) r[kDayZeroAndYear] |= kLongFourDigitYear;
        at = SkipRun(format, at, format[at]);
        at = SkipApostrophes(format, at);
        if (element == 0) at = TakeSeparator(format, at, r.data() + kAfterSecond);
        if (element == 1) at = TakeSeparator(format, at, r.data() + kAfterThird);
    }
}

// Allocates only when there is no handle yet; if that fails, null comes back and the caller stays
// stale.
Handle Fill(Handle handle, const uint8_t* bytes, uint32_t size) {
    if (handle == nullptr) handle = AllocHandle(size);
    if (handle != nullptr) std::memcpy(HandleData(handle), bytes, size);
    return handle;
}

void LoadIntlSettings() {
    Intl0 numbers = ShippedIntl0();
    int country = kAbsent;
    ApplyWinIni(numbers, &country);
    holder.records[kIntlNumbersAndTimes] = Fill(holder.records[kIntlNumbersAndTimes], numbers.data(), kIntl0Size);

    Intl1 names = ShippedIntl1();
    if (country != kAbsent) {
        names[intl1::kVersion] = 0;
        names[intl1::kVersion + 1] = RegionOfCountry(country);
    }
    const std::string longDate = ReadText("sLongDate", "", 63);
    if (!longDate.empty()) ApplyLongDate(names, longDate);
    holder.records[kIntlNamesAndLongDate] = Fill(holder.records[kIntlNamesAndLongDate], names.data(), kIntl1Size);
    // A record that could not be allocated is tried again on the next use.
    holder.stale = holder.records[0] == nullptr || holder.records[1] == nullptr;
}

// What readers see when memory is too short for a record: the shipped values.
const uint8_t* RecordBytes(int16_t which) {
    // Static, so the pointers handed out below stay valid; WIN.INI's values never reach these
    // copies.
    static const Intl0 shipped0 = ShippedIntl0();
    static const Intl1 shipped1 = ShippedIntl1();
    Handle h = GetIntlRecord(which);
    if (h != nullptr) return static_cast<const uint8_t*>(HandleData(h));
    return which == kIntlNumbersAndTimes ? shipped0.data() : shipped1.data();
}

}  // namespace

Handle GetIntlRecord(int16_t which) {
    // Checked before loading, because the number is used as an array index below.
    if (which != kIntlNumbersAndTimes && which != kIntlNamesAndLongDate) return nullptr;
    if (holder.stale || holder.records[0] == nullptr || holder.records[1] == nullptr) LoadIntlSettings();
    return holder.records[which];
}

// Only sets the flag; the old contents stay readable until the next request refills them.
void InvalidateIntlSettings() { holder.stale = true; }

void FreeIntlSettings() {
    FreeHandle(holder.records[0]);
    FreeHandle(holder.records[1]);
    // Forgets the freed handles and marks the holder stale again, so later requests allocate new
    // records.
    holder = Holder{};
}

// An offset beyond the record answers 0.
uint8_t IntlByte(int16_t which, uint32_t offset) {
    const uint32_t size = which == kIntlNumbersAndTimes ? kIntl0Size : kIntl1Size;
    return offset < size ? RecordBytes(which)[offset] : 0;
}

void IntlText(int16_t which, uint32_t offset, uint32_t size, unsigned char* counted) {
    const uint8_t* bytes = RecordBytes(which);
    const uint32_t recordSize = which == kIntlNumbersAndTimes ? kIntl0Size : kIntl1Size;
    // Limited before the subtraction below, which would otherwise wrap around. Offset 330 with
    // size 4 in the 332-byte record reads 2 bytes at most.
    if (offset > recordSize) offset = recordSize;
    if (size > recordSize - offset) size = recordSize - offset;
    // The length has to fit the single count byte.
    if (size > 255) size = 255;
    uint32_t n = 0;
    while (n < size && bytes[offset + n] != 0) {
        counted[1 + n] = bytes[offset + n];
        ++n;
    }
    counted[0] = uint8_t(n);
}
