// Where the workbook's time goes: the writer driven phase by phase on one
// archive. Begin (the figures and the three small sheets), the frame rows
// (their XML, deflated into the sheet's temporary file), and Finish (the
// rest deflated, the zip written, and checked).
// Usage: xlsx_phases ARCHIVE OUT.xlsx

#include <chrono>
#include <cstdio>

#include "archive/archive.h"
#include "output/xlsx_writer.h"
#include "presenter/messages.h"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    if (argc != 3) {
        std::fprintf(stderr, "usage: xlsx_phases ARCHIVE OUT.xlsx\n");
        return 2;
    }
    flowarc::ArchiveImage image;
    if (auto error = image.LoadArchiveFile(argv[1])) {
        std::fprintf(stderr, "xlsx_phases: %s\n", flowarc::ReasonText(*error).c_str());
        return 1;
    }
    const std::uint16_t frameLength = image.ReadArchiveHeader().FrameLength;
    flowarc::FileError error;
    auto writer = flowarc::OpenXlsxWorkbook(argv[2], argv[1], error);
    if (!writer) {
        std::fprintf(stderr, "xlsx_phases: %s\n", flowarc::ReasonText(error).c_str());
        return 1;
    }
    const auto t0 = Clock::now();
    const std::uint32_t frames = writer->Begin(image, frameLength);
    const auto t1 = Clock::now();
    for (std::uint32_t i = 0; i < frames; ++i) writer->WriteFrame(i, image.DecodeFrame(i, frameLength));
    const auto t2 = Clock::now();
    const auto failure = writer->Finish();
    const auto t3 = Clock::now();
    if (failure) {
        std::fprintf(stderr, "xlsx_phases: %s\n", flowarc::ReasonText(*failure).c_str());
        return 1;
    }
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // One line: begin, rows, finish, in milliseconds.
    std::printf("%.1f %.1f %.1f\n", ms(t1 - t0), ms(t2 - t1), ms(t3 - t2));
    return 0;
}
