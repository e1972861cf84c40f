/*
 * Builds a PDF through libharu. Create makes a document whose error handler keeps the first
 * library error in Handles, reads the two TrueType faces into a per-process cache once their table
 * directory checks out, and notes each face's ascent and descent. Width and LineHeight measure
 * text in those faces for layout. AddPage draws a scene's fills, lines, rings and texts on a page
 * scaled to its width. Bytes saves the document and copies out its stream, or returns the kept
 * error.
 */
#include "report/pdf_document.h"

#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>

#include "platform/paths.h"
#include "platform/program_files.h"
#include "view/view_style.h"

namespace flowarc {

namespace {

// 72 points to the inch over 96 pixels; this is the scale used when a scene has no width.
constexpr double PointsPerPixel = 72.0 / 96;

// The code points of a text; a byte that begins no character counts as one.
template <typename F>
void ForEachCodePoint(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4.
        // A continuation byte or any other prefix is taken alone.
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A lone non-ASCII byte, or a sequence cut short by the end of the text, becomes U+FFFD
        // and only one byte is consumed.
        if (n == 1 || i + n > s.size()) {
            f(b < 0x80 ? char32_t{b} : char32_t{0xFFFD});
            ++i;
            continue;
        }
        // 0x7F >> n keeps the lead byte's payload bits: 0x1F for n = 2, 0x0F for 3 and 0x07 for 4.
        // Each continuation byte then adds six bits.
        char32_t c = b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        f(c);
        i += n;
    }
}

// Liberation Sans 1.07 has no thin space, the digits' group separator: a
// no-break space stands for it, as in the Win32 window with such a font.
std::string Drawable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The thin space is three bytes in UTF-8; i += 2 plus the loop's step skips all of it.
        // Near the end, compare sees fewer than three bytes and never matches.
        if (utf8.compare(i, 3, "\u2009") == 0) {
            out += "\u00A0";
            i += 2;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// Maps 0..255 onto libharu's 0..1; for example, 128 becomes about 0.502.
HPDF_REAL Unit(std::uint8_t c) { return static_cast<HPDF_REAL>(c / 255.0); }

double Pixels(FontRole font) { return font == FontRole::Title ? style::TitlePixels : style::TextPixels; }

}  // namespace

struct PdfDocument::Handles {
    HPDF_Doc doc = nullptr;
    HPDF_Font fonts[2] = {};
    // Ascent and descent, thousandths of the size.
    double ascent[2] = {}, descent[2] = {};
    // The library's first error; it goes on after one, doing nothing.
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;
    ~Handles() {
        if (doc) HPDF_Free(doc);
    }
    FileError Error() const {
        return {Reason::PdfLibrary, static_cast<std::int64_t>(error), static_cast<std::int64_t>(detail)};
    }
};

namespace {

void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* h = static_cast<PdfDocument::Handles*>(data);
    // Only the first error is kept, so later knock-on errors cannot hide the cause Bytes reports.
    if (h->error != HPDF_OK) return;
    h->error = error;
    h->detail = detail;
}

}  // namespace

namespace {

using FontBytes = std::vector<HPDF_BYTE>;

// A TrueType file's table directory, each table within the file: libharu
// reads the tables by it unchecked, and crashes on a file cut short.
bool IsTrueType(const FontBytes& f) {
    const auto word = [&](std::size_t at) { return std::uint32_t{f[at]} << 8 | f[at + 1]; };
    const auto dword = [&](std::size_t at) { return word(at) << 16 | word(at + 2); };
    if (f.size() < 12 || (dword(0) != 0x00010000 && dword(0) != 0x74727565)) return false;
    const std::size_t tables = word(4);
    // A 12-byte header precedes 16-byte table records; for example, 3 tables need at least 60
    // bytes.
    if (tables == 0 || 12 + 16 * tables > f.size()) return false;
    for (std::size_t k = 0; k < tables; ++k) {
        // Each record's offset and length lie at bytes 8 and 12. They are summed in 64 bits so
        // that two 32-bit values cannot wrap past the check.
        const std::uint64_t offset = dword(12 + 16 * k + 8), length = dword(12 + 16 * k + 12);
        if (offset + length > f.size()) return false;
    }
    return true;
}

// The font files, read once a process through our own file API: libharu's
// fopen takes the ANSI code page on Windows, which cannot spell every folder.
std::shared_ptr<const FontBytes> ReadFont(const std::string& path, FileError& error) {
    static std::mutex mutex;
    // Only fonts read whole are cached; a failure returns before insertion, so a later call tries
    // the file again.
    static std::map<std::string, std::shared_ptr<const FontBytes>> read;
    const std::lock_guard lock(mutex);
    if (auto it = read.find(path); it != read.end()) return it->second;
    ArchiveFileReader reader;
    auto bytes = std::make_shared<FontBytes>();
    std::size_t got = 0;
    std::optional<FileError> failure = reader.Open(path);
    // No font is near this size: a larger file is not one.
    if (!failure && (reader.Size() == 0 || reader.Size() > 64u << 20)) failure = FileError{Reason::NotAFont};
    if (!failure) {
        try {
            bytes->resize(static_cast<std::size_t>(reader.Size()));
        } catch (const std::bad_alloc&) {
            failure = FileError{Reason::OutOfMemory};
        }
    }
    if (!failure) failure = reader.Read(bytes->data(), bytes->size(), got);
    if (!failure && got != bytes->size()) failure = FileError{Reason::FontChangedWhileRead};
    if (!failure && !IsTrueType(*bytes)) failure = FileError{Reason::NotAFont};
    if (failure) {
        // The reason is shifted by one so that 0 can stand for a file that was read but that
        // libharu would not load, as in Create.
        error = {Reason::FontMissing, 1 + static_cast<std::int64_t>(failure->reason), failure->code, path};
        return nullptr;
    }
    return read[path] = std::move(bytes);
}

}  // namespace

