#include "qw/tools/words.hpp"

#include "qw/document.hpp"

namespace qw {

// A body paragraph counts every such piece: the document model's one word rule.
std::uint64_t count_words(std::string_view text) {
    return Paragraph::make(ParagraphKind::Body, text).word_count();
}

}  // namespace qw
