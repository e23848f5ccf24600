#pragma once
// Ilvane's copy with writing back on, and a letter piece with the letter it answers attached,
// as R leaves it.
#include <cstdlib>

#include "qw/app.hpp"

namespace qw::test {

// Ilvane's flags while it lives.
struct AnsweringCopy {
    AnsweringCopy() { ::setenv("QW_FLAGS", "letters,writing-back", 1); }
    ~AnsweringCopy() { ::unsetenv("QW_FLAGS"); }
    AnsweringCopy(const AnsweringCopy&) = delete;
    AnsweringCopy& operator=(const AnsweringCopy&) = delete;
};

inline void attach_answered_letter(App& app, Document letter) {
    app.settings.author = "Ilvane Test";
    app.answered_letter = std::move(letter);
}

}  // namespace qw::test
