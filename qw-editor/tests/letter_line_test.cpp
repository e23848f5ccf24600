// The line under the open letter: who it is from, where the reader is, and which key does what.
#include "qw/letters/letter_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app_fixture.hpp"
#include "letters_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using test::para;

// A letter from Corran Smith of about `pages` pages of the letter preset.
Document letter_of(std::size_t lines, std::string_view from = "Corran Smith") {
    // The count is of short lines, not pages: 3 lines make one page, 45 make two and 110 make
    // three, which FixturePages checks.
    Document doc = test::doc_of("letter", test::short_lines(lines));
    // The line takes the sender from this entry and shows only the first name.
    doc.metadata["from"] = std::string(from);
    return doc;
}

// Builds a window with a letter open in it and compares the line beneath with the expected text.
// The window and the letter are two Apps, one inside the other: page and seal belong to the inner
// one, while the lists of letters, the preview and the zoom belong to the outer. Tests start from
// showing or one of the helpers built on it and then change the fields they are about.
class LetterLine : public test::LettersTest {
  protected:
    void SetUp() override {
        // This override hides the base class's SetUp, which therefore has to be called by hand.
        test::LettersTest::SetUp();
        a = {"a", letter_of(3)};
        b = {"b", letter_of(kThreePages)};
        c = {"c", letter_of(3)};
        // Two pages and no id. It serves the tests of previews, answered letters and posted
        // letters, which do not go through the list of waiting letters.
        d = {"", letter_of(kTwoPages)};
    }

    // The window's App with `open` on screen at `page`, opened (not sealed).
    static App showing(const Letter& open, std::size_t page = 0) {
        App app(test::doc_of("demy", {para(K::Body, "x")}), std::nullopt);
        app.letter_app = std::make_unique<App>(App::from_doc(open.doc));
        // Letters start opened, so a test about seals has to replace this state afterwards.
        app.letter_app->seal_state = SealState::opened();
        // Pages count from 0 here and from 1 in the line: page 1 reads as "Page 2 of 3". For page
        // 0 the letter keeps the screen it was made with.
        if (page > 0) app.letter_app->screen = Screen::Page{page};
        app.open_letter_id = open.id;
        return app;
    }
    // The Your letters stack at `index`, the open letter shown at `page`.
    static App reading_again(std::vector<Document> stack, std::size_t index, std::size_t page) {
        // Copies the letter out of the stack before the stack is moved into the App below; the
        // other way round, stack[index] would read from an emptied vector.
        App app = showing({"", stack[index]}, page);
        // A letter read again from the stack is known by its index there, so the id that showing
        // filled in is cleared.
        app.open_letter_id.reset();
        app.stack = std::move(stack);
        app.read_again_index = index;
        return app;
    }
    static App zoomed(float zoom, bool mac = false) {
        App app = showing({"a", letter_of(3)});
        // The zoom chips replace the usual line while this is set.
        app.zoom_hint = true;
        app.sheet_camera.zoom = zoom;
        app.mac_keys = mac;
        return app;
    }

    struct Case {
        const char* what;
        const char* flags;  // QW_FLAGS; null: unset
        // A function and not a finished App, so that check can set the row's flags before the App
        // is built.
        std::function<App()> build;
        // Empty means that there is no line at all.
        std::optional<std::string> line;
    };
    void check(const std::vector<Case>& cases) const {
        for (const Case& row : cases) {
            // Has to come before build and letter_view, since the flags of the row decide, among
            // other things, whether Reply is offered.
            copy_of(row.flags, "Ilvane Test");
            const App app = row.build();
            EXPECT_EQ(app.letter_view(), row.line) << row.what;
        }
    }

    // Line counts chosen to give two and three pages with the letter preset. If the layout
    // changes, these are the numbers to adjust.
    static constexpr std::size_t kTwoPages = 45;
    static constexpr std::size_t kThreePages = 110;
    Letter a, b, c, d;
};

// Guards the fixture itself. If a letter stops filling the expected number of pages, this fails
// and explains the failures in the page cases below.
TEST_F(LetterLine, FixturePages) {
    for (const auto& [letter, pages] : {std::pair{&a, 1u}, {&b, 3u}, {&d, 2u}}) {
        const App app = showing(*letter);
        EXPECT_EQ(App::page_position(app.letter_app.get()).second, pages) << letter->id;
    }
}

