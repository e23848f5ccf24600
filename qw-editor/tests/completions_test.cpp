/*
 * Checks the text offered for completion at the cursor of a screenplay and what happens when it is
 * taken. The tests build an App from literal paragraphs, put the cursor at the end of the last
 * one, compare suggestion_at_cursor and sometimes call accept_suggestion. The offer depends on the
 * paragraph's kind, the paragraphs before it, and App state such as last_key_typed,
 * suggestion_dismissed and anchor. The last test covers resume_speaker, which gives the rest of a
 * divided speech a cue of its own.
 */
#include "qw/edit/completions.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::text_of;
using K = ParagraphKind;

class Completions : public test::EditorTest {};

// The App with the cursor at the end of its last paragraph, as after typing there.
App typed_at_end(std::vector<Paragraph> paragraphs) {
    App app = make_app(std::move(paragraphs), "bbc-screenplay");
    // The list must hold at least one paragraph, or this subtraction wraps round.
    const std::size_t last = app.doc.paragraphs.size() - 1;
    app.set_cursor(last, app.paragraph_len(last));
    app.last_key_typed = true;
    return app;
}

TEST_F(Completions, AnEmptyCueOffersTheSpeakerWhoseTurnItIs) {
    // The speakers of this scene run JOHN, MARY, so the turn goes back to JOHN. The (O.S.) after
    // MARY is no part of her name.
    App app = typed_at_end({para(K::SceneHeading, "INT. HALL"), para(K::Character, "JOHN"),
                            para(K::Dialogue, "One."), para(K::Character, "MARY (O.S.)"),
                            para(K::Dialogue, "Two."), para(K::Character, "")});
    app.last_key_typed = false;  // not needed for the next speaker
    EXPECT_EQ(app.suggestion_at_cursor(), "JOHN");
    app.suggestion_dismissed = true;
    EXPECT_EQ(app.suggestion_at_cursor(), std::nullopt);

    // A single speaker leaves nobody to alternate with, so nothing is offered, not even JOHN
    // again.
    const App first = typed_at_end({para(K::SceneHeading, "INT. HALL"), para(K::Character, "JOHN"),
                                    para(K::Dialogue, "One."), para(K::Character, "")});
    EXPECT_EQ(first.suggestion_at_cursor(), std::nullopt);

    // Speakers of an earlier scene do not count.
    const App next_scene = typed_at_end(
        {para(K::Character, "MARY"), para(K::Dialogue, "Two."), para(K::SceneHeading, "EXT. ROAD"),
         para(K::Character, "JOHN"), para(K::Dialogue, "One."), para(K::Character, "")});
    EXPECT_EQ(next_scene.suggestion_at_cursor(), std::nullopt);
}

TEST_F(Completions, HeadingsAndCuesOfferTheMostUsedOneWrittenEarlier) {
    // The heading with KITCHEN counts twice, since the trailing space of the third one is ignored,
    // and beats KIOSK with one. Seven bytes, "int. ki", match without regard to case, and what is
    // offered is the remainder, "TCHEN - DAY".
    App app = typed_at_end({para(K::SceneHeading, "INT. KITCHEN - DAY"), body("a"),
                            para(K::SceneHeading, "INT. KIOSK - NIGHT"), body("b"),
                            para(K::SceneHeading, "INT. KITCHEN - DAY "), body("c"),
                            para(K::SceneHeading, "int. ki")});
    EXPECT_EQ(app.suggestion_at_cursor(), "TCHEN - DAY");
    app.last_key_typed = false;
    EXPECT_EQ(app.suggestion_at_cursor(), std::nullopt);
    app.last_key_typed = true;
    // Offset 3 is just after "int", with text still to the right of the cursor, so there is
    // nothing to complete.
    app.set_cursor(6, 3);
    EXPECT_EQ(app.suggestion_at_cursor(), std::nullopt);

    // Equal counts: the one met latest.
    const App tie = typed_at_end({para(K::SceneHeading, "INT. KITCHEN"), body("a"),
                                  para(K::SceneHeading, "INT. KIOSK"), body("b"),
                                  para(K::SceneHeading, "INT. K")});
    EXPECT_EQ(tie.suggestion_at_cursor(), "IOSK");

    // Extensions in brackets are left out of the offered name. Accepting also rewrites what was
    // typed: "jo" becomes "JOHN", not "joHN", and the cursor ends after its four bytes.
    App cue = typed_at_end({para(K::Character, "JOHN (V.O.)"), para(K::Dialogue, "Hi."),
                            para(K::Character, "MARY(CONT’D)"), para(K::Dialogue, "Hi."),
                            para(K::Character, "jo")});
    EXPECT_EQ(cue.suggestion_at_cursor(), "HN");
    EXPECT_TRUE(accept_suggestion(cue));
    EXPECT_EQ(text_of(cue, 4), "JOHN");
    EXPECT_EQ(cue.cursor, (Position{4, 4}));

    // The bracket directly after the name, with no space, must still be cut off, or the offer
    // would be "RY(CONT’D)".
    const App contd = typed_at_end(
        {para(K::Character, "MARY(CONT’D)"), para(K::Dialogue, "Hi."), para(K::Character, "ma")});
    EXPECT_EQ(contd.suggestion_at_cursor(), "RY");
}

