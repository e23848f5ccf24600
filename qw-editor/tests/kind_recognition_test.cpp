/*
 * Checks when the text of a paragraph is enough to tell that it is a cue, a transition, a heading,
 * a scene break or a part of a letter. recognise_kind takes an App and a paragraph index and
 * returns the kind it found, or nothing. The preset and the paragraph's present kind both bear on
 * the answer, so each case gives all three. The near misses count as much as the matches, since
 * they keep ordinary prose from being taken for something else.
 */
#include "qw/edit/kind_recognition.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using K = ParagraphKind;

class KindRecognition : public test::EditorTest {};

// A cue may have four words but not five: THE OLD MAN SPEAKS is a Character and THE OLD MAN IN
// GREY is not, though both are well under the length limit. A closing full stop or a colon inside
// rules a cue out as well.
TEST_F(KindRecognition, WhatEnterRecognises) {
    struct Case {
        std::string_view preset;
        K kind;
        std::string text;
        // Empty means that nothing was recognised, which is not the same as recognising Body.
        std::optional<K> want;
    };
    // One letter over the limit: 40 capitals still make a Character, 41 do not.
    const std::string long_caps(41, 'A');
    const Case cases[] = {
        // Screenplays: transitions in any case, cues in capitals.
        {"bbc-screenplay", K::Action, "cut to:", K::Transition},
        {"bbc-screenplay", K::Body, "Fade Out.", K::Transition},
        {"bbc-screenplay", K::Action, "PAN TO:", K::Transition},
        {"bbc-screenplay", K::Action, "JOHN", K::Character},
        {"bbc-screenplay", K::Action, "JOHN (V.O.)", K::Character},
        {"bbc-screenplay", K::Action, "ÉMILE", K::Character},
        {"bbc-screenplay", K::Action, "THE OLD MAN SPEAKS", K::Character},
        {"bbc-screenplay", K::Action, "THE OLD MAN IN GREY", std::nullopt},
        {"bbc-screenplay", K::Action, "JOHN.", std::nullopt},
        {"bbc-screenplay", K::Action, "JOHN: HELLO THERE", std::nullopt},
        {"bbc-screenplay", K::Action, long_caps, std::nullopt},
        {"bbc-screenplay", K::Action, std::string(40, 'A'), K::Character},
        {"bbc-screenplay", K::Action, "John walks in.", std::nullopt},
        {"bbc-screenplay", K::Action, "Dear John,", std::nullopt},
        {"bbc-screenplay", K::Dialogue, "JOHN", std::nullopt},
        // Novels: scene breaks and headings, not sentences that begin like one.
        {"a4-manuscript", K::Body, "* * *", K::SceneBreak},
        {"a4-manuscript", K::Body, "#", K::SceneBreak},
        {"a4-manuscript", K::Body, "Chapter Twelve \u2013 Rain", K::Chapter},
        {"a4-manuscript", K::Body, "Chapter 12", K::Chapter},
        {"a4-manuscript", K::Body, "Chapter 12: The Storm", K::Chapter},
        {"a4-manuscript", K::Body, "Chapter 12 was the longest of them.", std::nullopt},
        {"a4-manuscript", K::Body, "PART II", K::Part},
        {"a4-manuscript", K::Body, "Once upon a time", std::nullopt},
        {"a4-manuscript", K::Body, "Dear John,", std::nullopt},
        {"a4-manuscript", K::Epigraph, "Chapter 12", std::nullopt},
        {"article", K::Body, "* * *", K::SceneBreak},
        {"article", K::Body, "Chapter 12", std::nullopt},
        // Letters: the salutation and the closing only.
        {"letter", K::Body, "Dear Jo,", K::Salutation},
        {"letter", K::Body, "Dear Ann", K::Salutation},
        {"letter", K::Body, "with love.", K::Closing},
        {"letter", K::Body, "Yours sincerely,", K::Closing},
        {"letter", K::Body, "With love.", K::Closing},
        {"letter", K::Body, "KIND REGARDS,.", K::Closing},
        {"letter", K::Body, "Yours sincerely, Al", std::nullopt},
        {"letter", K::Body, "Chapter 12", std::nullopt},
        {"letter", K::Body, "* * *", std::nullopt},
        {"letter", K::Body, "Dear " + std::string(60, 'x'), std::nullopt},
        {"letter", K::Salutation, "Yours,", std::nullopt},
    };
    for (const Case& c : cases) {
        // The case sits at index 1 below a plain paragraph, so a salutation is recognised even
        // when it does not open the letter.
        const App app = make_app({body("First."), para(c.kind, c.text)}, c.preset);
        EXPECT_EQ(recognise_kind(app, 1), c.want) << c.preset << ": " << c.text;
    }
}

// Digits, spaces and marks are passed over, but there must be a letter: "ABC 1" passes and "123 !"
// fails. One small letter is enough to fail, as in "JOHN (v.o.)".
TEST(AllCapitals, NeedsALetterAndNoSmallOnes) {
    const std::pair<std::string_view, bool> cases[] = {
        {"", false},     {"123 !", false},      {"ABC 1", true},
        {"AbC", false},  {"ÉTÉ", true},         {"été", false},
        {"NAÏVE", true}, {"JOHN (V.O.)", true}, {"JOHN (v.o.)", false},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(is_all_capitals(text), want) << text;
}

}  // namespace
}  // namespace qw
