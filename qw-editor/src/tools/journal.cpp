// The journal's dates as far as they go yet: the long date heading, the title colon, a new entry
// at the end of the journal; no heading is read back as a date, and opening a journal changes
// nothing.
#include "qw/tools/journal.hpp"

#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/storage/labels.hpp"

namespace qw {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<unsigned> digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return {};
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return {};
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

std::string date_heading(std::int64_t moment, std::int64_t offset) {
    const std::string stamp = format_date_time(moment, offset);
    const unsigned year = digits_at(stamp, 0, 4).value_or(2026);
    const unsigned month = digits_at(stamp, 5, 2).value_or(1);
    const unsigned day = digits_at(stamp, 8, 2).value_or(1);
    return fmt::format("{}, {} {} {}", weekday_name(local_day(moment, offset)), day,
                       month_name(month), year);
}

std::optional<std::size_t> heading_title_colon(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ':') continue;
        const bool in_time =
            i > 0 && i + 1 < text.size() && is_digit(text[i - 1]) && is_digit(text[i + 1]);
        if (!in_time) return i;
    }
    return {};
}

void App::put_entry_heading(std::string_view heading) {
    const std::size_t last = doc.paragraphs.size() - 1;
    const Paragraph& l = doc.paragraphs[last];
    const bool fill = l.kind == ParagraphKind::Body && l.len() == 0;
    if (!begin_edit(*this, {.first = last, .touched = 1})) return;
    auto& paragraphs = doc.paragraphs;
    if (fill) {
        paragraphs[last] = Paragraph::make(ParagraphKind::Chapter, heading);
    } else {
        paragraphs.push_back(Paragraph::make(ParagraphKind::Chapter, heading));
    }
    paragraphs.push_back(Paragraph{});
    finish_edit(*this, fill ? 2 : 3, {paragraphs.size() - 1, 0});
}

std::optional<std::int64_t> entry_heading_date(std::string_view /*heading*/) {
    return std::nullopt;
}

void App::open_journal_entry() {}

}  // namespace qw
