#pragma once

// A PDF of scenes, each drawn as vectors on an A4 landscape page, its texts
// in Liberation Sans embedded (the glyphs used) and readable back as
// Unicode. It measures texts as it draws them, so a page is laid out in the
// font it is printed in, the same on every system.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "view/scene.h"

namespace flowarc {

// A4 landscape in the pixels a scene is laid out in, 96 to the inch.
inline constexpr double PdfPageWidth = 297 / 25.4 * 96, PdfPageHeight = 210 / 25.4 * 96;

// Where the fonts are: Debian's fonts-liberation on Linux, the fonts folder
// beside the program on Windows.
std::string PdfFontFolder();

class PdfDocument final : public TextMeasure {
public:
    // Loads the regular and the bold face from the folder; on failure
    // returns none and says why.
    static std::unique_ptr<PdfDocument> Create(const std::string& fontFolder, FileError& error);
    ~PdfDocument() override;
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    double Width(std::string_view utf8, FontRole font) const override;
    double LineHeight(FontRole font) const override;

    // A page, the scene scaled to fill its width.
    void AddPage(const Scene& scene);
    // The whole file, or why it could not be made.
    std::optional<FileError> Bytes(std::vector<std::uint8_t>& out);

    struct Handles;

private:
    explicit PdfDocument(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> h_;
};

}  // namespace flowarc
