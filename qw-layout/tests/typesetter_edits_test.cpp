// A whole novel and a long script edited the way a writer edits them, each edit noted as the
// editor notes it: after every one the layout equals the piece laid out from nothing, and the
// paragraphs the edit did not touch are the very ones laid out before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout_fixtures.hpp"
#include "novel_texts.hpp"
#include "qw/typesetter.hpp"

namespace qw {
namespace {

using testing::preset_named;
using K = ParagraphKind;

Document the_novel() {
    return testing::novel_book(QW_NOVEL_PATH);
}

Document the_script() {
    return testing::novel_script(QW_NOVEL_PATH);
}

// The first paragraph from `from` on of `kind` with at least 60 bytes.
std::size_t find_kind(const Document& d, std::size_t from, K kind) {
    while (d.paragraphs[from].kind != kind || d.paragraphs[from].len() < 60) ++from;
    return from;
}

struct Edit {
    std::string_view what;
    // Changes the piece and says which paragraphs it replaced, as the editor's protocol does.
    std::function<ParagraphEdit(Document&)> apply;
};

// Edits in the order a writer might make them; `body` is the kind of the text paragraphs.
std::vector<Edit> writer_edits(K body) {
    auto pasted = std::make_shared<std::vector<Paragraph>>();
    auto paste_at = std::make_shared<std::size_t>(0);
    return {
        {"a letter typed",
         [=](Document& d) {
             const std::size_t p = find_kind(d, d.paragraphs.size() / 2, body);
             d.paragraphs[p].insert_text(20, "x", false, false, false);
             return ParagraphEdit{p, 1, 1};
         }},
        {"a sentence typed, which adds a line",
         [=](Document& d) {
             const std::size_t p = find_kind(d, d.paragraphs.size() / 3, body);
             d.paragraphs[p].insert_text(
                 20, "and then, after a long pause in which nobody said anything at all, ", false,
                 false, false);
             return ParagraphEdit{p, 1, 1};
         }},
        {"Enter in the middle of a paragraph",
         [=](Document& d) {
             const std::size_t p = find_kind(d, d.paragraphs.size() / 4, body);
             Paragraph tail = d.paragraphs[p].split_at(30, d.paragraphs[p].kind);
             d.paragraphs.insert(d.paragraphs.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                                 std::move(tail));
             return ParagraphEdit{p, 1, 2};
         }},
        {"a deletion across three paragraphs",
         [=](Document& d) {
             const std::size_t p = find_kind(d, d.paragraphs.size() * 3 / 5, body);
             Paragraph& head = d.paragraphs[p];
             head.delete_range(10, head.len());
             Paragraph& last = d.paragraphs[p + 2];
             last.delete_range(0, std::min<std::size_t>(5, last.len()));
             for (const Run& run : last.runs) head.runs.push_back(run);
             d.paragraphs.erase(d.paragraphs.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                                d.paragraphs.begin() + static_cast<std::ptrdiff_t>(p) + 3);
             return ParagraphEdit{p, 3, 1};
         }},
        {"a chapter pasted",
         [=](Document& d) {
             // Chapter three (or its scene), pasted between two paragraphs near the end.
             std::size_t from = 0;
             for (int seen = 0; seen < 3; ++from)
                 if (d.paragraphs[from].kind == K::Chapter ||
                     d.paragraphs[from].kind == K::SceneHeading)
                     ++seen;
             --from;
             std::size_t to = from + 1;
             while (d.paragraphs[to].kind != d.paragraphs[from].kind) ++to;
             pasted->assign(d.paragraphs.begin() + static_cast<std::ptrdiff_t>(from),
                            d.paragraphs.begin() + static_cast<std::ptrdiff_t>(to));
             *paste_at = find_kind(d, d.paragraphs.size() * 4 / 5, body) + 1;
             d.paragraphs.insert(d.paragraphs.begin() + static_cast<std::ptrdiff_t>(*paste_at),
                                 pasted->begin(), pasted->end());
             return ParagraphEdit{*paste_at, 0, pasted->size()};
         }},
        {"the paste undone",
         [=](Document& d) {
             const auto at = d.paragraphs.begin() + static_cast<std::ptrdiff_t>(*paste_at);
             d.paragraphs.erase(at, at + static_cast<std::ptrdiff_t>(pasted->size()));
             return ParagraphEdit{*paste_at, pasted->size(), 0};
         }},
        {"a paragraph's kind changed",
         [=](Document& d) {
             const std::size_t p = find_kind(d, d.paragraphs.size() / 5, body);
             d.paragraphs[p].kind = body == K::Body ? K::BlockQuote : K::Action;
             return ParagraphEdit{p, 1, 1};
         }},
        {"italic at the start",
         [](Document& d) {
             for (Run& run : d.paragraphs[0].runs) run.italic = true;
             return ParagraphEdit{0, 1, 1};
         }},
        {"bold in the middle",
         [=](Document& d) {
             const std::size_t p = find_kind(d, d.paragraphs.size() / 2 + 7, body);
             for (Run& run : d.paragraphs[p].runs) run.bold = true;
             return ParagraphEdit{p, 1, 1};
         }},
        {"underlined at the end",
         [](Document& d) {
             for (Run& run : d.paragraphs.back().runs) run.underline = true;
             return ParagraphEdit{d.paragraphs.size() - 1, 1, 1};
         }},
        {"two edits noted before one layout",
         [=](Document& d) {
             // The editor may note several edits before the piece is laid out again.
             const std::size_t p = find_kind(d, d.paragraphs.size() / 6, body);
             d.paragraphs.erase(d.paragraphs.begin() + static_cast<std::ptrdiff_t>(p));
             d.paragraphs[p + 3].insert_text(5, "Yes. ", false, false, false);
             return join_edits(ParagraphEdit{p, 1, 0}, ParagraphEdit{p + 3, 1, 1});
         }},
    };
}

void edit_and_compare(Document document, K body) {
    const Preset& preset = *Preset::by_name(document.metadata.at("preset"));
    Typesetter typesetter(preset);
    auto previous = typesetter.paginate(document);
    for (const Edit& edit : writer_edits(body)) {
        const ParagraphEdit noted = edit.apply(document);
        typesetter.note_edit(noted);
        auto layout = typesetter.paginate(document);

        // On as many threads as there are cores: the result is the same on any number.
        Typesetter fresh(preset);
        auto expected = fresh.paginate(document);
        EXPECT_TRUE(testing::same_layout(*layout, *expected)) << edit.what;
        EXPECT_EQ(typesetter.flow.lines, fresh.flow.lines) << edit.what;

        // Outside what the edit replaced, every paragraph whose style stayed (a neighbour's kind
        // or a renumbered scene can move one) is the very one laid out before.
        for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
            if (i >= noted.first && i < noted.first + noted.inserted) continue;
            const std::size_t old = i < noted.first ? i : i - noted.inserted + noted.removed;
            if (layout->paragraphs[i]->style == previous->paragraphs[old]->style) {
                EXPECT_EQ(layout->paragraphs[i], previous->paragraphs[old])
                    << edit.what << ", paragraph " << i;
            }
        }
        // The pages before the edit are the very pages laid out before, not copies.
        const PageList& old_pages = *previous->pages;
        for (std::size_t k = 0; k + 1 < old_pages.size() && k < layout->pages->size(); ++k) {
            const Page& next = old_pages[k + 1];
            if (next.lines.empty() || next.lines.front().paragraph + 2 >= noted.first) break;
            EXPECT_EQ(layout->pages->shared(k), old_pages.shared(k)) << edit.what << ", page " << k;
        }
        previous = layout;
    }
}

// Two edits joined cover both: what each replaced, counted in the paragraphs after the other.
TEST(TypesetterEdits, JoinedEditsCoverBoth) {
    struct Case {
        ParagraphEdit earlier, later, joined;
    };
    const Case cases[] = {
        {{5, 1, 2}, {10, 1, 1}, {5, 5, 6}},  // Enter, then typing further on
        {{10, 1, 1}, {5, 1, 2}, {5, 6, 7}},  // typing, then Enter before it
        {{4, 2, 1}, {4, 1, 3}, {4, 2, 3}},   // a join, then a paste over what it made
        {{3, 0, 4}, {3, 4, 0}, {3, 0, 0}},   // a paste undone
        {{0, 1, 1}, {8, 0, 1}, {0, 8, 9}},   // the first paragraph and a new one after the eighth
    };
    for (const Case& c : cases) EXPECT_EQ(join_edits(c.earlier, c.later), c.joined);

    // Laid out after both, the piece is the piece laid out from nothing.
    Document document;
    document.metadata["preset"] = "demy";
    for (int i = 0; i < 30; ++i)
        document.paragraphs.push_back(Paragraph::make(
            i % 10 == 0 ? K::Chapter : K::Body,
            i % 10 == 0 ? "Chapter" : "She walked on along the lane, thinking of nothing at all."));
    Typesetter typesetter(preset_named("demy"));
    typesetter.paginate(document);
    Paragraph tail = document.paragraphs[12].split_at(10, K::Body);
    document.paragraphs.insert(document.paragraphs.begin() + 13, std::move(tail));
    typesetter.note_edit({12, 1, 2});
    document.paragraphs[4].insert_text(0, "Later, ", false, false, false);
    typesetter.note_edit({4, 1, 1});
    auto layout = typesetter.paginate(document);
    EXPECT_TRUE(testing::same_layout(*layout, *layout_document(document, preset_named("demy"))));
}

TEST(TypesetterEdits, TheNovelEditedEqualsTheNovelLaidOutFromNothing) {
    edit_and_compare(the_novel(), K::Body);
}

TEST(TypesetterEdits, TheScriptEditedEqualsTheScriptLaidOutFromNothing) {
    edit_and_compare(the_script(), K::Dialogue);
}

}  // namespace
}  // namespace qw
