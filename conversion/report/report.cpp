#include "report/report.h"

#include "output/output_formats.h"
#include "platform/staged_file.h"
#include "report/pdf_document.h"
#include "view/view_screen.h"

namespace flowarc {

std::optional<FileError> MakeReport(const std::string& archivePath, std::span<const std::uint8_t> bytes,
                                    std::int64_t createdAt, const std::string& fontFolder,
                                    std::vector<std::uint8_t>& pdf) {
    FileError error;
    auto document = PdfDocument::Create(fontFolder, error);
    if (!document) return error;
    ViewScreen screen(*document);
    screen.SetDecimalSeparator(",");
    screen.OpenBytes(archivePath, bytes);
    document->AddPage(screen.Page(PdfPageWidth, PdfPageHeight, createdAt, document.get(), PageStamp::Created));
    return document->Bytes(pdf);
}

namespace {

class ReportWriter final : public OutputWriter {
public:
    ReportWriter(std::unique_ptr<StagedFile> file, std::string archivePath)
        : file_(std::move(file)), archivePath_(std::move(archivePath)) {}

    std::uint32_t Begin(const ArchiveImage& image, std::uint16_t) override {
        image_ = &image;
        return 0;
    }
    void WriteFrame(std::uint32_t, const FrameRecord&) override {}
    bool Failed() const override { return false; }
    std::optional<FileError> Finish() override {
        std::vector<std::uint8_t> pdf;
        std::optional<FileError> error =
            image_ ? MakeReport(archivePath_, image_->LoadedBytes(), LocalClockNow(), PdfFontFolder(), pdf)
                   : FileError{"нет архива"};
        if (!error) error = file_->Write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
        if (error) {
            file_->Discard();
            return error;
        }
        return file_->Close();
    }

private:
    std::unique_ptr<StagedFile> file_;
    std::string archivePath_;
    const ArchiveImage* image_ = nullptr;
};

}  // namespace

std::unique_ptr<OutputWriter> OpenReport(const std::string& path, const std::string& archivePath, FileError& error) {
    auto file = std::make_unique<StagedFile>();
    if (auto failure = file->Create(path)) {
        error = std::move(*failure);
        return nullptr;
    }
    return std::make_unique<ReportWriter>(std::move(file), archivePath.empty() ? path : archivePath);
}

std::unique_ptr<OutputWriter> OpenReportOutput(const std::string& path, FileError& error,
                                               const std::string& archivePath, const FrameRange*,
                                               const VolumeSettings*) {
    return OpenReport(path, archivePath, error);
}

}  // namespace flowarc
