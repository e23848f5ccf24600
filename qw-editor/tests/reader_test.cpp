// The reader: rows of a document, paging and hints, the title, the full screen and the rows
// beside the writing; opening a document; the licences as a document.
#include "qw/view/reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app_fixture.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/help.hpp"

namespace qw {
namespace {

using B = ReaderBlock;

class Reader : public test::TestHome {
  protected:
    static App home_with(ReaderDocument doc) {
        App app = App::home();
        app.screen = Screen::Reader{};
        app.reader_document = std::move(doc);
        return app;
    }
    static App piece() { return App(test::doc_of("demy", test::short_lines(30)), std::nullopt); }

    static ReaderDocument numbered_rows(std::size_t n, std::string_view stem = "Row ") {
        ReaderDocument doc;
        for (std::size_t i = 0; i < n; ++i)
            doc.push_back({B::Text, std::string(stem) + std::to_string(i)});
        return doc;
    }
    static std::vector<std::string> texts(const std::vector<ViewLine>& rows) {
        std::vector<std::string> out;
        for (const ViewLine& r : rows) out.push_back(r.text());
        return out;
    }
    static std::string padded(std::string text, std::size_t width) {
        const std::size_t n = char_count(text);
        if (n < width) text.append(width - n, ' ');
        return text;
    }
};

TEST_F(Reader, PagingWindowsAndHints) {
    // 40 rows at height 20: 18 body rows, a window of 16.
    App app = home_with(numbered_rows(40));
    View view = reader_view(app, 20);
    ASSERT_EQ(view.rows.size(), 20u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(view.rows[i].text(), "Row " + std::to_string(i));
    EXPECT_EQ(view.rows[16].text(), "");
    EXPECT_EQ(view.rows[16].kind, RowKind::Block);
    EXPECT_EQ(view.rows[17].text(), "Read on (↓) · Carry on (↵)");
    EXPECT_EQ(view.rows[17].kind, RowKind::Block);
    EXPECT_EQ(view.rows[18].kind, RowKind::Quiet);
    EXPECT_EQ(view.rows[19].kind, RowKind::Quiet);

    app.reader_top = std::numeric_limits<std::size_t>::max();  // End
    view = reader_view(app, 20);
    EXPECT_EQ(app.reader_top, 24u);
    EXPECT_EQ(view.rows[0].text(), "Row 24");
    EXPECT_EQ(view.rows[15].text(), "Row 39");
    EXPECT_EQ(view.rows[17].text(), "Carry on (↵)");

    // Ten rows fit a screen of 30: the top goes back to 0 and the hint is padded to the widest
    // row; filler rows, each one empty span, make up the height.
    app = home_with(numbered_rows(10, "A somewhat longer row, number "));
    app.reader_top = 7;
    view = reader_view(app, 30);
    EXPECT_EQ(app.reader_top, 0u);
    ASSERT_EQ(view.rows.size(), 30u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(view.rows[i].text(), "A somewhat longer row, number " + std::to_string(i));
    EXPECT_EQ(view.rows[10].text(), "");
    EXPECT_EQ(view.rows[11].text(), padded("Carry on (↵)", 31));
    for (std::size_t i = 12; i < 30; ++i) {
        EXPECT_EQ(view.rows[i].kind, RowKind::Quiet);
        EXPECT_EQ(view.rows[i].spans.size(), 1u);
    }

    // A screen of 4 still has three body rows: one of text, the blank row and the hint.
    app = home_with(numbered_rows(5));
    view = reader_view(app, 4);
    ASSERT_EQ(view.rows.size(), 4u);
    EXPECT_EQ(texts(view.rows),
              (std::vector<std::string>{"Row 0", "", "Read on (↓) · Carry on (↵)", ""}));
    EXPECT_EQ(view.rows[3].kind, RowKind::Quiet);
    // Shorter than that the rows are cut to the screen.
    EXPECT_EQ(reader_view(app, 2).rows.size(), 2u);
}

TEST_F(Reader, RowsOfTheBlocks) {
    const std::string long_text =
        "An item long enough to run over three lines of sixty-two columns, so that the text "
        "behind the bullet has to stand in one column all the way down to its last words.";
    const std::vector<ViewLine> rows = reader_rows({{B::Heading, "First"},
                                                    {B::Text, "Some text."},
                                                    {B::Text, ""},
                                                    {B::Heading, "Second"},
                                                    {B::Item, long_text},
                                                    {B::SubItem, long_text}},
                                                   false);
    const std::vector<std::string> t = texts(rows);
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0], "First");  // no blank row above the first heading
    EXPECT_EQ(rows[0].spans.at(0).bold, 1);
    EXPECT_EQ(t[1], "Some text.");
    EXPECT_EQ(rows[1].spans.at(0).bold, 0);
    EXPECT_EQ(t[2], "");  // the empty text block
    EXPECT_EQ(t[3], "");  // the blank row before a later heading
    EXPECT_EQ(t[4], "Second");
    for (const ViewLine& r : rows) {
        EXPECT_EQ(r.kind, RowKind::Block);
        EXPECT_EQ(r.spans.size(), 1u);
    }

    std::vector<std::string> item(t.begin() + 5, t.end());
    const auto sub_start = std::find_if(item.begin() + 1, item.end(),
                                        [](const std::string& s) { return s.starts_with("  – "); });
    std::vector<std::string> sub(sub_start, item.end());
    item.erase(sub_start, item.end());
    ASSERT_EQ(item.size(), 3u);
    EXPECT_TRUE(item[0].starts_with("• An item"));
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(item[i].starts_with("  ") && !item[i].starts_with("   ")) << item[i];
        EXPECT_LE(display_width(item[i]), 64u);
    }
    ASSERT_GE(sub.size(), 3u);
    EXPECT_TRUE(sub[0].starts_with("  – An item"));
    for (std::size_t i = 1; i < sub.size(); ++i) {
        EXPECT_TRUE(sub[i].starts_with("    ") && !sub[i].starts_with("     ")) << sub[i];
        EXPECT_LE(display_width(sub[i]), 64u);
    }