TEST_F(Completions, ActionLinesOfferACharactersName) {
    // In an action line only the last word is matched. "Jo" at offsets 5 to 7 becomes "JOHN", so
    // the cursor ends at 5 + 4 = 9, and the change costs one undo step. The second accept returns
    // false because the name is now complete.
    App app = typed_at_end(
        {para(K::Character, "JOHN"), para(K::Dialogue, "Hi."), para(K::Action, "Then Jo")});
    EXPECT_EQ(app.suggestion_at_cursor(), "HN");
    const std::size_t depth = app.undo_stack.size();
    EXPECT_TRUE(accept_suggestion(app));
    EXPECT_EQ(text_of(app, 2), "Then JOHN");
    EXPECT_EQ(app.cursor, (Position{2, 9}));
    EXPECT_EQ(app.undo_stack.size(), depth + 1);
    EXPECT_FALSE(accept_suggestion(app));

    struct Case {
        std::string line;
        std::optional<std::string> want;
    };
    // A name is offered from two letters on, and only if the word starts with a capital. A word
    // may begin after a dash or at the start of the line, and a name already written out in full
    // gets no offer.
    const Case cases[] = {
        {"Then jo", std::nullopt},
        {"Then J", std::nullopt},
        {"He turned\u2014Jo", "HN"},
        {"John’s friend Jo", "HN"},
        {"Jo", "HN"},
        {"JOHN", std::nullopt},
    };
    for (const Case& c : cases) {
        App line = typed_at_end({para(K::Character, "JOHN"), para(K::Dialogue, "Hi."),
                                 para(K::Character, "MARY ANN"), para(K::Action, c.line)});
        EXPECT_EQ(line.suggestion_at_cursor(), c.want) << c.line;
    }
    App dismissed = typed_at_end({para(K::Character, "JOHN"), para(K::Action, "Jo")});
    dismissed.suggestion_dismissed = true;
    EXPECT_EQ(dismissed.suggestion_at_cursor(), std::nullopt);
    App selecting = typed_at_end({para(K::Character, "JOHN"), para(K::Action, "Jo")});
    // An anchor means text is selected, and then there is no offer.
    selecting.anchor = Position{1, 0};
    EXPECT_EQ(selecting.suggestion_at_cursor(), std::nullopt);
    // The same two letters in body text under a manuscript preset get no offer, although a cue
    // with JOHN stands before them.
    App novel = make_app({para(K::Character, "JOHN"), body("Jo")}, "a4-manuscript");
    novel.set_cursor(1, 2);
    novel.last_key_typed = true;
    EXPECT_EQ(novel.suggestion_at_cursor(), std::nullopt);
}

TEST_F(Completions, AcceptingOnAReadOnlyPieceChangesNothing) {
    App app = typed_at_end({para(K::Character, "JOHN"), para(K::Action, "Jo")});
    app.unreadable = true;
    const Document before = app.doc;
    // True here says that there was a suggestion to take, not that the text changed: the document
    // and the undo stack stay as they were.
    EXPECT_TRUE(accept_suggestion(app));
    EXPECT_EQ(app.doc, before);
    EXPECT_TRUE(app.undo_stack.empty());
}

TEST_F(Completions, ResumedSpeakerGoesBackWithTheEditBefore) {
    App app =
        make_app({para(K::SceneHeading, "INT. HALL"), para(K::Character, "John  (CONT'D)"),
                  para(K::Dialogue, "One."), para(K::Action, "MARY"), para(K::Dialogue, "Two.")},
                 "bbc-screenplay");
    app.set_cursor(3, 2);
    // Once MARY is a cue, John's speech is cut in two and "Two." would fall to her. A new cue at
    // index 4 hands it back to him.
    app.doc.paragraphs[3].kind = K::Character;  // as the edit before left it
    // The returned name is in capitals, while the inserted cue and cue_change keep the writer's
    // "John". Both lose the two spaces and the (CONT'D).
    EXPECT_EQ(resume_speaker(app, 3, 3), "JOHN");
    EXPECT_EQ(text_of(app, 4), "John");
    EXPECT_EQ(app.doc.paragraphs[4].kind, K::Character);
    EXPECT_EQ(app.cursor, (Position{3, 2}));
    ASSERT_TRUE(app.cue_change);
    EXPECT_EQ(app.cue_change->speaker, "John");
    // A joined record is undone together with the one before it, so one undo takes back both the
    // change of kind and the added cue.
    EXPECT_TRUE(app.undo_stack.back().joined);

    struct Case {
        std::vector<Paragraph> paragraphs;
        // Passed to resume_speaker in this order; the two are equal in each row.
        std::size_t cue, after;
    };
    const Case refused[] = {
        // The cue follows no speech.
        {{para(K::Character, "JOHN"), para(K::Action, "x"), para(K::Character, "MARY"),
          para(K::Dialogue, "Two.")},
         2,
         2},
        // Nothing of the speech follows.
        {{para(K::Character, "JOHN"), para(K::Dialogue, "One."), para(K::Character, "MARY"),
          para(K::Action, "x")},
         2,
         2},
        // The speech has no cue of its own.
        {{para(K::Dialogue, "One."), para(K::Character, "MARY"), para(K::Dialogue, "Two.")}, 1, 1},
        {{para(K::Character, "(CONT'D)"), para(K::Dialogue, "One."), para(K::Character, "MARY"),
          para(K::Dialogue, "Two.")},
         2,
         2},
    };
    for (const Case& c : refused) {
        App other = make_app(c.paragraphs, "bbc-screenplay");
        // A copy of the whole document, so that a refusal that still touched a kind or a run would
        // show.
        const Document kept = other.doc;
        EXPECT_EQ(resume_speaker(other, c.cue, c.after), std::nullopt);
        EXPECT_EQ(other.doc, kept);
        EXPECT_FALSE(other.cue_change);
    }
}

}  // namespace
}  // namespace qw