std::string PdfFontFolder() { return FontFolder(); }

PdfDocument::PdfDocument(std::unique_ptr<Handles> handles) : h_(std::move(handles)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::Create(const std::string& fontFolder, FileError& error) {
    auto h = std::make_unique<Handles>();
    // The handler gets the heap-held Handles, which keeps its address when it is moved into the
    // PdfDocument.
    h->doc = HPDF_New(OnError, h.get());
    if (!h->doc) {
        error = {Reason::OutOfMemory};
        return nullptr;
    }
    HPDF_SetCompressionMode(h->doc, HPDF_COMP_ALL);
    // This is needed for the "UTF-8" encoder that the fonts are fetched with below.
    HPDF_UseUTFEncodings(h->doc);
    const char* faces[2] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"};
    for (int k = 0; k < 2; ++k) {
        const std::string path = InFolder(fontFolder, faces[k]);
        const std::shared_ptr<const FontBytes> bytes = ReadFont(path, error);
        if (!bytes) return nullptr;
        const char* name = HPDF_LoadTTFontFromMemory(h->doc, bytes->data(), static_cast<HPDF_UINT>(bytes->size()),
                                                     HPDF_TRUE);
        h->fonts[k] = name ? HPDF_GetFont(h->doc, name, "UTF-8") : nullptr;
        if (!h->fonts[k]) {
            // An allocation failure inside libharu is told as out of memory rather than as a
            // missing font.
            error = h->error == HPDF_FAILD_TO_ALLOC_MEM ? FileError{Reason::OutOfMemory} : FileError{Reason::FontMissing, 0, 0, path};
            return nullptr;
        }
        h->ascent[k] = HPDF_Font_GetAscent(h->fonts[k]);
        h->descent[k] = HPDF_Font_GetDescent(h->fonts[k]);
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(h)));
}

double PdfDocument::Width(std::string_view utf8, FontRole font) const {
    // Index 1 is the bold face, used for titles; index 0 is the regular face.
    const HPDF_Font f = h_->fonts[font == FontRole::Title];
    double units = 0;
    ForEachCodePoint(Drawable(utf8),
                     [&](char32_t c) { units += HPDF_Font_GetUnicodeWidth(f, static_cast<HPDF_UNICODE>(c)); });
    // Glyph widths are in thousandths of the size: for example, 500 units at 16 pixels make 8
    // pixels.
    return units * Pixels(font) / 1000;
}

double PdfDocument::LineHeight(FontRole font) const {
    const int k = font == FontRole::Title;
    // Descent is negative, so the difference is the full height. It is rounded up: 905 and -212 at
    // 16 pixels give 17.87, so 18.
    return std::ceil((h_->ascent[k] - h_->descent[k]) * Pixels(font) / 1000);
}