TEST_F(LetterLine, ReadingAndSealed) {
    // The letter list: `open` at `page` with `before` passed and `after` to come, then `change`.
    const auto list = [](const Letter& open, std::size_t page, std::vector<Letter> before,
                         std::vector<Letter> after, std::function<void(App&)> change = {}) {
        // Captures by value, because the builder is called later by check, when the arguments of
        // list are gone.
        return [=] {
            App app = showing(open, page);
            app.letters_read = before;
            app.letters_waiting = after;
            // Runs last, so it can override what showing and the lists have set. An empty
            // std::function must be tested first, since calling one throws.
            if (change) change(app);
            return app;
        };
    };
    // Marks that the reader tried to turn past the last page. Even a default time is enough for
    // the line to say "That's the last".
    const auto refused = [](App& app) { app.last_page_at = SteadyTime{}; };
    const auto seal = [](App& app) { app.letter_app->seal_state = SealState::sealed(); };
    // This holds seal by reference, so the builders have to run before the test body ends, as they
    // do inside check.
    const auto first_seal = [&](App& app) {
        seal(app);
        app.first_letter_ever = true;
    };
    // The wording for closing time belongs to the first letter only. With one letter already read,
    // the line goes back to "Sealed letter from" and the count.
    const auto at_closing = [&](App& app) {
        seal(app);
        app.letters_at_closing = true;
    };
    // The count is one more than the letters read, out of read, open and waiting together, so one
    // before and none after gives "2 of 2". A letter of several pages shows its page instead. Esc
    // leads to the next letter while one waits and puts the letter away otherwise. Reply comes
    // only on the last page of the last letter, and only with the "letters" flag.
    check({
        {"the only letter, no correspondent's copy", nullptr, list(a, 0, {}, {}),
         "From Corran  \u00B7  Put away (Esc)"},
        {"B page 2, C after", "letters", list(b, 1, {}, {c}),
         "From Corran  \u00B7  Page 2 of 3  \u00B7  Next page (\u2192)  \u00B7  Next letter "
         "(Esc)  \u00B7  Back (\u2190)"},
        {"B page 2, the last letter", "letters", list(b, 1, {a}, {}),
         "From Corran  \u00B7  Page 2 of 3  \u00B7  Next page (\u2192)  \u00B7  Put away "
         "(Esc)  \u00B7  Back (\u2190)"},
        {"B page 3, C after", "letters", list(b, 2, {}, {c}),
         "From Corran  \u00B7  Page 3 of 3  \u00B7  Next letter (Esc)  \u00B7  Back (\u2190)"},
        {"A, C after", "letters", list(a, 0, {}, {c}),
         "From Corran  \u00B7  1 of 2  \u00B7  Next (Esc)"},
        {"the last letter after a refused turn", "letters", list(c, 0, {a, b}, {}, refused),
         "From Corran  \u00B7  That's the last  \u00B7  Reply (R)  \u00B7  Put away (Esc)"},
        {"the last page of the last letter", "letters", list(b, 2, {a}, {}),
         "From Corran  \u00B7  Page 3 of 3  \u00B7  Reply (R)  \u00B7  Put away (Esc)  \u00B7  "
         "Back (\u2190)"},
        {"the first sealed letter of two, the first ever", "letters",
         list(a, 0, {}, {c}, first_seal),
         "Sealed letter from Corran  \u00B7  1 of 2  \u00B7  Once broken, a seal stays broken  "
         "\u00B7  Break the seal (\u21B5)"},
        {"sealed, a blank from and no Your name line", "letters",
         list({"x", letter_of(3, " ")}, 0, {}, {}, seal),
         "A sealed letter  \u00B7  Break the seal (\u21B5)"},
        {"sealed at closing", nullptr, list(a, 0, {}, {c}, at_closing),
         "Before you go, something arrived for you  \u00B7  Open (\u21B5)  \u00B7  Keep it for "
         "next time (Esc)"},
        {"the second sealed letter at closing", nullptr, list(c, 0, {a}, {}, at_closing),
         "Sealed letter from Corran  \u00B7  2 of 2  \u00B7  Break the seal (\u21B5)"},
    });
}

