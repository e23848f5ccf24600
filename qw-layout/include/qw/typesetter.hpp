#pragma once
// The typesetting state of one open piece: every paragraph laid out into lines and the lines cut
// into pages, redoing as little as possible after an edit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qw/document.hpp"
#include "qw/length.hpp"
#include "qw/line.hpp"
#include "qw/page.hpp"
#include "qw/para_style.hpp"
#include "qw/preset.hpp"

namespace qw {

// A paragraph's lines with the style they were set with. Immutable once made and shared, so a
// layout handed to a painter or an export stays valid while the editor makes the next one.
struct LaidParagraph {
    std::vector<Line> lines;
    ParagraphStyle style;
    std::uint64_t word_count = 0;
};

using SharedParagraph = std::shared_ptr<const LaidParagraph>;
using SharedPages = std::shared_ptr<const PageList>;

// The laid-out paragraphs of a piece in order, held in blocks of a fixed size: the layout after
// a keystroke shares every block the edit did not reach with the layout before it, rather than
// taking (and the older layout later letting go of) a hold on each of thousands of paragraphs.
// Read like a vector; a block is copied before it is changed when another list shares it.
class ParagraphList {
  public:
    static constexpr std::size_t block_size = 64;
    using Block = std::array<SharedParagraph, block_size>;

    using iterator = IndexIterator<ParagraphList, SharedParagraph>;
    using const_iterator = iterator;
    using value_type = SharedParagraph;
    using size_type = std::size_t;

    ParagraphList() = default;
    ParagraphList(const std::vector<SharedParagraph>& paragraphs);  // NOLINT: reads as one
    ParagraphList(std::initializer_list<SharedParagraph> paragraphs);
    // `count` paragraphs, none laid out yet.
    explicit ParagraphList(std::size_t count) { resize(count); }
    // Moved from, a list is empty, as a vector is.
    ParagraphList(const ParagraphList&) = default;
    ParagraphList& operator=(const ParagraphList&) = default;
    ParagraphList(ParagraphList&& other) noexcept
        : blocks_(std::exchange(other.blocks_, {})), size_(std::exchange(other.size_, 0)) {}
    ParagraphList& operator=(ParagraphList&& other) noexcept {
        blocks_ = std::exchange(other.blocks_, {});
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const SharedParagraph& operator[](std::size_t i) const {
        return (*blocks_[i / block_size])[i % block_size];
    }
    const SharedParagraph& at(std::size_t i) const;
    const SharedParagraph& front() const { return (*this)[0]; }
    const SharedParagraph& back() const { return (*this)[size_ - 1]; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size_); }

    void set(std::size_t i, SharedParagraph paragraph);
    void push_back(SharedParagraph paragraph);
    void resize(std::size_t count);
    // Takes block `b` of `other` as this list's own block `b`, shared. Both lists must have the
    // block whole, or both end in it at the same paragraph.
    void share_block(const ParagraphList& other, std::size_t b);

    // Paragraph by paragraph, by identity.
    bool operator==(const ParagraphList& other) const;

  private:
    Block& own_block(std::size_t b);
    std::vector<std::shared_ptr<Block>> blocks_;
    std::size_t size_ = 0;
};

struct PageLayout {
    ParagraphList paragraphs;  // one per paragraph, same order
    SharedPages pages;         // empty when no paragraph has a line
    Length width = 0;
    Length height = 0;
    bool two_sided = false;
};

struct LayoutEntry {
    Paragraph paragraph;
    SharedParagraph laid;  // its style is the style the paragraph was set with
};

// The last pages and the metadata they were made with; the flow list they were cut from is the
// typesetter's `flow`. Where each page started lets the next pagination copy the pages an edit
// did not reach.
struct PageCache {
    Metadata metadata;
    SharedPages pages;
    std::vector<PageStart> starts;  // one per page
};

// Which paragraphs an edit replaced: from `first`, `removed` paragraphs became `inserted` new
// ones; every other paragraph is as it was.
struct ParagraphEdit {
    std::size_t first = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;

    bool operator==(const ParagraphEdit&) const = default;
};

// Two edits in turn as one: `later` counts its paragraphs after `earlier`.
ParagraphEdit join_edits(const ParagraphEdit& earlier, const ParagraphEdit& later);

struct Typesetter {
    explicit Typesetter(const Preset& preset);

    // Tells the next pagination which paragraphs changed since the last, so that it compares no
    // others; edits noted before one pagination are joined. Without a note every paragraph is
    // compared.
    void note_edit(const ParagraphEdit& edit);

    // Lays the piece out, reusing the paragraphs the last call laid out, and its pages: all of
    // them when no line moved (except in scripts and letters, whose pages are always a new list),
    // else those before and after what the edit changed.
    std::shared_ptr<const PageLayout> paginate(const Document& document);

    // A single line of page furniture, set once per distinct text (and small-capitals flag).
    Line set_page_line(std::string_view text, const ParagraphStyle& style);

    std::vector<LayoutEntry> entries;
    std::optional<ParagraphEdit> noted_edit;
    std::optional<PageCache> page_cache;
    // The effective styles of the last paginated piece, with what they were worked out from.
    PieceStyles piece_styles;
    // What the last pagination found as it was at both ends of the piece, and how many
    // paginations there have been: a caller keeping a figure per paragraph that saw the one
    // before updates only the paragraphs between.
    UnchangedEnds last_ends;
    std::uint64_t paginations = 0;
    const Preset* preset;
    std::unordered_map<std::string, Line> line_cache;
    // The pager's own short lines ("(MORE)", continued cues, ornaments), whose styles are fixed
    // for the preset, so the text identifies them.
    std::unordered_map<std::string, Line> mark_cache;
    // The last flow list, which the next call copies unchanged paragraphs' lines from, and the
    // storage the next list is built in.
    FlowList flow;
    FlowList flow_scratch;
    // The laid-out paragraphs of the last call, whose blocks the next one shares.
    ParagraphList laid;
    // Threads that lay out many paragraphs at once (a piece opened, a new preset, an export);
    // 0 takes one per core, at most eight. The result is the same with any number.
    std::size_t layout_threads = 0;
    // Fewer paragraphs than this to lay out are laid out on the calling thread alone: a thread's
    // start costs more than a short letter's layout.
    std::size_t parallel_from = 256;
};

// A piece laid out once, as the exports do.
std::shared_ptr<const PageLayout> layout_document(const Document& document, const Preset& preset);

// Picks the candidates for reuse; a candidate is reused only after a full comparison.
std::uint64_t paragraph_cache_key(const Paragraph& paragraph, const ParagraphStyle& style);

// The first line of `text` set as one plain run in `style` at the preset's measure.
Line set_single_line(std::string_view text, const ParagraphStyle& style, const Preset& preset);

// Page width less the inner and outer margins.
Length preset_measure(const Preset& preset);

}  // namespace qw
