/*
 * Turns what a run learned of one archive into what the command line prints for it. SummaryText
 * writes lines for people, while SummaryJson and SummaryJsonProblem write one JSON object per line
 * for scripts. FateOf and the *Failure helpers turn run outcomes into a user sentence paired with
 * a Reason. ReasonToken folds each Reason into the coarse word a script reads, and JsonString
 * keeps every object pure ASCII. The functions share no state, and each result is built from its
 * arguments alone.
 */
#include "presenter/summary_text.h"

#include <charconv>

#include "presenter/messages.h"
#include "text/figures_text.h"
#include "text/flow_text.h"
#include "text/plural.h"
#include "text/time_text.h"
#include "text/utf8.h"

namespace flowarc {
namespace {

std::string Count(std::uint64_t n) { return std::to_string(n); }

// Narrowing to float and using to_chars' shortest form prints a frame value such as 0.1f as "0.1",
// not as the double's longer expansion of that float. If to_chars reports an error, the field
// becomes JSON null rather than a partial number.
std::string JsonFloat(double v) {
    // Minima and maxima are a frame's float: its shortest text, not the double's.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<float>(v));
    return ec == std::errc() ? std::string(text, end) : "null";
}

}  // namespace

// A written output keeps the default reason and an empty message, which OutputsJson then writes as
// null. IsArchive has its own Reason because its sentence is not one built from a file error.
OutputFate FateOf(const OutputOutcome& outcome) {
    OutputFate fate;
    fate.format = outcome.format;
    fate.path = outcome.path;
    fate.written = outcome.result == OutputOutcome::Result::Written;
    if (fate.written) return fate;
    fate.reason = outcome.result == OutputOutcome::Result::IsArchive ? Reason::OutputIsArchive : outcome.error.reason;
    fate.message = OutputFailureText(outcome);
    return fate;
}

// Both kinds of refusal, an output two archives share and an output that is another archive, carry
// Reason::SharedOutput. RefusedOutputText picks the words for the case.
OutputFate FateOf(const SharedOutput& refused, std::span<const std::string> archives) {
    return {refused.format, refused.path, false, Reason::SharedOutput, RefusedOutputText(refused, archives)};
}

ArchiveFailureReason LoadFailure(const std::string& archivePath, const ArchiveLoadError& error) {
    return {ArchiveLoadFailedText(archivePath, error), error.reason};
}

// Names no archive: the sentence is the same one the window's warning shows.
ArchiveFailureReason UnsupportedFailure() { return {UnsupportedArchiveText, Reason::Unsupported}; }

ArchiveFailureReason EmptyRangeFailure(const std::string& archivePath, const TimeWindow& window) {
    return {EmptyRangeText(archivePath, window), Reason::EmptyRange};
}

ArchiveFailureReason OutOfMemoryFailure(const std::string& archivePath) {
    return {ArchiveOutOfMemoryText(archivePath), Reason::OutOfMemory};
}

// The bare phrase, without a path, as the pattern itself is what matched nothing.
ArchiveFailureReason NoMatchingFilesFailure() { return {NoMatchingFilesText, Reason::NoMatchingFiles}; }

ArchiveFailureReason InterruptedFailure(const std::string& archivePath) {
    return {InterruptedArchiveText(archivePath), Reason::Interrupted};
}

// The checks run in a fixed order: an unreadable archive first, then an absent refusal, which here
// means the summary ran out of memory. EmptyRange gets its own sentence because ReasonText is
// empty for that reason. When no window was given, a default-constructed TimeWindow stands in.
ArchiveFailureReason SummaryFailure(const std::string& archivePath, const SummaryOutcome& outcome,
                                    const std::optional<TimeWindow>& window) {
    if (outcome.unreadable) return LoadFailure(archivePath, *outcome.unreadable);
    // With neither, the summary ran out of memory.
    if (!outcome.refused) return OutOfMemoryFailure(archivePath);
    if (outcome.refused->reason == Reason::EmptyRange) {
        return EmptyRangeFailure(archivePath, window.value_or(TimeWindow{}));
    }
    return {ReasonText(*outcome.refused), outcome.refused->reason};
}

// Coarser than the reasons: a script decides by what it can do about one.
const char* ReasonToken(Reason reason) {
    // Several reasons share one token. For example, OutputIsArchive reads as "shared_output", and
    // EmptyFile reads as "unsupported". Any reason not listed here, UnknownSystem included, falls
    // through to "other".
    switch (reason) {
        case Reason::NotFound:
        case Reason::PathNotFolder:
        case Reason::NoMatchingFiles:
        case Reason::FontMissing: return "not_found";
        case Reason::AccessDenied:
        case Reason::ReadOnlyFileSystem: return "access_denied";
        case Reason::NoSpace:
        case Reason::DiskQuota: return "no_space";
        case Reason::FileTooLarge:
        case Reason::TooLargeForOperation:
        case Reason::UnitsFileTooLarge: return "file_too_large";
        case Reason::HeldByAnotherProgram:
        case Reason::Busy:
        case Reason::RunningProgram:
        case Reason::Deadlock: return "file_in_use";
        case Reason::NameTooLong: return "name_too_long";
        case Reason::OutOfMemory:
        case Reason::NoBuffers: return "out_of_memory";
        case Reason::TooManyFiles: return "too_many_files";
        case Reason::ChangedWhileRead:
        case Reason::FontChangedWhileRead: return "changed_while_read";
        case Reason::IsFolder:
        case Reason::NotRegularFile:
        case Reason::PipeOrSocket:
        case Reason::EmptyFile:
        case Reason::NotAFont:
        case Reason::Unsupported:
        case Reason::FrameLengthUnreadable:
        case Reason::TableOfRange: return "unsupported";
        case Reason::SharedOutput:
        case Reason::OutputIsArchive: return "shared_output";
        case Reason::EmptyRange: return "empty_range";
        case Reason::Interrupted:
        case Reason::Cancelled: return "interrupted";
        default: return "other";
    }
}

namespace {

// Net, forward and reverse are each printed with three decimals and the volume unit's name. Time
// with and without data is printed as clock durations.
std::string VolumeText(const VolumeFigures& v, const FlowUnit& unit) {
    return "объем " + FixedText(v.Net(), 3) + " " + unit.volume + " (прямой " + FixedText(v.forward, 3) +
           ", обратный " + FixedText(v.reverse, 3) + "), с данными " + ClockDurationText(v.secondsWithData) +
           ", без данных " + ClockDurationText(v.secondsWithoutData);
}

// Starts with a comma and has no braces, so callers splice it into an object they have already
// opened.
std::string VolumeJson(const VolumeFigures& v) {
    return ",\"net\":" + ShortestText(v.Net()) + ",\"forward\":" + ShortestText(v.forward) +
           ",\"reverse\":" + ShortestText(v.reverse) + ",\"seconds_with_data\":" + std::to_string(v.secondsWithData) +
           ",\"seconds_without_data\":" + std::to_string(v.secondsWithoutData);
}

// Any period other than Hour is named "days".
const char* PeriodsName(Period period) { return period == Period::Hour ? "hours" : "days"; }

}  // namespace

// With a range, "кадров в файле" is the whole file's count (range->held) and s.framesHeld is the
// count inside the window. Without a range, s.framesHeld is the file's count. The code assumes
// lastTime is set whenever firstTime is.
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
        // Null when no volumes were computed or this code has no unit. The line then uses the bare
        // code name and has no volume line.
        const CodeVolume* volume = volumes ? volumes->Code(u.unit) : nullptr;
        text += "  " + FlowNameText(u.unit, volume ? &volume->flowUnit : nullptr) + ": кадров " + Count(u.flow.frames);
        // A code none of whose frames had a numeric flow gets no min, mean or max.
        if (u.flow.finite == 0) {
            text += ", числовых значений нет\n";
        } else {
            // Min and max go back to float so they print as the frames held them, and the mean
            // uses six decimals. For example, 10 frames with 8 finite values add ", без числового
            // значения 2".
            text += ", мин " + FlowText(static_cast<float>(u.flow.min)) + ", сред " + FixedText(u.flow.Mean(), 6) +
                    ", макс " + FlowText(static_cast<float>(u.flow.max));
            if (u.flow.finite != u.flow.frames) {
                text += ", без числового значения " + Count(u.flow.frames - u.flow.finite);
            }
            text += "\n";
        }
        if (volume) text += "    " + VolumeText(volume->figures, volume->flowUnit) + "\n";
    }
    // The text lists periods only when some code has a volume. SummaryJson still writes the key
    // with an empty array in that case.
    if (volumes && volumes->period && !volumes->codes.empty()) {
        const bool hours = *volumes->period == Period::Hour;
        text += hours ? "  по часам:" : "  по суткам:";
        // Too many periods to list: the text ends here with their count per code, and no lines
        // follow.
        if (volumes->periodsOmitted) {
            return text + " не перечислены, их " + Count(volumes->periodCount) + " на каждый код\n";
        }
        text += "\n";
        for (const PeriodVolume& p : volumes->periods) {
            // Dereferenced without a check, so every period's unit must have a CodeVolume in
            // volumes.
            const CodeVolume& code = *volumes->Code(p.unit);
            text += "    " + DateTimeText(p.start, ClockDetail::Minute) + "  " + FlowNameText(p.unit, &code.flowUnit) +
                    ": " + VolumeText(p.figures, code.flowUnit);
            // A period without a frame with data has no min or max to show.
            if (p.figures.framesWithData != 0) {
                text += ", мин " + FlowText(p.figures.min) + " (" + DateTimeText(p.figures.minTime) + "), макс " +
                        FlowText(p.figures.max) + " (" + DateTimeText(p.figures.maxTime) + ")";
            }
            text += "\n";
        }
    }
    return text;
}

