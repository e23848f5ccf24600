/*
 * Builds the lines of a title page from the document's metadata, each with its text and position,
 * or reports that there is none. The preset picks one of four arrangements, tested in order, so
 * the journal one wins even if that preset is also two-sided. Heights are measured down from the
 * top of the page, and the small helpers above the layout fetch, split and round the texts it
 * places.
 */
#include "qw/title_page.hpp"

#include <fmt/core.h>

#include <string_view>

#include "qw/font.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Each text is one line here; a centred line stands a nominal unit in from the margin.
constexpr Length CENTRED = 1;

// A missing key and an empty value both come back as an empty string; callers that must tell them
// apart ask the metadata itself.
std::string value_of(const Document& d, const char* key) {
    const auto it = d.metadata.find(key);
    return it == d.metadata.end() ? std::string() : it->second;
}

// Cuts only at a slash with a space on both sides, so "a/b" stays whole. There is always at least
// one line: empty input gives one empty line.
std::vector<std::string> split_contact(const std::string& contact) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (true) {
        const std::size_t hit = contact.find(" / ", at);
        lines.push_back(
            contact.substr(at, hit == std::string::npos ? std::string::npos : hit - at));
        if (hit == std::string::npos) return lines;
        at = hit + 3;
    }
}

// Below 100 the count is exact, up to 9999 it goes to the nearest hundred, above that to the
// nearest thousand: 12499 gives "12,000", 12500 gives "13,000", and 9999 gives "10,000".
std::string round_word_count(std::size_t n) {
    if (n > 9999) {
        n = (n + 500) / 1000 * 1000;
    } else if (n >= 100) {
        n = (n + 50) / 100 * 100;
    }
    const std::string digits = fmt::format("{}", n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains, but never in front of the
        // first.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::optional<std::vector<TitlePageLine>> layout_title_page_plain(const Document& document,
                                                                  const Preset& preset) {
    const std::string title = value_of(document, "title");
    if (trim_white_space(title).empty() || preset.letter || preset.article) return std::nullopt;
    const std::string author = value_of(document, "author");
    const bool has_author = !trim_white_space(author).empty();

    const ParagraphStyle body = preset.style(ParagraphKind::Body);
    const Length S = body.size;
    const Length L = line_spacing(body);
    const Length step = S * 12 / 10;
    const Length H = preset.height;
    const Length top = preset.margin_top;
    const Length bottom = preset.margin_bottom;
    // A third of the way down the space between the margins.
    const Length y0 = top + (H - top - bottom) / 3;
    const Length x = preset.margin_inner;

    std::vector<TitlePageLine> lines;
    auto add = [&](std::string text, Length y, Length line_x) {
        lines.push_back(TitlePageLine{std::move(text), x, y, line_x});
    };

    if (preset.id == "journal") {
        if (has_author) {
            add("From the desk of", y0, CENTRED);
            add(std::string(trim_white_space(author)), y0 + 2 * L, CENTRED);
            add("\u2E3B", y0 + 3 * L, CENTRED);
            add(title, y0 + 6 * L, CENTRED);
        } else {
            add(title, y0, CENTRED);
        }
    } else if (preset.two_sided) {
        add(title, y0, CENTRED);
        if (!author.empty()) add(author, y0 + 4 * L, CENTRED);
    } else if (preset.screenplay) {
        add(title, y0, CENTRED);
        if (has_author) {
            add("by", y0 + 2 * L, CENTRED);
            add(author, y0 + 3 * L, CENTRED);
        }
        const std::string draft = value_of(document, "draft");
        const bool has_draft = !trim_white_space(draft).empty();
        const std::string contact = value_of(document, "contact");
        // Without this test a missing contact would still split into one empty line.
        if (document.metadata.contains("contact")) {
            const auto contact_lines = split_contact(contact);
            // Stacked up from the bottom margin, leaving one step for the draft line: three lines
            // and a draft start four steps above the margin, and the draft takes the last step.
            Length y = H - static_cast<Length>(contact_lines.size()) * step -
                       (has_draft ? step : 0) - bottom;
            for (const auto& line : contact_lines) {
                add(line, y, 0);
                y += step;
            }
        }
        if (has_draft) add(draft, H - bottom - step, CENTRED);
    } else {
        Length y = top + S;
        // Added even when blank, so the contact lines begin one step below it either way.
        add(author, y, 0);
        if (document.metadata.contains("contact")) {
            for (const auto& line : split_contact(value_of(document, "contact"))) {
                y += step;
                add(line, y, 0);
            }
        }
        const Length y1 = top + (2 * (H - top - bottom)) / 5;
        add(title, y1, CENTRED);
        if (has_author) add(fmt::format("by {}", author), y1 + L, CENTRED);
        if (const std::size_t words = document.word_count(); words != 0) {
            add(fmt::format("about {} words", round_word_count(words)), y1 + 3 * L, CENTRED);
        }
    }
    return lines;
}

}  // namespace qw
