/*
 * Runs one chain of edits on a small piece under four presets and, after each edit, compares the
 * word total the app keeps up to date with a fresh count of the whole document. The paragraphs are
 * of several kinds, because a preset may leave some of them out of its count. The edits share one
 * app and build on each other, so a total that goes wrong is reported at the first edit that upset
 * it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "edit_fixture.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/edit/deleting.hpp"
#include "qw/edit/enter.hpp"
#include "qw/edit/kind_change.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/typing.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::type_text;
using K = ParagraphKind;

class WordTotal : public test::EditorTest {};

// The total kept after each edit, counting only what the edit's pagination laid out again, is
// the count of the whole piece, in every preset whose count leaves some kinds out.
TEST_F(WordTotal, KeptAfterEachEditIsTheWholeCount) {
    struct Edit {
        std::string_view what;
        std::function<void(App&)> apply;
    };
    // The positions depend on the order. Typing "Quite " makes paragraph 2 begin "Quite It was",
    // Enter at 9 splits it after "Quite It ", and Backspace at the start of paragraph 3 joins the
    // halves again.
    const Edit edits[] = {
        {"a word typed",
         [](App& app) {
             app.set_cursor(2, 0);
             type_text(app, "Quite ");
         }},
        {"Enter mid-paragraph",
         [](App& app) {
             app.set_cursor(2, 9);
             press_enter(app);
         }},
        {"Backspace joining two",
         [](App& app) {
             app.set_cursor(3, 0);
             backspace(app);
         }},
        {"a selection over three paragraphs deleted",
         [](App& app) {
             test::select(app, Position{1, 3}, Position{3, 2});
             backspace(app);
         }},
        {"two paragraphs pasted",
         [](App& app) {
             app.set_cursor(0, 0);
             paste_plain_text(app, "Pasted words here\n\nand two more\n\n");
         }},
        {"a kind the count leaves out",
         [](App& app) {
             app.set_cursor(1, 0);
             set_kind(app, K::Chapter);
         }},
        {"undone", [](App& app) { undo(app); }},
        {"undone again", [](App& app) { undo(app); }},
        {"redone", [](App& app) { redo(app); }},
        {"the last paragraph emptied",
         [](App& app) {
             // The last paragraph is looked up when the edit runs, because the deletion and the
             // paste have changed the number of paragraphs by then.
             const std::size_t last = app.doc.paragraphs.size() - 1;
             test::select(app, Position{last, 0}, Position{last, app.doc.paragraphs[last].len()});
             backspace(app);
         }},
    };
    for (const std::string_view preset : {"a4-manuscript", "journal", "article", "poetry"}) {
        App app =
            make_app({para(K::Chapter, "One two"), body("three four five"),
                      body("It was a bright cold day in April"), para(K::BlockQuote, "seven eight"),
                      body("nine ten eleven twelve"), para(K::Headline, "a headline")},
                     preset);
        for (const Edit& edit : edits) {
            edit.apply(app);
            EXPECT_EQ(app.word_total, app.word_count()) << preset << ", " << edit.what;
        }
    }
}

}  // namespace
}  // namespace qw