    // The erase symbol is rewritten for the interface font when the App asks for it.
    EXPECT_NE(reader_rows({{B::Text, "Press ⌫"}}, true)[0].text(),
              reader_rows({{B::Text, "Press ⌫"}}, false)[0].text());
    EXPECT_EQ(reader_rows_width({}), 0u);
}

TEST_F(Reader, RowsKeptBetweenFramesFollowTheDocument) {
    App app = home_with({{B::Text, "Press ⌫ once"}});
    const std::string plain = reader_view(app, 10).rows[0].text();
    EXPECT_EQ(plain, "Press ⌫ once");
    app.erase_symbol_glyphs = true;
    EXPECT_EQ(reader_view(app, 10).rows[0].text(),
              reader_rows(app.reader_document, true)[0].text());
    app.erase_symbol_glyphs = false;
    app.reader_document[0].text = "Changed in place";
    EXPECT_EQ(reader_view(app, 10).rows[0].text(), "Changed in place");
    app.show_in_reader(numbered_rows(3));
    EXPECT_EQ(texts(reader_view(app, 7).rows),
              (std::vector<std::string>{"Row 0", "Row 1", "Row 2", "", "Carry on (↵)", "", ""}));
    app.reader_document.clear();
    EXPECT_EQ(reader_view(app, 7).rows[0].text(), "");
}

TEST_F(Reader, TitlesAndHelpHints) {
    const std::vector<std::pair<ReaderDocument, std::string>> titles = {
        {{{B::Heading, "Release notes"}, {B::Text, "x"}}, "Release notes"},
        {{{B::Heading, "Licences"}}, "Licences"},
        {{{B::Heading, "A letter for you"}, {B::Text, "Dear you"}}, "A letter"},
        {{{B::Heading, "A letter for you"}, {B::Item, "one"}}, "What's new"},
        {{{B::Heading, "A letter for you"}, {B::SubItem, "one"}}, "What's new"},
        {{{B::Text, "Licences"}}, "What's new"},
        {{{B::Heading, "Quenwick 1.29"}}, "What's new"},
        {{}, "What's new"},
    };
    for (const auto& [doc, title] : titles) {
        EXPECT_EQ(reader_title(doc), title);
        App app = home_with(doc);
        EXPECT_EQ(reader_view(app, 12).status_text, title);
    }
    App empty = home_with({});
    const View none = reader_view(empty, 12);
    EXPECT_EQ(none.rows[0].text(), "");
    EXPECT_EQ(none.rows[1].text(), "Carry on (↵)");

    // The help page on a piece with more rows below, and on the start screen at its end.
    App app = piece();
    app.screen = Screen::Help{};
    View view = reader_view(app, 20);
    EXPECT_EQ(view.status_text, "Help");
    ASSERT_FALSE(view.beside_rows.empty());
    EXPECT_EQ(trim_end(view.beside_rows.back().text()),
              "Read on (↓) · Beside the writing (⇥) · Back (Esc)");
    App home = App::home();
    home.screen = Screen::Help{};
    home.reader_top = std::numeric_limits<std::size_t>::max();
    view = reader_view(home, 20);
    EXPECT_EQ(trim_end(view.rows[17].text()), "Back (Esc)");
    EXPECT_EQ(home.reader_top, keys_help_entries(home).size() - 16);
}

TEST_F(Reader, BesideTheWriting) {
    App app = piece();
    const View writing = compose_view(app, 20);
    app.screen = Screen::Reader{};
    app.reader_document = numbered_rows(5);
    app.reader_document.insert(app.reader_document.begin(), {B::Heading, "Licences"});
    const View view = reader_view(app, 20);
    EXPECT_TRUE(app.screen.is<Screen::Reader>());  // put back after building the writing
    EXPECT_EQ(view.rows, writing.rows);
    EXPECT_EQ(view.width, writing.width);
    EXPECT_EQ(view.side_entries, writing.side_entries);
    EXPECT_EQ(view.reader_beside, 1);
    EXPECT_EQ(view.status_text, "Licences");
    EXPECT_EQ(view.status_right, "");
    EXPECT_FALSE(view.cursor);
    EXPECT_FALSE(view.panel);
    EXPECT_TRUE(view.status_items.empty());
    EXPECT_TRUE(view.snippets.empty());
    EXPECT_FALSE(view.snippets_hint);
    // The document's rows, the blank row and the hint, no filler.
    ASSERT_EQ(view.beside_rows.size(), 8u);
    EXPECT_EQ(view.beside_rows[0].text(), "Licences");
    EXPECT_EQ(view.beside_rows.back().text(), padded("Carry on (↵)", 8));

    // On the start screen the reader is the whole screen.
    App home = home_with(app.reader_document);
    const View full = reader_view(home, 20);
    EXPECT_TRUE(full.beside_rows.empty());
    EXPECT_EQ(full.reader_beside, 0);
    EXPECT_EQ(full.rows[0].text(), "Licences");
    EXPECT_TRUE(full.status_items.empty());
    EXPECT_EQ(full.width, home.chars_per_line);
}

// Every row of the help page, the release notes and the licences fits the column it is shown
// in, on the start screen and beside the writing, at the widths the window takes at 1100 × 760,
// 1280 × 800 and 1920 × 1080 and in narrower ones; re-wrapping loses no word.
TEST_F(Reader, EveryRowFitsItsColumn) {
    // The text without its blanks: a word too long for the column is cut, never lost.
    const auto letters = [](const std::vector<ViewLine>& rows) {
        std::string out;
        for (const ViewLine& row : rows)
            for (const char c : row.text())
                if (c != ' ') out += c;
        return out;
    };
    for (const std::size_t columns : {91u, 89u, 87u, 60u, 45u, 24u}) {
        for (const bool home : {true, false}) {
            for (const char* shown : {"help", "release notes", "licences"}) {
                SCOPED_TRACE(::testing::Message()
                             << columns << " " << shown << (home ? " home" : ""));
                App app = home ? App::home() : piece();
                app.window_columns = columns;
                const std::string_view what(shown);
                if (what == "help")
                    app.screen = Screen::Help{};
                else
                    (void)app.run_command(Command::plain(what == "licences"
                                                             ? Command::Tag::Licences
                                                             : Command::Tag::VersionHistory));
                ASSERT_TRUE(app.screen.is<Screen::Help>() || app.screen.is<Screen::Reader>());
                const std::size_t room = reader_columns(app);
                EXPECT_EQ(room, home ? columns : std::min<std::size_t>(columns - 2, 40));
                // From the top and from the end, so that the long documents are seen through.
                for (const std::size_t top :
                     {std::size_t{0}, std::numeric_limits<std::size_t>::max()}) {
                    app.reader_top = top;
                    const View view = reader_view(app, 40);
                    const std::vector<ViewLine>& rows = home ? view.rows : view.beside_rows;
                    ASSERT_FALSE(rows.empty());
                    for (const ViewLine& row : rows)
                        EXPECT_LE(char_count(trim_end(row.text())), room) << row.text();
                }
                if (what == "help") continue;
                app.reader_top = 0;
                const std::vector<ViewLine> narrow = reader_rows(app.reader_document, false, room);
                EXPECT_EQ(letters(narrow), letters(reader_rows(app.reader_document, false)));
                for (const ViewLine& row : narrow)
                    EXPECT_LE(char_count(row.text()), room) << row.text();
            }
        }
    }
}

TEST_F(Reader, OpeningADocument) {
    App app = piece();
    app.show_in_reader({});
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_FALSE(app.saved_screen);

    const ReaderDocument notes = {{B::Heading, "Quenwick 1.29 (beta)"},
                                  {B::Heading, "Topic (beta)"},
                                  {B::Text, "Quenwick 1.29 (beta) text"}};
    app.settings.updates = "on";
    app.reader_top = 9;
    app.show_in_reader(notes);
    EXPECT_TRUE(app.screen.is<Screen::Reader>());
    ASSERT_TRUE(app.saved_screen);
    EXPECT_TRUE(app.saved_screen->is<Screen::Writing>());
    EXPECT_EQ(app.reader_top, 0u);
    EXPECT_EQ(app.reader_document, (ReaderDocument{{B::Heading, "Quenwick 1.29"},
                                                   {B::Heading, "Topic (beta)"},
                                                   {B::Text, "Quenwick 1.29 (beta) text"}}));

    // An empty document over the reader leaves it as it is.
    app.show_in_reader({});
    EXPECT_EQ(app.reader_document.front().text, "Quenwick 1.29");

    // A second document over the reader keeps the screen saved by the first.
    app.settings.updates = "betas";
    app.show_in_reader(notes);
    EXPECT_EQ(app.reader_document, notes);
    ASSERT_TRUE(app.saved_screen);
    EXPECT_TRUE(app.saved_screen->is<Screen::Writing>());
}

TEST_F(Reader, AnAppWithoutItsOwnChannelReadsTheSettingsFileAfresh) {
    // Settled since the App was made, as the new-version watch may do.
    const ReaderDocument notes = {{B::Heading, "Quenwick 1.29 (beta)"}};
    App window = piece();
    App outside = piece();
    outside.saves_settings = false;
    test::write_file(config / "settings", "updates = betas\n");
    window.settings.updates.clear();
    outside.settings.updates.clear();

    window.show_in_reader(notes);
    EXPECT_EQ(window.reader_document, notes);
    outside.show_in_reader(notes);
    EXPECT_EQ(outside.reader_document, (ReaderDocument{{B::Heading, "Quenwick 1.29"}}));
}

// ---- The licences ----

bool has_block(const ReaderDocument& doc, const ReaderBlock& block) {
    return std::find(doc.begin(), doc.end(), block) != doc.end();
}

bool no_two_blanks(const ReaderDocument& doc) {
    return std::adjacent_find(
               doc.begin(), doc.end(), [](const ReaderBlock& a, const ReaderBlock& b) {
                   return a == ReaderBlock{B::Text, ""} && b == ReaderBlock{B::Text, ""};
               }) == doc.end();
}

TEST(Licences, LinesIntoParagraphs) {
    const std::string forty_capitals(40, 'X');
    const std::string text =
        "# MIT License\r\n"
        "MIT License\r\n"
        "\n"
        "Permission is hereby granted, free\n"
        "of charge, to any person\n"
        "NO WARRANTY\n"
        "1. a\n"
        "continued here\n"
        "(b) c\n"
        "d) e\n"
        "* f\n"
        "- g\n"
        "• h\n"
        "   indented\n"
        "wording.\n"
        "\n"
        "\n"
        " \t\n"
        "abcd. not a clause\n" +
        forty_capitals +
        "\n"
        "1234\n"
        "the end\n";
    const ReaderDocument doc = open_licences(text);
    EXPECT_EQ(doc, (ReaderDocument{
                       {B::Heading, "MIT License"},
                       {B::Text, "MIT License"},  // not in capitals: an ordinary line
                       {B::Text, ""},
                       {B::Text, "Permission is hereby granted, free of charge, to any person"},
                       {B::Text, "NO WARRANTY"},
                       {B::Text, "1. a continued here"},
                       {B::Text, "(b) c"},
                       {B::Text, "d) e"},
                       {B::Text, "* f"},
                       {B::Text, "- g"},
                       {B::Text, "• h"},
                       {B::Text, "indented wording."},
                       {B::Text, ""},
                       // Four letters before the stop are no clause; forty capitals are too
                       // long for a title, and digits hold no letter.
                       {B::Text, "abcd. not a clause " + forty_capitals + " 1234 the end"},
                   }));
    // A title in capitals beyond ASCII stands alone.
    EXPECT_EQ(open_licences("ÉTÉ\nnext"), (ReaderDocument{{B::Text, "ÉTÉ"}, {B::Text, "next"}}));
}

TEST(Licences, RulesStandOnLinesOfTheirOwn) {
    const ReaderDocument doc = open_licences(
        "available at:\n"
        "-----------------------------------------------------------\n"
        "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007\n"
        "-----------------------------------------------------------\n"
        "\n"
        "Introduction\n"
        "============\n"
        "The body.\n"
        "a -- b\n"
        "--\n");
    const std::string rule(59, '-');
    EXPECT_EQ(doc,
              (ReaderDocument{{B::Text, "available at:"},
                              {B::Text, rule},
                              {B::Text, "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007"},
                              {B::Text, rule},
                              {B::Text, ""},
                              {B::Text, "Introduction"},
                              {B::Text, "============"},
                              // Dashes among words stay; two alone are no rule, but
                              // a line led by a dash starts a paragraph.
                              {B::Text, "The body. a -- b"},
                              {B::Text, "--"}}));
    EXPECT_EQ(open_licences("Title\n─────\ntext\n"),
              (ReaderDocument{{B::Text, "Title"}, {B::Text, "─────"}, {B::Text, "text"}}));
}

// In the shipped licences, at the width of the column beside the writing and of the full
// screen, the font licence's title keeps its rules apart and an address breaks only after a
// slash.
TEST(Licences, TheShippedTitlesAndAddressesInTheColumn) {
    const ReaderDocument doc = open_licences();
    EXPECT_TRUE(has_block(doc, {B::Text, "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007"}));
    const auto rows_at = [&](std::size_t columns) {
        std::vector<std::string> texts;
        for (const ViewLine& row : reader_rows(doc, false, columns)) texts.push_back(row.text());
        return texts;
    };
    const auto holds = [](const std::vector<std::string>& texts, std::string_view row) {
        return std::find(texts.begin(), texts.end(), row) != texts.end();
    };
    const std::vector<std::string> wide = rows_at(64);
    EXPECT_TRUE(holds(wide, "(https://github.com/octaviopardo/EBGaramond12)"));
    EXPECT_TRUE(holds(wide, std::string(59, '-')));
    const std::vector<std::string> narrow = rows_at(40);
    const auto at = std::find(narrow.begin(), narrow.end(), "(https://github.com/octaviopardo/");
    ASSERT_NE(at, narrow.end());
    ASSERT_NE(at + 1, narrow.end());
    EXPECT_EQ(*(at + 1), "EBGaramond12)");
}

TEST(Licences, TheGplAsADebianSystemHasIt) {
    const std::filesystem::path gpl = "/usr/share/common-licenses/GPL-3";
    // Debian's base-files ships it on every system the program is built for.
    ASSERT_TRUE(std::filesystem::exists(gpl)) << "no " << gpl;
    std::ifstream in(gpl);
    std::stringstream ss;
    ss << in.rdbuf();
    const ReaderDocument doc = open_licences(ss.str());
    for (const char* alone :
         {"GNU GENERAL PUBLIC LICENSE", "TERMS AND CONDITIONS", "END OF TERMS AND CONDITIONS"})
        EXPECT_TRUE(has_block(doc, {B::Text, alone})) << alone;
    EXPECT_TRUE(std::any_of(doc.begin(), doc.end(), [](const ReaderBlock& b) {
        return b.kind == B::Text && b.text.starts_with("0. Definitions.");
    }));
    EXPECT_TRUE(std::any_of(doc.begin(), doc.end(), [](const ReaderBlock& b) {
        return b.text.starts_with(
            "The GNU General Public License is a free, copyleft license for "
            "software and other kinds of works.");
    }));
    // Lines are joined by one blank and trimmed; what stands inside a line stays as written.
    for (const ReaderBlock& b : doc) {
        EXPECT_EQ(trim_white_space(b.text), b.text);
        EXPECT_EQ(b.text.find('\n'), std::string::npos);
    }
    EXPECT_TRUE(no_two_blanks(doc));
}

TEST(Licences, TheShippedText) {
    const ReaderDocument doc = open_licences();
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ(doc.front(), (ReaderBlock{B::Heading, "Licences"}));
    std::vector<std::string> headings;
    for (const ReaderBlock& b : doc)
        if (b.kind == B::Heading) headings.push_back(b.text);
    for (const char* font :
         {"EB Garamond (font)", "Liberation Serif (font)", "Courier Prime (font)"})
        EXPECT_NE(std::find(headings.begin(), headings.end(), font), headings.end()) << font;
    for (const char* library :
         {"SDL2", "cairo", "pixman", "FreeType", "HarfBuzz", "libhyphen", "hyph_en_GB", "libzip",
          "zlib", "pugixml", "ICU", "utf8proc", "libsodium", "libsystemd", "fmt"}) {
        EXPECT_TRUE(std::any_of(headings.begin(), headings.end(), [&](const std::string& h) {
            const std::size_t colon = h.find(": ");
            return colon != std::string::npos && h.find(library, colon) != std::string::npos;
        })) << library;
    }
    App app = App::home();
    app.show_in_reader(doc);
    EXPECT_EQ(reader_view(app, 50).status_text, "Licences");
}

}  // namespace
}  // namespace qw
