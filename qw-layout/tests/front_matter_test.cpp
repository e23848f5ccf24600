/*
 * Checks the title page, the contents and the front matter that joins them by laying out small
 * documents under named presets and comparing line texts and y positions. A page here is a flat
 * list of free lines, so the tests address a line by its index and depend on the order in which
 * the layout emits them. The title page needs just metadata, a preset and an optional fallback
 * title. The contents and the joined front matter also need the finished body layout, because page
 * numbers come from it, so layout_document runs first. Expected positions are recomputed from
 * preset margins and line steps, mostly in whole Length units.
 */
#include "qw/front_matter.hpp"

#include <gtest/gtest.h>

#include <string>

#include "layout_fixtures.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

using testing::preset_named;
using K = ParagraphKind;

// Keeps the emission order and empty strings, so one comparison checks wording, order and number
// of lines together.
std::vector<std::string> texts(const FrontPage& page) {
    std::vector<std::string> out;
    for (const FreeLine& line : page) out.push_back(line.line.text);
    return out;
}

// Matches a whole line exactly; a line that merely contains the text does not count.
bool has_text(const FrontPage& page, std::string_view text) {
    for (const FreeLine& line : page)
        if (line.line.text == text) return true;
    return false;
}

// Builds one body paragraph by repeating "word ", so the word count of the document equals count
// and a test can aim at a rounding edge.
Document words(std::size_t count, Metadata metadata) {
    Document document;
    document.metadata = std::move(metadata);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "word ";
    document.paragraphs.push_back(Paragraph::make(K::Body, text));
    return document;
}

// The cases pin the edges of each step: below 100 the count is exact, then it goes to the nearest
// hundred, and large counts go to the nearest thousand, with halves going up. So 149 gives 100 but
// 150 gives 200, and 84499 gives 84,000 but 84500 gives 85,000. 9949 giving 9,900 shows that
// hundreds still apply just under ten thousand.
TEST(RoundWordCount, RoundsByMagnitudeAndGroupsThousands) {
    struct Case {
        std::uint64_t count;
        std::string_view shown;
    };
    for (const Case c : {Case{84499, "84,000"}, Case{84500, "85,000"}, Case{9950, "10,000"},
                         Case{9949, "9,900"}, Case{149, "100"}, Case{150, "200"}, Case{99, "99"},
                         Case{0, "0"}, Case{1250, "1,300"}, Case{1234567, "1,235,000"}})
        EXPECT_EQ(round_word_count(c.count), c.shown) << c.count;
}

