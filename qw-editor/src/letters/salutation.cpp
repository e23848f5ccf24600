// Whom a letter is to, as its salutation names them.
#include "qw/app.hpp"
#include "qw/unicode.hpp"

namespace qw {

// Only the first Salutation paragraph is read: it must begin "Dear " (capital D, then a space)
// and name someone after it; the commas that close the line and the white space around the
// name are not part of it.
std::optional<std::string> App::salutation_name() const {
    for (const Paragraph& paragraph : doc.paragraphs) {
        if (paragraph.kind != ParagraphKind::Salutation) continue;
        const std::string text = paragraph.text();
        std::string_view line = trim_white_space(text);
        constexpr std::string_view dear = "Dear ";
        if (line.size() <= 4 || !line.starts_with(dear)) return std::nullopt;
        line.remove_prefix(dear.size());
        while (line.ends_with(',')) line.remove_suffix(1);
        const std::string_view name = trim_white_space(line);
        if (name.empty()) return std::nullopt;
        return std::string(name);
    }
    return std::nullopt;
}

}  // namespace qw
