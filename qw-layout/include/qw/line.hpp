#pragma once
// A laid-out line: glyph runs placed along it, and the caret maps between x and offsets.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/font.hpp"
#include "qw/length.hpp"
#include "qw/preset.hpp"

namespace qw {

// What a run shows, shared by every run that shows the same: a piece holds its words many times
// over and the same few thousand shaped words, so lines keep one copy of each and refer to it.
// Immutable once made.
struct RunShape {
    std::string text;           // as set (capitals where the style upper-cases)
    std::vector<Glyph> glyphs;  // clusters are byte offsets into `text`
    // When upper-casing changed byte lengths: for every byte offset 0..text.size() of `text`, how
    // far past the run's start its character begins in the paragraph. Empty when the text maps
    // byte for byte.
    std::vector<std::size_t> source_offsets;

    bool operator==(const RunShape&) const = default;
};

// A counted hold on an immutable shape: one pointer wide, since a piece has millions of runs.
class ShapeRef {
  public:
    ShapeRef() = default;
    // A shape of its own, shared with nothing yet.
    static ShapeRef make(RunShape shape);
    ShapeRef(const ShapeRef& other) noexcept : node_(other.node_) { hold(); }
    ShapeRef(ShapeRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    ShapeRef& operator=(ShapeRef other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~ShapeRef() { release(); }

    const RunShape& operator*() const { return node_->shape; }
    const RunShape* operator->() const { return &node_->shape; }
    const RunShape* get() const { return node_ ? &node_->shape : nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    // How many holds there are on the shape (exact only while no other thread copies it).
    std::size_t use_count() const {
        return node_ ? node_->holders.load(std::memory_order_acquire) : 0;
    }
    void reset() { ShapeRef().swap_with(*this); }
    bool operator==(const ShapeRef& other) const { return node_ == other.node_; }

  private:
    struct Node {
        std::atomic<std::size_t> holders{1};
        RunShape shape;
    };
    void hold() const {
        if (node_) node_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() {
        if (node_ && node_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
    }
    void swap_with(ShapeRef& other) { std::swap(node_, other.node_); }
    Node* node_ = nullptr;
};

// The one shared copy of a shape (from any thread); equal shapes give the same copy while one of
// them is alive.
ShapeRef shared_run_shape(RunShape shape);

// The glyphs of one fragment on a line (or of a hyphen, a drop capital, a hanging quotation mark
// or a scene number).
//
// A piece holds millions of runs, so a run is kept small: offsets in 32 bits (a paragraph is far
// shorter than 4 GB), the size and the drop in 32 bits (a size of 2,000,000 pt is none a page
// holds); lengths read from them widen to Length in any arithmetic with one.
struct GlyphRun {
    Length x = 0;      // left edge relative to the line's x
    Length width = 0;  // sum of the advances
    std::int32_t size = 0;
    std::int32_t y = 0;  // baseline below the line's baseline (a drop capital)
    // Paragraph offsets of the text; start = end for a hyphen, a hanging mark or a scene number.
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool bold = false;
    bool italic = false;
    FontFamily family = FontFamily::EbGaramond;
    bool underline = false;
    bool tracked = false;

    std::string_view text() const { return shape ? std::string_view(shape->text) : ""; }
    std::span<const Glyph> glyphs() const {
        return shape ? std::span<const Glyph>(shape->glyphs) : std::span<const Glyph>();
    }
    // Sets the text and glyphs; `source_offsets` as RunShape holds them (relative to `start`).
    void set_shape(std::string text, std::vector<Glyph> glyphs,
                   std::vector<std::size_t> source_offsets = {});

    // The paragraph offset of byte `text_offset` of the text (at most its size).
    std::size_t paragraph_offset(std::size_t text_offset) const {
        return shape && !shape->source_offsets.empty() ? start + shape->source_offsets[text_offset]
                                                       : start + text_offset;
    }
    // Moves the run's paragraph offsets by `delta` bytes.
    void shift_offsets(std::size_t delta);

    bool operator==(const GlyphRun& other) const;

    ShapeRef shape;  // none for a run with no text
};

struct Line {
    std::vector<GlyphRun> runs;  // left to right
    // The fragments' texts, one space for each space between them, "-" at a hyphenated end.
    std::string text;
    Length x = 0;  // left edge relative to the paragraph's left edge (the measure's left side)
    Length leading = 0;  // this baseline to the next
    Length ascent = 0;
    std::size_t start = 0;  // paragraph offset of the first fragment (0 when none)
    std::size_t end = 0;    // end offset of the last fragment (0 when none)
    bool hyphenated = false;

    // Both take and give x relative to the paragraph's left edge. Every offset given is a
    // character boundary of the paragraph.
    std::size_t offset_at_x(Length pos) const;
    Length x_at_offset(std::size_t offset) const;

    // Moves the line's and its runs' paragraph offsets by `delta` bytes.
    void shift_offsets(std::size_t delta);

    bool operator==(const Line&) const = default;
};

}  // namespace qw