namespace {

// Null outputs give an empty string, so the "outputs" key is absent rather than an empty array.
std::string OutputsJson(const std::vector<OutputFate>* outputs) {
    if (!outputs) return {};
    std::string json = ",\"outputs\":[";
    for (std::size_t k = 0; k < outputs->size(); ++k) {
        const OutputFate& o = (*outputs)[k];
        if (k != 0) json += ',';
        json += "{\"format\":" + JsonString(OutputFormatName(o.format)) + ",\"path\":" + JsonString(o.path) +
                ",\"written\":" + (o.written ? "true" : "false");
        json += ",\"reason\":" + (o.written ? "null" : JsonString(ReasonToken(o.reason)));
        json += ",\"message\":" + (o.written ? "null" : JsonString(o.message)) + "}";
    }
    return json + "]";
}

}  // namespace

// Keys follow a fixed order, and absent times become null through the time lambda. With a range,
// "valid_timestamps" is derived: 100 frames held with 7 lacking time gives 93.
std::string SummaryJson(const std::string& archivePath, const ArchiveSummary& s, const FrameRange* range,
                        const Volumes* volumes, const std::vector<OutputFate>* outputs) {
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
        // Keeps every number finite, as the header promises: min, mean and max become null when no
        // frame had a numeric flow.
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
    // The key is "hours" or "days". When periods are omitted it is null, not a count as in the
    // text.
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
    // "outputs" always comes last, and the newline ends the object's line.
    return json + OutputsJson(outputs) + "}\n";
}

