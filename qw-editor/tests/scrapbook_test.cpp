#include "qw/tools/scrapbook.hpp"

#include <gtest/gtest.h>

#include "test_home.hpp"

namespace qw {
namespace {

ScrapbookEntry entry(std::string_view text, ScrapbookKind kind, std::int64_t created) {
    ScrapbookEntry e;
    e.passage = {Paragraph::make(ParagraphKind::Body, text)};
    e.kind = kind;
    e.created = created;
    return e;
}

TEST(Scrapbook, AddKeepsNewestFirstAndMergesRepeats) {
    Scrapbook book;
    book.add(entry("  ", ScrapbookKind::Copied, 100));
    EXPECT_TRUE(book.entries.empty());  // a blank passage is not kept

    ScrapbookEntry cut = entry("same", ScrapbookKind::Cut, 100);
    cut.placed = true;
    book.add(cut);
    book.add(entry("same", ScrapbookKind::Copied, 699));  // a copy of the cut, soon after
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].kind, ScrapbookKind::Cut);
    EXPECT_TRUE(book.entries[0].placed);
    EXPECT_EQ(book.entries[0].created, 699);

    book.add(entry("same", ScrapbookKind::Cut, 700));      // two cuts are two clips
    book.add(entry("same", ScrapbookKind::Copied, 1400));  // too late to merge
    EXPECT_EQ(book.entries.size(), 3u);
    book.add(entry("other", ScrapbookKind::Copied, 1401));
    EXPECT_EQ(book.entries[0].text(), "other");
}

TEST(Scrapbook, AboveTwoHundredTheOldestNotWaitingLeaves) {
    Scrapbook book;
    book.add(entry("waiting cut", ScrapbookKind::Cut, 0));
    book.add(entry("old copy", ScrapbookKind::Copied, 0));
    for (int i = 0; i < 199; ++i)
        book.add(entry("clip " + std::to_string(i), ScrapbookKind::Copied, 0));
    ASSERT_EQ(book.entries.size(), 200u);
    EXPECT_EQ(book.entries.back().text(), "waiting cut");
    EXPECT_EQ(book.entries[198].text(), "clip 0");
}

TEST(Scrapbook, PreviewCutsAtAWord) {
    ScrapbookEntry e = entry("", ScrapbookKind::Copied, 0);
    e.passage = {Paragraph::make(ParagraphKind::Body, "  The   quiet"),
                 Paragraph::make(ParagraphKind::Body, "word, processor")};
    EXPECT_EQ(e.preview(40), "The quiet word, processor");
    EXPECT_EQ(e.preview(16), "The quiet word…");  // back to the space, the comma gone
    EXPECT_EQ(e.preview(6), "The qu…");           // the last space lies before half the width
    EXPECT_EQ(e.text(), "  The   quiet\nword, processor");
}

}  // namespace
}  // namespace qw
