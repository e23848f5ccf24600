// The snippets bar's texts and the title-page entry line's measures.
#include "qw/view/writing_helpers.hpp"

#include <algorithm>

#include "qw/app.hpp"
#include "qw/unicode.hpp"
#include "qw/view/screens.hpp"

namespace qw {

namespace {

// The byte offset after the first `chars` characters of `text`.
std::size_t char_prefix(std::string_view text, std::size_t chars) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < chars && at < text.size(); ++n) at = next_char_boundary(text, at);
    return at;
}

std::string partner_text(const App& app, FieldKind typing) {
    if (typing == FieldKind::MetaTitle) {
        const auto it = app.doc.metadata.find("author");
        return it == app.doc.metadata.end() ? std::string() : it->second;
    }
    return app.piece_title().value_or("");
}

}  // namespace

std::vector<std::string> snippets_bar_texts(const App& app) {
    std::vector<std::string> out;
    if (!app.screen.is<Screen::Writing>()) return out;
    const PieceIdentity piece = app.piece_name_and_path();
    for (const ScrapbookEntry& entry : app.scrapbook.entries) {
        if (!entry.waits_in(piece)) continue;
        std::string text = entry.preview(app.chars_per_line);
        // The preview is measured in columns; the bar holds at most App::width characters.
        text.resize(char_prefix(text, app.chars_per_line));
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<ViewSpan> title_page_partner(const App& app, SpanStyle look, FieldKind typing) {
    std::string text = partner_text(app, typing);
    const std::size_t third = app.chars_per_line / 3;
    if (char_count(text) > third) {
        text.resize(char_prefix(text, third == 0 ? 0 : third - 1));
        text += "\u2026";
    }
    return {ViewSpan(std::move(text), look)};
}

std::size_t title_page_entry_width(const App& app, FieldKind typing) {
    const std::size_t n = char_count(partner_text(app, typing));
    const std::size_t w = app.chars_per_line;
    // "Title page: ", the partner (a third of the width at most), " — " and the caret's cell.
    const std::size_t used = 12 + std::min(w / 3, n) + 3 + 1;
    return std::max<std::size_t>(w > used ? w - used : 0, 8);
}

std::string menu_hint(const App& app) {
    if (app.shortcuts_shown || app.help_beside) return "Put away (Esc)";
    return "Menu (Esc)";
}

}  // namespace qw