// Written when no summary exists: the sentence under "error", its token under "reason", and the
// outputs when given.
std::string SummaryJsonProblem(const std::string& archivePath, const ArchiveFailureReason& failure,
                               const std::vector<OutputFate>* outputs) {
    return "{\"archive\":" + JsonString(archivePath) + ",\"error\":" + JsonString(failure.message) +
           ",\"reason\":" + JsonString(ReasonToken(failure.reason)) + OutputsJson(outputs) + "}\n";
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
        } else if (char32_t code = 0; const std::size_t n = Utf8Sequence(s, i, code)) {
            if (n > 1) {
                // As \uXXXX: ASCII alone, the object reads the same in any
                // code page a script or a console takes the file in.
                const auto escape = [&](std::uint32_t unit) {
                    out += "\\u";
                    for (int shift = 12; shift >= 0; shift -= 4) out += Hexits[(unit >> shift) & 0xF];
                };
                // A code point past U+FFFF becomes a surrogate pair. For U+1F600, 0xF600 >> 10 =
                // 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
                if (code < 0x10000) {
                    escape(code);
                } else {
                    escape(0xD800 + ((code - 0x10000) >> 10));
                    escape(0xDC00 + ((code - 0x10000) & 0x3FF));
                }
                // Skips the ++i at the loop's end so that a multi-byte sequence consumes exactly n
                // bytes.
                i += n;
                continue;
            }
            // A one-byte sequence is copied as it stands.
            out += static_cast<char>(c);
        } else {
            out += "\\ufffd";
        }
        ++i;
    }
    return out + '"';
}

}  // namespace flowarc
