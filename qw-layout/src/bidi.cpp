/*
 * Detects right-to-left text, finds a base direction from the first strong character, and
 * rearranges a line's glyph runs into visual order with ICU. The reordering re-encodes the line's
 * text as UTF-16, asks ICU for embedding levels, gives each run and each gap one level, and lays
 * them out afresh from the first run's x. The base level it takes is the 0 or 1 that the direction
 * search returns. No state is kept between calls.
 */
#include "bidi.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "qw/unicode.hpp"

namespace qw {
namespace {

bool is_right_to_left(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFE) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B || c == 0x202E ||
           c == 0x2067;
}

// Digits, spaces, punctuation and the embedding marks give none, so callers scan past them to a
// letter.
std::optional<std::uint8_t> strong_level(char32_t c) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
        case U_LEFT_TO_RIGHT:
            return 0;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            return 1;
        default:
            return std::nullopt;
    }
}

struct BidiDeleter {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};

}  // namespace

bool has_right_to_left(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // U+0590 starts with byte 0xD6, the marks around U+200F with 0xE2, the presentation forms
        // with 0xEF and the ranges from U+10800 with 0xF0. Continuation bytes lie below 0xD6, so
        // stepping one byte at a time through a skipped character cannot trigger a decode.
        const auto lead = static_cast<unsigned char>(text[i]);
        // Only these lead bytes begin the characters looked for.
        if (lead < 0xD6 || (lead > 0xE2 && lead < 0xEF) || lead > 0xF0) {
            ++i;
            continue;
        }
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_right_to_left(c.code_point)) return true;
        i += c.bytes;
    }
    return false;
}

std::uint8_t paragraph_level(std::span<const std::string_view> texts) {
    for (std::string_view text : texts) {
        for (std::size_t i = 0; i < text.size();) {
            const Utf8Char c = decode_utf8_at(text, i);
            if (const std::optional<std::uint8_t> level = strong_level(c.code_point)) return *level;
            i += c.bytes;
        }
    }
    return 0;
}

void order_runs_for_reading(Line& line, std::span<const std::size_t> run_text_starts,
                            std::uint8_t level) {
    const std::size_t n = line.runs.size();
    // One run has nothing to change places with, and the lookups below need a text start for each
    // run.
    if (n < 2 || run_text_starts.size() != n) return;
    const std::string_view text = line.text;

    // The line in UTF-16 for ICU, and where each byte of it went.
    std::vector<UChar> utf16;
    utf16.reserve(text.size());
    // ICU counts in UTF-16 units: after one character outside the BMP, four bytes have become two
    // units. Each byte of a character maps to its first unit, and the extra entry stands for the
    // end of the text.
    std::vector<std::int32_t> unit_at(text.size() + 1, 0);
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        for (std::size_t b = 0; b < c.bytes; ++b)
            unit_at[i + b] = static_cast<std::int32_t>(utf16.size());
        const auto cp = static_cast<UChar32>(c.code_point);
        if (U_IS_BMP(cp)) {
            utf16.push_back(static_cast<UChar>(cp));
        } else {
            utf16.push_back(U16_LEAD(cp));
            utf16.push_back(U16_TRAIL(cp));
        }
        i += c.bytes;
    }
    unit_at[text.size()] = static_cast<std::int32_t>(utf16.size());

    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_open());
    // ICU keeps a pointer to this text rather than a copy, so `utf16` must stay alive and
    // unchanged while levels are read.
    ubidi_setPara(bidi.get(), utf16.data(), static_cast<std::int32_t>(utf16.size()),
                  static_cast<UBiDiLevel>(level), nullptr, &status);
    // Nothing has been moved yet, so on failure the line keeps its logical order.
    if (U_FAILURE(status)) return;
    const auto level_at = [&](std::size_t byte) {
        return ubidi_getLevelAt(bidi.get(), unit_at[std::min(byte, text.size())]);
    };

    // A run is shaped whole in the direction of its first strong character, so it moves as one
    // piece at that character's level; punctuation alone takes the level of where it stands.
    const auto run_level = [&](std::size_t r) -> UBiDiLevel {
        const std::size_t from = run_text_starts[r];
        const std::size_t to = std::min(from + line.runs[r].text().size(), text.size());
        if (from >= text.size()) return static_cast<UBiDiLevel>(level);
        for (std::size_t i = from; i < to;) {
            const Utf8Char c = decode_utf8_at(text, i);
            if (strong_level(c.code_point)) return level_at(i);
            i += c.bytes;
        }
        return level_at(from);
    };

    // Runs and the gaps between them alternate: run 0, gap 0, run 1, … run n − 1.
    const std::size_t count = 2 * n - 1;
    std::vector<UBiDiLevel> levels(count);
    std::vector<Length> widths(count);
    for (std::size_t r = 0; r < n; ++r) {
        levels[2 * r] = run_level(r);
        widths[2 * r] = line.runs[r].width;
    }
    for (std::size_t r = 0; r + 1 < n; ++r) {
        const std::size_t gap_from = run_text_starts[r] + line.runs[r].text().size();
        const std::size_t gap_to = run_text_starts[r + 1];
        // A gap without text takes the lower neighbouring level, so it is reversed only along with
        // both runs.
        levels[2 * r + 1] = gap_from < gap_to && gap_from < text.size()
                                ? level_at(gap_from)
                                : std::min(levels[2 * r], levels[2 * r + 2]);
        widths[2 * r + 1] = line.runs[r + 1].x - (line.runs[r].x + line.runs[r].width);
    }
    std::vector<std::int32_t> order(count);
    // Levels 0 0 1 1 1 give the order 0 1 4 3 2: the first run and its gap stay, the other two
    // runs swap around theirs.
    ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(count), order.data());

    std::vector<GlyphRun> placed;
    placed.reserve(n);
    // With widths 30, 20, 10 and gaps of 5, that order puts the runs at 0, 50 and 35; the line
    // still ends at 70.
    Length x = line.runs.front().x;
    for (const std::int32_t logical : order) {
        const auto k = static_cast<std::size_t>(logical);
        if (k % 2 == 0) {
            // `order` is a permutation, so each run is moved from exactly once.
            GlyphRun& run = line.runs[k / 2];
            run.x = x;
            placed.push_back(std::move(run));
        }
        x += widths[k];
    }
    line.runs = std::move(placed);
}

}  // namespace qw