// The controls that turn the direction of text never reach the name the line shows, so "From"
// reads as it should whatever the sender's name holds.
TEST_F(LetterLine, TheSendersNameShowsWithoutDirectionControls) {
    // The controls are removed wherever they stand, at the start or inside the name, while an
    // accented letter stays. A name made of nothing else ends up empty, and then the whole "From"
    // part is left out.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\u202EIlvane", "From Ilvane  \u00B7  Put away (Esc)"},
        {"Ilv\u200Fane\u2066 Rose", "From Ilvane  \u00B7  Put away (Esc)"},
        {"\u202A\u202B\u202C\u202D\u061C\u200E\u2067\u2068\u2069Ilvane",
         "From Ilvane  \u00B7  Put away (Esc)"},
        {"\u202E", "Put away (Esc)"},
        {"Zo\u00eb", "From Zo\u00eb  \u00B7  Put away (Esc)"},
    };
    for (const auto& [from, line] : cases) {
        // With no flags set there is no Reply chip, so the expected lines hold just the name and
        // the way out.
        copy_of(nullptr, "Ann Test");
        const App app = showing({"x", letter_of(3, from)});
        EXPECT_EQ(app.letter_view(), line) << from;
    }
}

// At zoom 1 there is nothing to make smaller, so only Bigger shows; at zoom 3 Bigger goes. A base
// scale of 1.3 moves that end: Bigger is still there at 3 and gone at 3.9, which is 3 times 1.3. A
// scale of 1.01, or one that is not a number, leaves the end at 3.
TEST_F(LetterLine, ZoomChips) {
    const auto active = [&](float fit_zoom, float zoom) {
        return [=, this] {
            App app = zoomed(zoom);
            // The base scale counts only while the camera has geometry.
            app.sheet_camera.has_geometry = true;
            app.sheet_camera.fit_zoom = fit_zoom;
            return app;
        };
    };
    const std::string all = "Bigger (Ctrl+=)  \u00B7  Smaller (Ctrl+-)  \u00B7  Real size (Ctrl+0)";
    const std::string out = "Smaller (Ctrl+-)  \u00B7  Real size (Ctrl+0)";
    check({
        {"zoom 1", nullptr, [&] { return zoomed(1); }, "Bigger (Ctrl+=)"},
        {"zoom 2", nullptr, [&] { return zoomed(2); }, all},
        {"zoom 3", nullptr, [&] { return zoomed(3); }, out},
        {"zoom 3, base scale 1.3", nullptr, active(1.3f, 3), all},
        {"zoom 3.9, base scale 1.3", nullptr, active(1.3f, 3.9f), out},
        {"zoom 3, base scale 1.01", nullptr, active(1.01f, 3), out},
        {"zoom 3, base scale not a number", nullptr, active(std::nanf(""), 3), out},
        {"base scale 1.3, camera not active", nullptr,
         [&] {
             // The same scale and zoom as the active case above, but has_geometry is not set, so
             // the scale is ignored and Bigger is gone at 3.
             App app = zoomed(3);
             app.sheet_camera.fit_zoom = 1.3f;
             return app;
         },
         out},
        {"Mac keys", nullptr, [&] { return zoomed(1, true); }, "Bigger (\u2318 =)"},
        {"Mac keys zoomed", nullptr, [&] { return zoomed(2, true); },
         "Bigger (\u2318 =)  \u00B7  Smaller (\u2318 -)  \u00B7  Real size (\u2318 0)"},
        // The zoom chips come before any other rule, the seal's too.
        {"sealed", nullptr,
         [&] {
             App app = zoomed(1);
             app.letter_app->seal_state = SealState::sealed();
             return app;
         },
         "Bigger (Ctrl+=)"},
    });
}