TEST(TitlePage, ManuscriptNamesTheAuthorContactsAndRoundedWordCount) {
    const Preset& manuscript = preset_named("a4-manuscript");
    const Metadata metadata{{"title", "Night Train"},
                            {"author", "Ada Quill"},
                            {"contact", "1 Lane / Town / ada@example.org"}};
    // 84499 is the last count that still rounds down to 84,000, so an unrounded or wrongly rounded
    // figure would show in the last line.
    auto page = layout_title_page(words(84499, metadata), manuscript, std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(texts(*page), (std::vector<std::string>{"Ada Quill", "1 Lane", "Town", "ada@example.org",
                                                      "Night Train", "by Ada Quill",
                                                      "about 84,000 words"}));
    const Length S = 12000;
    const Length step = S * 12 / 10;
    EXPECT_EQ((*page)[0].y, manuscript.margin_top + S);
    EXPECT_EQ((*page)[3].y, manuscript.margin_top + S + 3 * step);
    // The title stands two fifths down the text area: 841890 - 144000 leaves 697890, two fifths of
    // that is 279156, and the top margin of 72000 brings y1 to 351156.
    const Length y1 = 72000 + 2 * (841890 - 144000) / 5;
    EXPECT_EQ((*page)[4].y, y1);
    EXPECT_EQ((*page)[5].y, y1 + 27598);
    // Three steps below the title and two below the byline, which leaves one step blank before the
    // word count.
    EXPECT_EQ((*page)[6].y, y1 + 3 * 27598);
    for (const FreeLine& line : *page) EXPECT_EQ(line.x, manuscript.margin_inner);

    // With no author, contact or body text, the author line remains as an empty string at index 0,
    // while the byline and the word count are left out.
    auto empty = layout_title_page(Document{{}, {{"title", "Night Train"}}}, manuscript, std::nullopt);
    ASSERT_TRUE(empty);
    EXPECT_EQ(texts(*empty), (std::vector<std::string>{"", "Night Train"}));
}

// Four presets refuse a title page even when both a title and a fallback are given. For the others
// a title of blanks counts as missing, and so does a blank fallback. The plain variant takes no
// fallback, so an untitled document gets no page from it.
TEST(TitlePage, WhichPiecesHaveOne) {
    const Document titled{{}, {{"title", "Night Train"}}};
    const Document untitled{{}, {{"title", "  "}}};
    for (std::string_view id : {"letter", "loveletter", "pocketletter", "article"})
        EXPECT_FALSE(layout_title_page(titled, preset_named(id), "Fallback")) << id;
    EXPECT_FALSE(layout_title_page(untitled, preset_named("demy"), std::nullopt));
    EXPECT_FALSE(layout_title_page(untitled, preset_named("demy"), " "));
    auto fallback = layout_title_page(untitled, preset_named("bbc-screenplay"), "Night Train");
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(has_text(*fallback, "Night Train"));
    EXPECT_FALSE(layout_title_page_plain(untitled, preset_named("bbc-screenplay")));
}

TEST(TitlePage, ScreenplayContactBlockAndDraftSitAtTheFoot) {
    const Preset& script = preset_named("bbc-screenplay");
    const Metadata metadata{{"title", "Night Train"},
                            {"author", "Ada Quill"},
                            {"contact", "Agent / 1 Lane / 0123"},
                            {"draft", "Second draft"}};
    auto page = layout_title_page(Document{{}, metadata}, script, std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(texts(*page), (std::vector<std::string>{"Night Train", "by", "Ada Quill", "Agent",
                                                      "1 Lane", "0123", "Second draft"}));
    // The foot is measured upwards in steps of 14400. The draft line is one step above the bottom
    // margin, and the three contact lines end one step above that, so they stand 4, 3 and 2 steps
    // up: 57600, 43200 and 28800.
    const Length step = 12000 * 12 / 10;
    const Length bottom = script.height - script.margin_bottom;
    EXPECT_EQ((*page)[3].y, bottom - 3 * step - step);
    EXPECT_EQ((*page)[5].y, bottom - step - step);
    EXPECT_EQ((*page)[6].y, bottom - step);
}

// The blank page is a real, empty entry in the result, so it counts towards the size. The
// manuscript gets the title page alone, and a document without a title or fallback gets no front
// matter, not even a blank page.
TEST(FrontMatter, TwoSidedTitlePageIsFollowedByABlankPage) {
    const Document document{{Paragraph::make(K::Body, "Text.")},
                            {{"title", "Night Train"}, {"author", "Ada Quill"}}};
    for (std::string_view id : {"demy", "b-format", "journal"}) {
        auto layout = layout_document(document, preset_named(id));
        const std::vector<FrontPage> front =
            layout_front_matter(document, preset_named(id), *layout, std::nullopt);
        // A fatal check, because front[0] and front[1] are read right after it.
        ASSERT_EQ(front.size(), 2u) << id;
        EXPECT_FALSE(front[0].empty());
        EXPECT_TRUE(front[1].empty());
    }
    auto manuscript = layout_document(document, preset_named("a4-manuscript"));
    EXPECT_EQ(layout_front_matter(document, preset_named("a4-manuscript"), *manuscript, std::nullopt)
                  .size(),
              1u);
    const Document untitled{{Paragraph::make(K::Body, "Text.")}, {}};
    EXPECT_TRUE(layout_front_matter(untitled, preset_named("demy"),
                                    *layout_document(untitled, preset_named("demy")), std::nullopt)
                    .empty());
}

// The spaces around the author's name are trimmed. The desk line, the name and the rule depend on
// the author: without one, all three go and the title is the sole line.
TEST(FrontMatter, JournalTitlePageFromTheDeskOfItsAuthor) {
    const Preset& journal = preset_named("journal");
    auto page = layout_title_page(Document{{}, {{"title", "Notes"}, {"author", " Ada Quill "}}},
                                  journal, std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(texts(*page), (std::vector<std::string>{"From the desk of", "Ada Quill", "⸻", "Notes"}));
    // The first line stands a third of the way down the text area, and the title six steps of
    // 17000 lower, which is 102000.
    const Length y0 = journal.margin_top + (journal.height - journal.margin_top - journal.margin_bottom) / 3;
    EXPECT_EQ((*page)[0].y, y0);
    EXPECT_EQ((*page)[3].y, y0 + 6 * 17000);
    auto bare = layout_title_page(Document{{}, {{"title", "Notes"}}}, journal, std::nullopt);
    ASSERT_TRUE(bare);
    EXPECT_EQ(texts(*bare), (std::vector<std::string>{"Notes"}));
}

// Parts and chapters become entries and body paragraphs do not. The chapter at index 6 has a blank
// title and must be skipped, though its body is still typeset, which leaves the indices 0, 1, 3, 5
// and 8.
TEST(Contents, BookOfPoemsListsItsPoemsWithTheirPages) {
    const Preset& poetry = preset_named("poetry");
    Document document;
    document.metadata = {{"title", "Poems"}};
    const std::vector<std::pair<K, std::string>> paragraphs = {
        {K::Part, "Spring"}, {K::Chapter, "Rain"},   {K::Body, "A line of rain."},
        {K::Chapter, "Wind"}, {K::Body, "A line."}, {K::Part, "Winter"},
        {K::Chapter, " "},   {K::Body, "Snow."},    {K::Chapter, "Ice"},
        {K::Body, "Cold."}};
    for (const auto& [kind, text] : paragraphs) document.paragraphs.push_back(Paragraph::make(kind, text));
    auto layout = layout_document(document, poetry);
    const std::vector<FrontPage> contents = layout_contents(document, poetry, *layout);
    ASSERT_EQ(contents.size(), 1u);
    const FrontPage& page = contents[0];
    ASSERT_GE(page.size(), 1u);
    EXPECT_EQ(page[0].line.text, "Contents");
    EXPECT_EQ(page[0].y, poetry.margin_top + page[0].line.ascent);
    // Heading, then per entry its title line and its page number.
    std::vector<std::string> shown;
    for (std::size_t i = 1; i < page.size(); ++i) shown.push_back(page[i].line.text);
    PageOf page_of;
    for (const Page& p : *layout->pages)
        for (const PlacedLine& placed : p.lines)
            if (placed.line == 0) page_of.try_emplace(placed.paragraph, p.number);
    std::vector<std::string> expected;
    for (std::size_t i : {0u, 1u, 3u, 5u, 8u}) {
        expected.push_back(std::string(trim_white_space(document.paragraphs[i].text())));
        expected.push_back(fmt::format("{}", page_of.at(i)));
    }
    EXPECT_EQ(shown, expected);
    // The first entry stands three body lines below the top margin; a blank line before "Winter".
    const Length L = 15000;
    EXPECT_EQ(page[1].y, poetry.margin_top + 3 * L + page[1].line.ascent);
    // Entry n has its title at 1 + 2n and its number at 2 + 2n, so index 5 is "Wind" and index 7
    // is "Winter". Two body lines between them, 30000, means one is left blank before the part.
    EXPECT_EQ(page[7].y, page[5].y + 2 * L);
    EXPECT_EQ(page[2].y, page[1].y);  // the number stands on the title's baseline

    // One poem: no contents. Front matter: title, blank, contents, blank.
    Document one_poem = document;
    // Keeps "Spring", "Rain" and the body of "Rain". A part and a single poem together are still
    // not enough for a contents page.
    one_poem.paragraphs.resize(3);
    EXPECT_TRUE(layout_contents(one_poem, poetry, *layout_document(one_poem, poetry)).empty());
    EXPECT_EQ(layout_front_matter(document, poetry, *layout, std::nullopt).size(), 4u);
}

}  // namespace
}  // namespace qw
