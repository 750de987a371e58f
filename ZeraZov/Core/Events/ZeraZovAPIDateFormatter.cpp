/*
 * Converts between timestamps and the API's UTC text form "yyyy-MM-ddTHH:mm:ss.SSSZ". Parsing also
 * accepts the form without the three millisecond digits, while formatting always writes them. Text
 * is first read into a millisecond time wide enough for any four-digit year, and onTheClock then
 * rejects results that Date cannot hold. The free functions go through the one shared formatter,
 * and unixNanosString gives the nanosecond count since the epoch as decimal text.
 */
#include "ZeraZov/Core/Events/ZeraZovAPIDateFormatter.h"

#include <chrono>
#include <string>

namespace zerazov {
namespace {

using Date = ZeraZovAPIDateFormatter::Date;
// Wide enough for every year the text can hold, unlike Date.
using Milliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

// "yyyy-MM-ddTHH:mm:ss", then ".SSSZ" or "Z".
constexpr std::size_t kSecondsLength = 19;

// Does no bounds check, so callers must first ensure the text is long enough. Only ASCII digits
// are accepted, so a sign or space yields nullopt; "0042" reads as 42.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Writes the value's last `count` decimal digits over text[at, at + count).
void putDigits(std::string& text, std::size_t at, std::size_t count, int value) {
    // Fills the field from right to left. For example, value 7 with count 2 writes "07", and 2024
    // with count 4 writes "2024".
    for (std::size_t i = at + count; i-- > at; value /= 10) text[i] = static_cast<char>('0' + value % 10);
}

bool separatorsMatch(std::string_view text) {
    return text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' && text[16] == ':';
}

// The date and time of "yyyy-MM-ddTHH:mm:ss" at the start of the text.
std::optional<Milliseconds> parseSeconds(std::string_view text) {
    // Separators sit at 4, 7, 10, 13 and 16. Both callers have already checked the length is at
    // least 19.
    if (!separatorsMatch(text)) return std::nullopt;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // year_month_day::ok rejects dates such as the 30th of February. A leap second written as 60
    // is also rejected.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
           std::chrono::seconds{*second};
}

std::optional<Milliseconds> parseWithMilliseconds(std::string_view text) {
    // Exactly 24 characters, with '.' at index 19 and 'Z' at index 23. For example, "...:05.250Z"
    // adds 250 ms to the whole seconds.
    if (text.size() != kSecondsLength + 5 || text[kSecondsLength] != '.' || text.back() != 'Z') return std::nullopt;
    const auto fraction = digits(text, kSecondsLength + 1, 3);
    const auto whole = parseSeconds(text);
    if (!fraction || !whole) return std::nullopt;
    return *whole + std::chrono::milliseconds{*fraction};
}

std::optional<Milliseconds> parseWithSeconds(std::string_view text) {
    // Exactly 20 characters, ending in 'Z' at index 19.
    if (text.size() != kSecondsLength + 1 || text.back() != 'Z') return std::nullopt;
    return parseSeconds(text);
}

// The clock counts nanoseconds in 64 bits, from 1677 to 2262 only; a stored date
// outside would wrap around into some other date.
std::optional<Date> onTheClock(std::optional<Milliseconds> time) {
    // Rounding inward keeps both bounds representable once cast back to Date's finer duration.
    static constexpr auto earliest = std::chrono::ceil<std::chrono::milliseconds>(Date::min());
    static constexpr auto latest = std::chrono::floor<std::chrono::milliseconds>(Date::max());
    if (!time || *time < earliest || *time > latest) return std::nullopt;
    return std::chrono::time_point_cast<Date::duration>(*time);
}

}  // namespace

const ZeraZovAPIDateFormatter& ZeraZovAPIDateFormatter::shared() {
    static const ZeraZovAPIDateFormatter formatter;
    return formatter;
}

std::optional<ZeraZovAPIDateFormatter::Date> ZeraZovAPIDateFormatter::date(std::string_view text) const {
    // Tries the millisecond form first. Any text fitting neither form yields nullopt.
    auto time = parseWithMilliseconds(text);
    if (!time) time = parseWithSeconds(text);
    return onTheClock(time);
}

// Every event's record holds one: digits put in place, where formatting took a
// sizeable share of writing the record. The clock's years (1677 to 2262) all
// have four digits.
std::string ZeraZovAPIDateFormatter::string(Date date) const {
    // Flooring keeps times before 1970 correct. For example, one millisecond before the epoch
    // belongs to 1969-12-31 at 23:59:59.999, not to 1970-01-01.
    const auto inMilliseconds = std::chrono::floor<std::chrono::milliseconds>(date);
    const auto day = std::chrono::floor<std::chrono::days>(inMilliseconds);
    const std::chrono::year_month_day calendar{day};
    const std::chrono::hh_mm_ss time{inMilliseconds - day};
    // The template holds every separator, and each digit field below is overwritten.
    std::string text = "0000-00-00T00:00:00.000Z";
    putDigits(text, 0, 4, static_cast<int>(calendar.year()));
    putDigits(text, 5, 2, static_cast<int>(static_cast<unsigned>(calendar.month())));
    putDigits(text, 8, 2, static_cast<int>(static_cast<unsigned>(calendar.day())));
    putDigits(text, 11, 2, static_cast<int>(time.hours().count()));
    putDigits(text, 14, 2, static_cast<int>(time.minutes().count()));
    putDigits(text, 17, 2, static_cast<int>(time.seconds().count()));
    // With a millisecond input, subseconds ranges from 0 to 999 and fills the three digits.
    putDigits(text, 20, 3, static_cast<int>(time.subseconds().count()));
    return text;
}

std::string toISO8601String(ZeraZovAPIDateFormatter::Date date) {
    return ZeraZovAPIDateFormatter::shared().string(date);
}

std::optional<ZeraZovAPIDateFormatter::Date> toISO8601Date(std::string_view text) {
    return ZeraZovAPIDateFormatter::shared().date(text);
}

std::string unixNanosString(ZeraZovAPIDateFormatter::Date date) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    // Any time before the epoch is written as "0".
    if (nanoseconds < 0) return "0";
    return std::to_string(static_cast<std::uint64_t>(nanoseconds));
}

std::string nowUnixNanosString() { return unixNanosString(std::chrono::system_clock::now()); }

}  // namespace zerazov
