#pragma once
// The one line that stands in place of the status items while a prompt is typed, a question is
// asked or the writer is about to leave; on other screens, a plain summary of the status.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace qw {

struct App;

struct PromptLine {
    std::string text;
    std::optional<std::size_t> cursor;  // the caret's character column, for a field prompt
    std::optional<std::pair<std::size_t, std::size_t>> selection;  // (first, end) columns

    bool operator==(const PromptLine&) const = default;
};

PromptLine prompt_line(const App& app);

}  // namespace qw
