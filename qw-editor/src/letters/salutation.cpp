// Whom a letter is to, as its salutation names them.
#include "qw/app.hpp"

namespace qw {

std::optional<std::string> App::salutation_name() const {
    for (const Paragraph& paragraph : doc.paragraphs) {
        if (paragraph.kind != ParagraphKind::Salutation) continue;
        const std::string text = paragraph.text();
        constexpr std::string_view dear = "Dear ";
        const std::size_t at = text.find(dear);
        if (at == std::string::npos) return std::nullopt;
        std::string_view name = std::string_view(text).substr(at + dear.size());
        while (name.ends_with(',')) name.remove_suffix(1);
        return std::string(name);
    }
    return std::nullopt;
}

}  // namespace qw
