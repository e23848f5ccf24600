#pragma once
// Small steps the structure commands share: one recorded edit, inserting a paragraph, and
// whether the piece is read-only.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"

namespace qw::edit_steps {

struct Change {
    std::size_t count = 1;  // the paragraphs standing where the recorded ones stood
    Position cursor;
};

// Records `touched` paragraphs from `first` and applies `change`; false when refused.
template <typename F>
bool edit(App& app, std::size_t first, std::size_t touched, F change,
          std::optional<std::string> message = {}) {
    if (!begin_edit(app, {.first = first, .touched = touched})) return false;
    const Change done = change(app.doc.paragraphs);
    finish_edit(app, done.count, done.cursor, {.message = std::move(message)});
    return true;
}

inline void insert_at(std::vector<Paragraph>& paragraphs, std::size_t i, Paragraph paragraph) {
    paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(i), std::move(paragraph));
}

inline bool read_only(const App& app) {
    return app.newer_format || app.unreadable;
}

}  // namespace qw::edit_steps
