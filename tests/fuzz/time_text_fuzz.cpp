// libFuzzer target: the times of --from and --to on any text, against a
// reader written apart from the core: the forms as a pattern of digits and
// separators, the calendar of std::chrono. Of the forms with a real day and
// time, the seconds are std::chrono's and read back as the text; of the
// forms otherwise, the fault names the day or the time that does not exist;
// of no form, the fault says so.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/time_text.h"

namespace {

using flowarc::IsoTimeRead;

[[noreturn]] void Fail(const char* what, std::string_view text, const IsoTimeRead& read) {
    std::fprintf(stderr, "time text: %s: \"%.*s\" read as fault %d, %lld s\n", what, static_cast<int>(text.size()),
                 text.data(), static_cast<int>(read.fault), static_cast<long long>(read.seconds));
    std::abort();
}

// 'd' a digit, 'T' the date and time's separator, anything else itself.
constexpr std::string_view Pattern = "dddd-dd-ddTdd:dd:dd";

bool OfTheForms(std::string_view text) {
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool fits = Pattern[i] == 'd'   ? c >= '0' && c <= '9'
                          : Pattern[i] == 'T' ? c == 'T' || c == ' '
                                              : c == Pattern[i];
        if (!fits) return false;
    }
    return true;
}

int Field(std::string_view text, std::size_t at, std::size_t length) {
    if (at >= text.size()) return 0;
    int v = 0;
    for (std::size_t i = at; i < at + length; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IsoTimeRead read = flowarc::ReadIsoDateTime(text);
    if (!OfTheForms(text)) {
        if (read.fault != IsoTimeRead::Fault::Form) Fail("not of the forms, yet not refused for its form", text, read);
        return 0;
    }
    const int year = Field(text, 0, 4), month = Field(text, 5, 2), day = Field(text, 8, 2);
    const int hour = Field(text, 11, 2), minute = Field(text, 14, 2), second = Field(text, 17, 2);
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (year < 1 || !date.ok()) {
        if (read.fault != IsoTimeRead::Fault::NoSuchDay) Fail("no such day, not said so", text, read);
        return 0;
    }
    if (hour > 23 || minute > 59 || second > 59) {
        if (read.fault != IsoTimeRead::Fault::NoSuchTime) Fail("no such time, not said so", text, read);
        return 0;
    }
    if (read.fault != IsoTimeRead::Fault::None) Fail("a real day and time refused", text, read);
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    if (read.seconds != days * 86'400 + hour * 3600 + minute * 60 + second) Fail("seconds not the calendar's", text, read);
    // Written back, the same time: the text with 'T', the seconds it left out as zero.
    std::string full(text);
    if (full.size() == 10) full += "T00:00";
    if (full.size() == 16) full += ":00";
    full[10] = 'T';
    if (flowarc::IsoDateTimeText(read.seconds) != full) Fail("written back as another time", text, read);
    return 0;
}