void PdfDocument::AddPage(const Scene& scene) {
    const HPDF_Page page = HPDF_AddPage(h_->doc);
    // A failed page is already recorded by OnError, and Bytes will report it.
    if (!page) return;
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_LANDSCAPE);
    const double height = HPDF_Page_GetHeight(page);
    // For a scene exactly PdfPageWidth wide, 842 points over 1122.5 pixels gives 0.75, the same as
    // PointsPerPixel.
    const double scale = scene.width > 0 ? HPDF_Page_GetWidth(page) / scene.width : PointsPerPixel;
    const auto X = [&](double x) { return static_cast<HPDF_REAL>(x * scale); };
    // PDF y grows upward from the page's foot, while a scene's grows downward from its top.
    const auto Y = [&](double y) { return static_cast<HPDF_REAL>(height - y * scale); };
    const auto fill = [&](Rgb c) { HPDF_Page_SetRGBFill(page, Unit(c.r), Unit(c.g), Unit(c.b)); };

    fill(scene.ground);
    HPDF_Page_Rectangle(page, 0, Y(scene.height), X(scene.width), static_cast<HPDF_REAL>(scene.height * scale));
    HPDF_Page_Fill(page);
    for (const SceneItem& item : scene.items) {
        if (const auto* f = std::get_if<FillItem>(&item)) {
            // An empty item is skipped, so no empty path is filled.
            if (f->boxes.empty()) continue;
            fill(f->colour);
            for (const Box& b : f->boxes) {
                HPDF_Page_Rectangle(page, X(b.left), Y(b.Bottom()), static_cast<HPDF_REAL>(b.width * scale),
                                    static_cast<HPDF_REAL>(b.height * scale));
            }
            HPDF_Page_Fill(page);
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            if (l->segments.empty()) continue;
            const double w = l->width * scale;
            HPDF_Page_SetRGBStroke(page, Unit(l->colour.r), Unit(l->colour.g), Unit(l->colour.b));
            HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(w));
            // The toolkits' dash patterns, in widths of the pen.
            const HPDF_UINT16 dash[2] = {static_cast<HPDF_UINT16>(std::max(1.0, std::round(4 * w))),
                                         static_cast<HPDF_UINT16>(std::max(1.0, std::round(2 * w)))};
            const HPDF_UINT16 dot[2] = {static_cast<HPDF_UINT16>(std::max(1.0, std::round(w))),
                                        static_cast<HPDF_UINT16>(std::max(1.0, std::round(2 * w)))};
            HPDF_Page_SetDash(page, l->stroke == Stroke::Solid ? nullptr : l->stroke == Stroke::Dashed ? dash : dot,
                              l->stroke == Stroke::Solid ? 0 : 2, 0);
            for (const Segment& s : l->segments) {
                HPDF_Page_MoveTo(page, X(s.x0), Y(s.y0));
                HPDF_Page_LineTo(page, X(s.x1), Y(s.y1));
            }
            HPDF_Page_Stroke(page);
        } else if (const auto* r = std::get_if<RingItem>(&item)) {
            HPDF_Page_SetRGBStroke(page, Unit(r->colour.r), Unit(r->colour.g), Unit(r->colour.b));
            HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(style::LineWidth * scale));
            // A ring is always solid, so any dash left by a line item is cleared.
            HPDF_Page_SetDash(page, nullptr, 0, 0);
            HPDF_Page_Circle(page, X(r->x), Y(r->y), static_cast<HPDF_REAL>(r->radius * scale));
            HPDF_Page_Stroke(page);
        } else if (const auto* t = std::get_if<TextItem>(&item)) {
            if (t->text.empty()) continue;
            const int k = t->font == FontRole::Title;
            const double size = Pixels(t->font) * scale;
            fill(t->colour);
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, h_->fonts[k], static_cast<HPDF_REAL>(size));
            // TextOut places the baseline, so the ascent in pixels is added to the text's top.
            HPDF_Page_TextOut(page, X(t->x), Y(t->top + h_->ascent[k] * Pixels(t->font) / 1000),
                              Drawable(t->text).c_str());
            HPDF_Page_EndText(page);
        }
    }
}

std::optional<FileError> PdfDocument::Bytes(std::vector<std::uint8_t>& out) {
    // Saving is skipped once an error is recorded; a failure during the save is caught by the
    // second check.
    if (h_->error == HPDF_OK) HPDF_SaveToStream(h_->doc);
    if (h_->error != HPDF_OK) return h_->Error();
    out.resize(HPDF_GetStreamSize(h_->doc));
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(out.size());
    // size goes in as the buffer's length and comes back as the bytes read, which the resize then
    // keeps.
    HPDF_ReadFromStream(h_->doc, out.data(), &size);
    if (h_->error != HPDF_OK) return h_->Error();
    out.resize(size);
    return std::nullopt;
}

}  // namespace flowarc
