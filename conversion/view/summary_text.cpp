#include "view/summary_text.h"

#include <charconv>

#include "text/figures_text.h"
#include "text/flow_text.h"
#include "text/plural.h"
#include "presenter/messages.h"
#include "text/time_text.h"

namespace flowarc {
namespace {

std::string Count(std::uint64_t n) { return std::to_string(n); }

std::string JsonFloat(double v) {
    // Minima and maxima are a frame's float: its shortest text, not the double's.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<float>(v));
    return ec == std::errc() ? std::string(text, end) : "null";
}

// The length of the UTF-8 sequence at s, or 0 when it is not one; its
// character in code.
std::size_t Utf8Sequence(std::string_view s, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(0);
    std::size_t n;
    std::uint32_t least;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    code = b & (0x7Fu >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::optional<std::string> FramesUnreadable(const ArchiveHeader& header) {
    if (header.ArchiveKind != SupportedArchiveKind) return std::string(UnsupportedArchiveText);
    if (header.FrameLength < MinReadableFrameLength || header.FrameLength > MaxReadableFrameLength) {
        return "длина кадра в заголовке архива " + Counted(header.FrameLength, nouns::Byte) +
               ", а прочитать кадр целиком можно при длине от " + Count(MinReadableFrameLength) + " до " +
               Count(MaxReadableFrameLength) + " байт";
    }
    return std::nullopt;
}

SummaryOutcome SummarizeArchiveFile(const std::string& archivePath, const std::optional<TimeWindow>& window,
                                    const VolumeSettings* settings, std::optional<Period> period) {
    ArchiveImage image;
    SummaryOutcome outcome;
    if (auto error = image.LoadArchiveFile(archivePath)) {
        outcome.problem = ArchiveLoadFailedText(archivePath, *error);
        return outcome;
    }
    const ArchiveHeader header = image.ReadArchiveHeader();
    if (auto problem = FramesUnreadable(header)) {
        outcome.problem = *problem;
        return outcome;
    }
    if (window) {
        outcome.range = SelectFrames(image, header.FrameLength, *window);
        KeepRange(image, header.FrameLength, *outcome.range);
    }
    outcome.summary = SummarizeArchive(image, header.FrameLength);
    if (settings) outcome.volumes = ComputeVolumes(ArchiveTimeline::Read(image, header.FrameLength), *settings, period);
    return outcome;
}

namespace {

std::string VolumeText(const VolumeFigures& v, const FlowUnit& unit) {
    return "объем " + FixedText(v.Net(), 3) + " " + unit.volume + " (прямой " + FixedText(v.forward, 3) +
           ", обратный " + FixedText(v.reverse, 3) + "), с данными " + ClockDurationText(v.secondsWithData) +
           ", без данных " + ClockDurationText(v.secondsWithoutData);
}

std::string VolumeJson(const VolumeFigures& v) {
    return ",\"net\":" + ShortestText(v.Net()) + ",\"forward\":" + ShortestText(v.forward) +
           ",\"reverse\":" + ShortestText(v.reverse) + ",\"seconds_with_data\":" + std::to_string(v.secondsWithData) +
           ",\"seconds_without_data\":" + std::to_string(v.secondsWithoutData);
}

const char* PeriodsName(Period period) { return period == Period::Hour ? "hours" : "days"; }

}  // namespace

std::string SummaryText(const std::string& archivePath, const ArchiveSummary& s, const FrameRange* range,
                        const Volumes* volumes) {
    std::string text = "Архив: " + archivePath + "\n";
    if (range) {
        text += "  диапазон: с " + DateTimeText(range->window.from) + " до " + DateTimeText(range->window.to) +
                " (не включая)\n";
    }
    text += "  длина кадра: " + Counted(s.frameLength, nouns::Byte) + "\n";
    if (range) {
        text += "  кадров в файле: " + Count(range->held) + "\n";
        text += "  в диапазоне: " + Count(s.framesHeld) + "\n";
        text += "  без верной даты и времени, не вошли: " + Count(range->withoutTime) + "\n";
    } else {
        text += "  кадров в файле: " + Count(s.framesHeld) + "\n";
        text += "  с верной датой и временем: " + Count(s.validTimestamps) + "\n";
    }
    if (s.firstTime) {
        text += "  первый по времени: " + DateTimeText(*s.firstTime) + "\n";
        text += "  последний по времени: " + DateTimeText(*s.lastTime) + "\n";
    }
    text += "  кадров с ошибкой: " + Count(s.tally.ErrorFrames()) + "\n";
    for (const UnitFigures& u : s.tally.Units()) {
        const CodeVolume* volume = volumes ? volumes->Code(u.unit) : nullptr;
        text += "  " + FlowNameText(u.unit, volume ? &volume->flowUnit : nullptr) + ": кадров " + Count(u.flow.frames);
        if (u.flow.finite == 0) {
            text += ", числовых значений нет\n";
        } else {
            text += ", мин " + FlowText(static_cast<float>(u.flow.min)) + ", сред " + FixedText(u.flow.Mean(), 6) +
                    ", макс " + FlowText(static_cast<float>(u.flow.max));
            if (u.flow.finite != u.flow.frames) {
                text += ", без числового значения " + Count(u.flow.frames - u.flow.finite);
            }
            text += "\n";
        }
        if (volume) text += "    " + VolumeText(volume->figures, volume->flowUnit) + "\n";
    }
    if (volumes && volumes->period && !volumes->codes.empty()) {
        const bool hours = *volumes->period == Period::Hour;
        text += hours ? "  по часам:" : "  по суткам:";
        if (volumes->periodsOmitted) {
            return text + " не перечислены, их " + Count(volumes->periodCount) + " на каждый код\n";
        }
        text += "\n";
        for (const PeriodVolume& p : volumes->periods) {
            const CodeVolume& code = *volumes->Code(p.unit);
            text += "    " + DateTimeText(p.start, ClockDetail::Minute) + "  " + FlowNameText(p.unit, &code.flowUnit) +
                    ": " + VolumeText(p.figures, code.flowUnit);
            if (p.figures.framesWithData != 0) {
                text += ", мин " + FlowText(p.figures.min) + " (" + DateTimeText(p.figures.minTime) + "), макс " +
                        FlowText(p.figures.max) + " (" + DateTimeText(p.figures.maxTime) + ")";
            }
            text += "\n";
        }
    }
    return text;
}

std::string SummaryJson(const std::string& archivePath, const ArchiveSummary& s, const FrameRange* range,
                        const Volumes* volumes) {
    const auto time = [](const std::optional<std::int64_t>& t) {
        return t ? JsonString(IsoDateTimeText(*t)) : std::string("null");
    };
    std::string json = "{\"archive\":" + JsonString(archivePath);
    if (range) {
        json += ",\"from\":" + time(range->window.from) + ",\"to\":" + time(range->window.to);
    }
    json += ",\"frame_length\":" + Count(s.frameLength);
    if (range) {
        json += ",\"frames\":" + Count(range->held);
        json += ",\"valid_timestamps\":" + Count(range->held - range->withoutTime);
        json += ",\"frames_in_range\":" + Count(s.framesHeld);
        json += ",\"without_time\":" + Count(range->withoutTime);
    } else {
        json += ",\"frames\":" + Count(s.framesHeld);
        json += ",\"valid_timestamps\":" + Count(s.validTimestamps);
    }
    json += ",\"first\":" + time(s.firstTime);
    json += ",\"last\":" + time(s.lastTime);
    json += ",\"error_frames\":" + Count(s.tally.ErrorFrames());
    json += ",\"units\":[";
    bool firstUnit = true;
    for (const UnitFigures& u : s.tally.Units()) {
        if (!firstUnit) json += ',';
        firstUnit = false;
        const bool any = u.flow.finite != 0;
        json += "{\"unit\":" + Count(u.unit) + ",\"frames\":" + Count(u.flow.frames) +
                ",\"finite\":" + Count(u.flow.finite);
        json += ",\"min\":" + (any ? JsonFloat(u.flow.min) : "null");
        json += ",\"mean\":" + (any ? ShortestText(u.flow.Mean()) : "null");
        json += ",\"max\":" + (any ? JsonFloat(u.flow.max) : "null");
        if (const CodeVolume* volume = volumes ? volumes->Code(u.unit) : nullptr) {
            json += ",\"volume\":{\"unit\":" + JsonString(volume->flowUnit.volume) + VolumeJson(volume->figures) + "}";
        }
        json += "}";
    }
    json += "]";
    if (volumes && volumes->period) {
        json += ",\"" + std::string(PeriodsName(*volumes->period)) + "\":";
        if (volumes->periodsOmitted) {
            json += "null";
        } else {
            json += "[";
            for (std::size_t k = 0; k < volumes->periods.size(); ++k) {
                const PeriodVolume& p = volumes->periods[k];
                const bool any = p.figures.framesWithData != 0;
                if (k != 0) json += ',';
                json += "{\"start\":" + time(p.start) + ",\"unit\":" + Count(p.unit) + VolumeJson(p.figures);
                json += ",\"min\":" + (any ? JsonFloat(p.figures.min) : "null");
                json += ",\"min_time\":" + (any ? time(p.figures.minTime) : "null");
                json += ",\"max\":" + (any ? JsonFloat(p.figures.max) : "null");
                json += ",\"max_time\":" + (any ? time(p.figures.maxTime) : "null") + "}";
            }
            json += "]";
        }
    }
    return json + "}\n";
}

std::string SummaryJsonProblem(const std::string& archivePath, const std::string& problem) {
    return "{\"archive\":" + JsonString(archivePath) + ",\"error\":" + JsonString(problem) + "}\n";
}

std::string JsonString(std::string_view s) {
    static constexpr char Hexits[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += Hexits[c >> 4];
            out += Hexits[c & 0xF];
        } else if (std::uint32_t code = 0; const std::size_t n = Utf8Sequence(s.substr(i), code)) {
            if (n > 1) {
                // As \uXXXX: ASCII alone, the object reads the same in any
                // code page a script or a console takes the file in.
                const auto escape = [&](std::uint32_t unit) {
                    out += "\\u";
                    for (int shift = 12; shift >= 0; shift -= 4) out += Hexits[(unit >> shift) & 0xF];
                };
                if (code < 0x10000) {
                    escape(code);
                } else {
                    escape(0xD800 + ((code - 0x10000) >> 10));
                    escape(0xDC00 + ((code - 0x10000) & 0x3FF));
                }
                i += n;
                continue;
            }
            out += static_cast<char>(c);
        } else {
            out += "\\ufffd";
        }
        ++i;
    }
    return out + '"';
}

}  // namespace flowarc
