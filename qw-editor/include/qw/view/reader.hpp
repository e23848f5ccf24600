#pragma once
// The documents the reader shows, the rows it lays them out in, and the per-layout cache of the
// views.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qw {

struct ViewLine;

// One block of a document to read: its whole text on one line.
struct ReaderBlock {
    enum Kind : std::uint8_t {
        Heading = 0,
        Text = 1,  // an empty text is one blank row
        Item = 2,
        SubItem = 3,  // an item one level in
    };
    Kind kind = Text;
    std::string text;

    bool operator==(const ReaderBlock&) const = default;
};

using ReaderDocument = std::vector<ReaderBlock>;

struct App;

// The rows of a document, each one Block row of one span: headings bold, a blank row before
// every heading but the first row, texts wrapped at 64 columns, items at 62 and sub-items at 60
// behind their marks. With `erase_glyphs` "⌫" becomes the two cells of the key symbol. In a
// column of fewer than 64 `columns` every row is wrapped to fit it, headings too.
std::vector<ViewLine> reader_rows(const ReaderDocument& document, bool erase_glyphs,
                                  std::size_t columns = 64);
// The characters a row of the reader or the help page may hold where it shows: the whole
// interface on the start screen, the panel beside the writing otherwise; 0 before the painter
// has told the interface's width.
std::size_t reader_columns(const App& app);
// The widest row, in characters of its spans joined; 0 for none.
std::size_t reader_rows_width(const std::vector<ViewLine>& rows);
// The reader's title, told by the document's first heading.
std::string_view reader_title(const ReaderDocument& document);

// The licences text as a document: paragraphs joined from their lines, titles and clauses
// standing apart, one blank row per run of blank lines.
ReaderDocument open_licences(std::string_view text);
// The same over the licences built into the program.
ReaderDocument open_licences();
// The licences of the fonts and libraries built into the program.
std::string_view licences_text();

// What the views keep per layout; emptied whenever the piece is laid out again.
using LayoutCache = std::unordered_map<std::uint64_t, std::shared_ptr<const void>>;

}  // namespace qw