TEST_F(LetterLine, PreviewAnsweredAndPosted) {
    // A letter without a seal at `page`, then `change`.
    const auto plain = [](const Letter& letter, std::size_t page,
                          std::function<void(App&)> change) {
        return [=] {
            App app = showing(letter, page);
            // Clears the opened state that showing gave the letter, because these letters have no
            // seal to speak of.
            app.letter_app->seal_state = SealState{};
            change(app);
            return app;
        };
    };
    // The writer's own letter, shown as its reader will see it. Who that reader is depends on the
    // flags: the correspondent's copy addresses the other side.
    const auto preview = [](App& app) { app.letter_preview = true; };
    // After a refused turn, "That's the last page" takes the place of both the page number and the
    // Back chip.
    const auto refused_preview = [](App& app) {
        app.letter_preview = true;
        app.last_page_at = SteadyTime{};
    };
    const auto answered = [](App& app) { app.answered_letter_open = true; };
    const auto posted = [&](App& app) {
        // The last member is shown as it stands at the head of the line, in place of any "From".
        // That is why the case with a date in this text shows the date too.
        app.posted_view =
            PostedView{{}, writing / "Posted letters" / "To Corran.qw", "Posted to Corran"};
    };
    const auto posted_past_end = [](App& app) {
        app.posted_view = PostedView{{}, {}, "Posted to Corran on Tuesday, 3 March 2026"};
        app.last_page_at = SteadyTime{};
    };
    // A letter of one page has no page number. In a preview, or beside a letter being answered,
    // the opening words appear on the first page only; page 2 starts with its number. Posting is
    // offered on every page of a preview, and Esc leads back to the writing.
    check({
        {"preview on Corran's copy", "letters:corran", plain(d, 0, preview),
         "Your letter to Ilvane, as she'll see it  \u00B7  Page 1 of 2  \u00B7  Next page "
         "(\u2192)  \u00B7  Post it (\u21B5)  \u00B7  Back to writing (Esc)"},
        {"one-page preview on Corran's copy", "letters:corran", plain(a, 0, preview),
         "Your letter to Ilvane, as she'll see it  \u00B7  Post it (\u21B5)  \u00B7  Back to "
         "writing (Esc)"},
        {"one-page preview elsewhere", "letters", plain(a, 0, preview),
         "Your letter to Corran, as he'll see it  \u00B7  Post it (\u21B5)  \u00B7  Back to "
         "writing (Esc)"},
        {"a two-page preview on its second page", "letters:corran", plain(d, 1, preview),
         "Page 2 of 2  \u00B7  Back (\u2190)  \u00B7  Post it (\u21B5)  \u00B7  Back to writing "
         "(Esc)"},
        {"the preview after a refused turn", "letters:corran", plain(d, 1, refused_preview),
         "That's the last page  \u00B7  Post it (\u21B5)  \u00B7  Back to writing (Esc)"},
        {"the letter being answered, page 1 of 2", "letters", plain(d, 0, answered),
         "From Corran  \u00B7  Page 1 of 2  \u00B7  Next page (\u2192)  \u00B7  Back to your "
         "letter (Esc)"},
        {"the letter being answered, page 2 of 2", "letters", plain(d, 1, answered),
         "Page 2 of 2  \u00B7  Back (\u2190)  \u00B7  Back to your letter (Esc)"},
        {"a posted letter of one page", "letters", plain({"", letter_of(3)}, 0, posted),
         "Posted to Corran  \u00B7  Back (Esc)"},
        {"a posted letter of two pages, past its end", "letters", plain(d, 1, posted_past_end),
         "Posted to Corran on Tuesday, 3 March 2026  \u00B7  That's the last page  \u00B7  Back "
         "(Esc)"},
    });
}

TEST_F(LetterLine, YourLettersStack) {
    Document opened = a.doc;
    // Shown word for word in the line. The other letters in this test have no such entry, and
    // nothing stands in for it.
    opened.metadata["opened"] = "Opened 3 March 2026";
    const auto again = [](std::vector<Document> stack, std::size_t index, std::size_t page,
                          bool refused = false) {
        return [=] {
            App app = reading_again(stack, index, page);
            if (refused) app.last_page_at = SteadyTime{};
            return app;
        };
    };
    // Index 0 is the newest letter. In the stack the right arrow leads on to the next letter,
    // where the waiting list uses Esc, and Reply is offered even on a first page with more letters
    // to come. Trying to go past the end stays on the last letter. A letter without a "from" entry
    // still shows the correspondent's name but offers no Reply.
    check({
        {"the newer of two", "letters", again({opened, c.doc}, 0, 0),
         "From Corran  \u00B7  Opened 3 March 2026  \u00B7  1 of 2  \u00B7  Next (\u2192)  \u00B7  "
         "Reply (R)  \u00B7  Put away (Esc)"},
        {"the older of two, no correspondent's copy", nullptr, again({opened, c.doc}, 1, 0),
         "From Corran  \u00B7  2 of 2  \u00B7  Put away (Esc)"},
        {"the first page of three", "letters", again({b.doc, c.doc}, 0, 0),
         "From Corran  \u00B7  Page 1 of 3  \u00B7  Next page (\u2192)  \u00B7  Reply (R)  \u00B7  "
         "Put away (Esc)"},
        {"the last page of three, a letter after", "letters", again({b.doc, c.doc}, 0, 2),
         "From Corran  \u00B7  Page 3 of 3  \u00B7  Next letter (\u2192)  \u00B7  Back (\u2190)  "
         "\u00B7  Reply (R)  \u00B7  Put away (Esc)"},
        {"past the end", "letters", again({b.doc, c.doc}, 1, 0, true),
         "From Corran  \u00B7  That's the last  \u00B7  Reply (R)  \u00B7  Put away (Esc)"},
        {"a makers' letter, unsigned", "letters",
         again({test::doc_of("letter", test::short_lines(3))}, 0, 0),
         "From Corran  \u00B7  Put away (Esc)"},
    });
}

