#pragma once
// A typeset page: the flowed lines, the page's own lines and the lines the pager sets between
// flowed lines; and the flow lines the pager cuts into pages.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "qw/length.hpp"
#include "qw/line.hpp"

namespace qw {

// How a line of a poem is aligned when the poem is centred by its longest line.
enum class VerseAlign : std::uint8_t { None = 0, Left = 1, Right = 2 };

// One line of the piece in reading order, with what decides where a page may end.
struct FlowLine {
    // Indices are 32-bit: a piece has every line of it here, rebuilt after each keystroke.
    std::optional<std::uint32_t> cue;  // screenplays: the Character paragraph speaking a Dialogue line
    VerseAlign verse_align = VerseAlign::None;
    std::uint32_t paragraph = 0;
    std::uint32_t line = 0;
    Length verse_extent = 0;
    Length leading = 0;
    Length ascent = 0;
    Length gap_before = 0;  // first line only: space after the previous paragraph + space before
    Length sink = 0;        // first line only
    bool break_allowed = false;  // a page may end just before this line
    bool forced_break = false;   // a page must end just before this line
    bool chapter_start = false;
    bool blank_verse = false;

    bool operator==(const FlowLine&) const = default;
};

// A flow list with what lets the next pagination reuse it.
struct FlowList {
    std::vector<FlowLine> lines;
    std::vector<std::uint8_t> own_breaks;  // break_allowed before blocks were kept together
    std::vector<std::uint32_t> first;      // per paragraph its first flow line; the count last
};

// Paragraphs at both ends that did not change since `previous` was built from the same preset.
struct FlowReuse {
    const FlowList* previous = nullptr;
    std::size_t prefix = 0;
    std::size_t suffix = 0;
};

// A flowed line on a page; it refers to the shared laid-out line rather than copying it.
struct PlacedLine {
    Length x = 0;  // the page's left margin; the line's own x is added when it is drawn
    Length y = 0;  // baseline
    std::size_t paragraph = 0;
    std::size_t line = 0;

    bool operator==(const PlacedLine&) const = default;
};

// A line that belongs to the page itself (folio, running head, front matter).
struct FreeLine {
    Line line;
    Length x = 0;
    Length y = 0;

    bool operator==(const FreeLine&) const = default;
};

// A line the pager sets between flowed lines: continuations and ornaments.
struct MarkLine {
    Line line;
    std::size_t before_line = 0;  // how many of the page's lines precede it
    Length x = 0;
    Length y = 0;
    std::uint8_t decoration = 0;  // 1 for an ornament, 0 for "(MORE)" and a continued cue

    bool operator==(const MarkLine&) const = default;
};

struct Page {
    std::vector<PlacedLine> lines;
    std::vector<FreeLine> extras;
    std::vector<MarkLine> marks;
    std::uint64_t number = 0;  // 1 for the piece's first page; front matter is not counted

    bool operator==(const Page&) const = default;
};

using SharedPage = std::shared_ptr<const Page>;

// A random-access iterator over a list read by index, giving what the list's [] gives.
template <class List, class Value>
class IndexIterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = const Value*;
    using reference = const Value&;

    IndexIterator() = default;
    IndexIterator(const List* list, std::size_t at) : list_(list), at_(at) {}
    reference operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return &(*list_)[at_]; }
    reference operator[](difference_type n) const { return *(*this + n); }
    IndexIterator& operator++() { return ++at_, *this; }
    IndexIterator operator++(int) { return IndexIterator(list_, at_++); }
    IndexIterator& operator--() { return --at_, *this; }
    IndexIterator operator--(int) { return IndexIterator(list_, at_--); }
    IndexIterator& operator+=(difference_type n) {
        at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
        return *this;
    }
    IndexIterator& operator-=(difference_type n) { return *this += -n; }
    friend IndexIterator operator+(IndexIterator it, difference_type n) { return it += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator it) { return it += n; }
    friend IndexIterator operator-(IndexIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) {
        return a.at_ == b.at_;
    }
    friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) {
        return a.at_ <=> b.at_;
    }

  private:
    const List* list_ = nullptr;
    std::size_t at_ = 0;
};

// The pages of a piece, each held on its own: a pagination after an edit shares every page the
// edit did not reach with the list before it instead of copying it. Read like a vector of pages.
class PageList {
  public:
    using iterator = IndexIterator<PageList, Page>;
    using const_iterator = iterator;
    using value_type = Page;
    using size_type = std::size_t;

    PageList() = default;
    PageList(std::vector<Page> pages);  // NOLINT: a list of pages reads as one
    explicit PageList(std::vector<SharedPage> pages) : pages_(std::move(pages)) {}

    std::size_t size() const { return pages_.size(); }
    bool empty() const { return pages_.empty(); }
    const Page& operator[](std::size_t i) const { return *pages_[i]; }
    const Page& at(std::size_t i) const { return *pages_.at(i); }
    const Page& front() const { return *pages_.front(); }
    const Page& back() const { return *pages_.back(); }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }
    // The page itself, to keep or to share with another list.
    const SharedPage& shared(std::size_t i) const { return pages_[i]; }

    // Page by page, by content.
    bool operator==(const PageList& other) const;

  private:
    std::vector<SharedPage> pages_;
};

// Where a page began and how far its breaking looked, so that the next pagination can copy the
// pages an edit did not reach.
struct PageStart {
    std::uint32_t start = 0;  // its first flow line
    // The last flow line its breaks depended on; the flow line count when it ran to the end.
    std::uint32_t reach = 0;
    std::optional<std::uint32_t> continued_cue;  // the speech it continues
    // The flow lines whose text chose where a speech is cut at its foot: line text_end − 1 − b
    // for each bit b set in text_read.
    std::uint32_t text_end = 0;
    std::uint8_t text_read = 0;

    bool operator==(const PageStart&) const = default;
};

}  // namespace qw
