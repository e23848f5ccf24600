#include "qw/tools/scrapbook.hpp"

#include <gtest/gtest.h>

#include "test_home.hpp"

namespace qw {
namespace {

ScrapbookEntry entry(std::string_view text, ScrapKind kind, std::uint64_t when) {
    ScrapbookEntry e;
    e.passage = {Paragraph::make(ParagraphKind::Body, text)};
    e.kind = kind;
    e.when = when;
    return e;
}

TEST(Scrapbook, AddKeepsNewestFirstAndMergesRepeats) {
    Scrapbook book;
    book.add(entry("  ", ScrapKind::Copied, 100));
    EXPECT_TRUE(book.entries.empty());  // a blank passage is not kept

    ScrapbookEntry cut = entry("same", ScrapKind::Cut, 100);
    cut.placed = true;
    book.add(cut);
    book.add(entry("same", ScrapKind::Copied, 699));  // a copy of the cut, soon after
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].kind, ScrapKind::Cut);
    EXPECT_TRUE(book.entries[0].placed);
    EXPECT_EQ(book.entries[0].when, 699u);

    book.add(entry("same", ScrapKind::Cut, 700));      // two cuts are two clips
    book.add(entry("same", ScrapKind::Copied, 1400));  // too late to merge
    EXPECT_EQ(book.entries.size(), 3u);
    book.add(entry("other", ScrapKind::Copied, 1401));
    EXPECT_EQ(book.entries[0].text(), "other");
}

TEST(Scrapbook, AboveTwoHundredTheOldestNotWaitingLeaves) {
    Scrapbook book;
    book.add(entry("waiting cut", ScrapKind::Cut, 0));
    book.add(entry("old copy", ScrapKind::Copied, 0));
    for (int i = 0; i < 199; ++i)
        book.add(entry("clip " + std::to_string(i), ScrapKind::Copied, 0));
    ASSERT_EQ(book.entries.size(), 200u);
    EXPECT_EQ(book.entries.back().text(), "waiting cut");
    EXPECT_EQ(book.entries[198].text(), "clip 0");
}

TEST(Scrapbook, PreviewCutsAtAWord) {
    ScrapbookEntry e = entry("", ScrapKind::Copied, 0);
    e.passage = {Paragraph::make(ParagraphKind::Body, "  The   quiet"),
                 Paragraph::make(ParagraphKind::Body, "word, processor")};
    EXPECT_EQ(e.preview(40), "The quiet word, processor");
    EXPECT_EQ(e.preview(16), "The quiet…");  // back to the last space, past half the width
    EXPECT_EQ(e.preview(6), "The q…");       // the last space lies before half the width
    EXPECT_EQ(e.text(), "  The   quiet\nword, processor");
}

}  // namespace
}  // namespace qw
