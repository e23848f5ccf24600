// Who sent a letter and who signs it.
#include "qw/letters/letter_names.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using test::para;

TEST(SignatureLineName, FirstWordOfTheFirstYourNameLine) {
    const struct {
        std::vector<Paragraph> paragraphs;
        std::optional<std::string> name;
    } cases[] = {
        {{}, std::nullopt},
        {{para(K::Body, "Ilvane Rose")}, std::nullopt},
        {{para(K::Signature, "Ilvane Rose")}, "Ilvane"},
        {{para(K::Body, "x"), para(K::Signature, "\u2003\tIlvane\u00A0Rose")}, "Ilvane"},
        {{para(K::Signature, " \u3000 ")}, std::nullopt},
        {{para(K::Signature, "")}, std::nullopt},
        // Only the first Your name line is looked at.
        {{para(K::Signature, " "), para(K::Signature, "Corran")}, std::nullopt},
        {{para(K::Signature, "Corran"), para(K::Signature, "Ilvane")}, "Corran"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signature_line_name(c.paragraphs), c.name)
            << (c.paragraphs.empty() ? "(none)" : c.paragraphs.back().text());
    }
}

TEST(LetterSenderName, FromThenTheYourNameLine) {
    const struct {
        std::optional<std::string> from;  // none: no "from" at all
        std::vector<Paragraph> paragraphs;
        std::optional<std::string> name;
    } cases[] = {
        {"Corran Smith", {para(K::Signature, "Ilvane")}, "Corran"},
        {"  Ilvane\u2028Rose ", {}, "Ilvane"},
        // A "from" without a word: the Your name line, which may give none.
        {"", {para(K::Signature, "Ilvane Rose")}, "Ilvane"},
        {" \t", {}, std::nullopt},
        {"\u00A0", {para(K::Signature, "  ")}, std::nullopt},
        // No "from": a makers' letter, signed or else Corran's.
        {std::nullopt, {para(K::Signature, "Ann Test")}, "Ann"},
        {std::nullopt, {}, "Corran"},
        {std::nullopt, {para(K::Signature, " ")}, "Corran"},
    };
    for (const auto& c : cases) {
        Document letter = test::doc_of("letter", c.paragraphs);
        if (c.from) letter.metadata["from"] = *c.from;
        EXPECT_EQ(letter_sender_name(letter), c.name) << c.from.value_or("(no from)");
    }
}

}  // namespace
}  // namespace qw