TEST_F(LetterLine, NoLine) {
    check({
        {"no letter open", nullptr,
         [] { return App(test::doc_of("demy", {para(K::Body, "x")}), std::nullopt); },
         std::nullopt},
        {"the Feedback field", "letters",
         [&] {
             // The field opens on the window's screen, not the letter's, and takes the line away
             // although a letter is still open.
             App app = showing(a);
             app.screen = Screen::Field{Field{}, FieldKind::Feedback};
             return app;
         },
         std::nullopt},
        {"the post question", "letters:corran",
         [&] {
             // A preview alone does have a line, as the tests above show; it is the question on
             // the window's screen that removes it.
             App app = showing(a);
             app.letter_preview = true;
             app.screen = Screen::LetterPreview{};
             return app;
         },
         std::nullopt},
    });
}

// A name comes back only for a letter that can be answered: the other side's, with its seal open
// or broken, on its last page and with no letter waiting after it. These are the situations in
// which the earlier tests see the Reply chip.
TEST_F(LetterLine, TheirLetterSender) {
    const auto with = [&](std::function<void(App&)> change, const Letter& letter) {
        return [change, letter, this] {
            App app = showing(letter);
            change(app);
            return app;
        };
    };
    const auto as_is = [](App&) {};
    // The spaces in front are skipped, and the first name alone is returned.
    const Letter from_ilvane{"i", letter_of(3, "  Ilvane Rose")};
    // Has no "from" entry. The line can still name the correspondent for such a letter, but here
    // there is no sender to reply to.
    const Letter makers{"m", test::doc_of("letter", test::short_lines(3))};
    // A separate type from the fixture's Case, because these rows expect a sender's name and not a
    // line, so check cannot run them.
    const struct {
        const char* what;
        const char* flags;
        std::function<App()> build;
        std::optional<std::string> name;
    } cases[] = {
        {"the last letter", "letters", with(as_is, a), "Corran"},
        {"on Corran's copy", "letters:corran", with(as_is, from_ilvane), "Ilvane"},
        {"no correspondent's copy", nullptr, with(as_is, a), std::nullopt},
        {"sealed", "letters",
         with([](App& app) { app.letter_app->seal_state = SealState::sealed(); }, a), std::nullopt},
        {"broken", "letters",
         with([](App& app) { app.letter_app->seal_state = SealState::broken(SteadyTime{}); }, a),
         "Corran"},
        {"the preview", "letters", with([](App& app) { app.letter_preview = true; }, a),
         std::nullopt},
        {"the letter being answered", "letters",
         with([](App& app) { app.answered_letter_open = true; }, a), std::nullopt},
        {"a posted letter", "letters", with([](App& app) { app.posted_view = PostedView{}; }, a),
         std::nullopt},
        {"the Feedback field", "letters",
         with(
             [](App& app) {
                 app.screen = Screen::Field{Field{}, FieldKind::Feedback};
             },
             a),
         std::nullopt},
        {"a blank from", "letters", with(as_is, Letter{"x", letter_of(3, " \t")}), std::nullopt},
        {"no from", "letters", with(as_is, makers), std::nullopt},
        {"a letter after it", "letters", with([&](App& app) { app.letters_waiting = {c}; }, a),
         std::nullopt},
        {"not the last page", "letters", with(as_is, b), std::nullopt},
        {"the last page", "letters",
         with([](App& app) { app.letter_app->screen = Screen::Page{2}; }, b), "Corran"},
        {"Your letters, first page of the first of two", "letters",
         [&] {
             // Page 1 of 3 with another letter after it. In the waiting list either fact would
             // give no name, but a letter read again from the stack can be answered from any page.
             return reading_again({b.doc, c.doc}, 0, 0);
         },
         "Corran"},
    };
    for (const auto& row : cases) {
        // Set for each row before build runs, as in check, so no row inherits the flags of the one
        // before.
        copy_of(row.flags, "Ilvane Test");
        EXPECT_EQ(their_letter_sender(row.build()), row.name) << row.what;
    }
}

}  // namespace
}  // namespace qw
