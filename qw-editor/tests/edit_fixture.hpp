#pragma once
// Editor tests: an App on a small piece in a temporary home, and a clock the test moves by hand.
#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/typing.hpp"
#include "qw/unicode.hpp"
#include "test_home.hpp"

namespace qw {

inline void PrintTo(const Position& at, std::ostream* os) {
    *os << "(" << at.paragraph << ", " << at.offset << ")";
}

}  // namespace qw

namespace qw::test {

using namespace std::chrono_literals;

inline std::chrono::steady_clock::time_point fake_now =
    std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

inline std::chrono::steady_clock::time_point read_fake_clock() {
    return fake_now;
}

inline void advance_clock(std::chrono::nanoseconds by) {
    fake_now += by;
}

class EditorTest : public TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        system_clock = set_monotonic_clock(&read_fake_clock);
    }
    void TearDown() override {
        set_monotonic_clock(system_clock);
        TestHome::TearDown();
    }

  private:
    MonotonicClock system_clock = nullptr;
};

inline Paragraph para(ParagraphKind kind, std::string_view text) {
    return Paragraph::make(kind, text);
}
inline Paragraph body(std::string_view text) {
    return para(ParagraphKind::Body, text);
}

inline App make_app(std::vector<Paragraph> paragraphs, std::string_view preset = "") {
    Document doc;
    doc.paragraphs = std::move(paragraphs);
    if (!preset.empty()) doc.metadata["preset"] = std::string(preset);
    return App(std::move(doc), std::nullopt);
}

// Types the text one character at a time, `gap` after the one before.
inline void type_text(App& app, std::string_view text, std::chrono::nanoseconds gap = 100ms) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        advance_clock(gap);
        type_character(app, c.code_point);
    }
}

// Every paragraph's text, and every paragraph's kind, in order.
inline std::vector<std::string> texts(const App& app) {
    std::vector<std::string> out;
    for (const Paragraph& p : app.doc.paragraphs) out.push_back(p.text());
    return out;
}

inline std::vector<ParagraphKind> kinds(const App& app) {
    std::vector<ParagraphKind> out;
    for (const Paragraph& p : app.doc.paragraphs) out.push_back(p.kind);
    return out;
}

// The piece as (kind, text) pairs, for comparing a whole result at once.
using Shape = std::vector<std::pair<ParagraphKind, std::string>>;
inline Shape shape(const App& app) {
    Shape out;
    for (const Paragraph& p : app.doc.paragraphs) out.emplace_back(p.kind, p.text());
    return out;
}

inline Position at(std::size_t p, std::size_t o) {
    return {p, o};
}

// A selection from `from` (the anchor) to `to` (the cursor).
inline void select(App& app, Position from, Position to) {
    app.anchor = from;
    app.cursor = to;
}

inline std::string text_of(const App& app, std::size_t p) {
    return app.doc.paragraphs[p].text();
}

// What a save leaves in the editor: the current depth is the one on disk.
inline void simulate_save(App& app) {
    app.saved_depth = app.undo_stack.size();
    app.modified = false;
}

// The first `count` paragraphs of the benchmark novel (one paragraph a line, blank lines
// between).
inline std::vector<Paragraph> novel_paragraphs(std::size_t count) {
    std::ifstream in(QW_NOVEL_PATH);
    std::vector<Paragraph> out;
    std::string line;
    while (out.size() < count && std::getline(in, line)) {
        if (!line.empty()) out.push_back(body(line));
    }
    return out;
}

}  // namespace qw::test
