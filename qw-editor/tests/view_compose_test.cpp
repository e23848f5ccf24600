// The screen composition: dispatch by screen, the cards and dialogs, the printed-page screen,
// golden dumps of whole Views, and the writing rows held against the printed PDF.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app_fixture.hpp"
#include "qw/pdf.hpp"
#include "qw/process.hpp"
#include "qw/tools/card.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/writing_view.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using test::para;

// Sets the flags for one scope. The destructor removes the variable and doesn't bring back an
// earlier value, so two of these can't be nested.
struct Flags {
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

std::vector<std::string> panel_texts(const View& view) {
    std::vector<std::string> out;
    if (view.panel)
        for (const ViewLine& line : view.panel->lines) out.push_back(line.text());
    return out;
}

// The panel's lines without the frame: "│ " and " │" and the trailing blanks.
std::vector<std::string> card_contents(const View& view) {
    std::vector<std::string> out;
    for (const std::string& line : panel_texts(view)) {
        if (!line.starts_with("│ ")) continue;
        std::string_view inner(line);
        // The sizes are taken from the literals because they are in bytes: │ takes three in UTF-8,
        // so the prefix is 4 bytes though 2 characters.
        inner.remove_prefix(std::string_view("│ ").size());
        inner.remove_suffix(std::string_view(" │").size());
        out.emplace_back(trim_end(inner));
    }
    return out;
}

class Compose : public test::PieceTest {
  protected:
    static App make(std::string_view preset, std::vector<Paragraph> paragraphs,
                    std::optional<std::filesystem::path> path = std::nullopt) {
        return App(test::doc_of(preset, std::move(paragraphs)), std::move(path));
    }
};

TEST_F(Compose, HeightZeroIsOne) {
    App app = make("demy", {para(K::Body, "Words.")});
    EXPECT_EQ(app.view(0), app.view(1));
    EXPECT_EQ(app.view(1).rows.size(), 1u);
    for (std::size_t h : {1u, 5u, 30u}) EXPECT_EQ(app.view(h).rows.size(), h);
    app.screen = Screen::Menu{};
    EXPECT_EQ(app.view(10).rows, [&] {
        app.screen = Screen::Writing{};
        return app.view(10).rows;
    }());
}

TEST_F(Compose, CardWidths) {
    App app = make("demy", {para(K::Body, "x")}, writing / "Notes.qw");
    app.screen = Screen::Closing{};
    // The card is six narrower than the line, 30 to 24, within limits: 20 stays 20 and doesn't go
    // down to 14, and 100 stops at 56.
    for (const auto& [width, inner] : {std::pair{20u, 20u}, {30u, 24u}, {100u, 56u}}) {
        app.chars_per_line = width;
        EXPECT_EQ(card_width(app), inner);
        const auto lines = panel_texts(app.view(30));
        ASSERT_FALSE(lines.empty());
        // Two characters of frame on each side. They are counted as characters, since the frame's
        // bytes are more.
        EXPECT_EQ(char_count(lines.front()), inner + 4);
        EXPECT_EQ(char_count(lines.back()), inner + 4);
    }
    EXPECT_EQ(shorten_folder_name("eighteen character"), "eighteen character");
    // At most 18 characters are kept, and the ellipsis comes on top of them.
    EXPECT_EQ(shorten_folder_name("nineteen characters"), "nineteen character\u2026");
}

TEST_F(Compose, LeaveDialog) {
    App app = make("demy", {para(K::Body, "x")}, writing / "Notes.qw");
    app.screen = Screen::Closing{};
    const View view = app.view(30);
    ASSERT_TRUE(view.panel);
    EXPECT_FALSE(view.panel->centred);
    EXPECT_FALSE(view.panel->top_left);
    const auto lines = card_contents(view);
    const std::size_t w = card_width(app);
    // The label takes 18 characters and the key one, so w - 19 blanks put Y in the last column;
    // the longer label below takes 22, hence 23.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Save the changes to Notes?", "",
                         "  Save, then leave" + std::string(w - 19, ' ') + "Y",
                         "  Leave without saving" + std::string(w - 23, ' ') + "N", "",
                         "Keep writing (Esc)"}));
    EXPECT_EQ(view.panel->lines[1].spans[1].bold, 1);
    EXPECT_TRUE(panel_texts(view).front().starts_with("┌─"));
    EXPECT_TRUE(panel_texts(view).back().starts_with("└─"));
    EXPECT_TRUE(view.status_items.empty());
    EXPECT_EQ(view.status_text, "");
    EXPECT_EQ(app.screen, Screen(Screen::Closing{}));
}

TEST_F(Compose, PostLetterDialog) {
    App app = make("letter", {para(K::Body, "Dear you,")});
    app.screen = Screen::LetterPreview{};
    // The card wraps its sentences, so the lines are joined with blanks before searching;
    // otherwise a phrase could be split between two. The view is drawn anew on each call, which
    // lets the flag set further down take effect.
    const auto joined = [&] {
        std::string all;
        for (const std::string& line : card_contents(app.view(30))) all += line + " ";
        return all;
    };
    EXPECT_NE(joined().find("Post this letter to Corran?"), std::string::npos);
    EXPECT_NE(joined().find("He'll read it just as you wrote it. You keep it, in Posted letters."),
              std::string::npos);
    EXPECT_NE(joined().find("Post (↵)  \u00B7  Not yet (Esc)"), std::string::npos);
    // With this flag the letter goes to Ilvane and the pronoun changes with the name. The app was
    // made earlier, so the flag is read while drawing.
    Flags corran("letters:corran");
    EXPECT_NE(joined().find("Post this letter to Ilvane?"), std::string::npos);
    EXPECT_NE(joined().find("She'll read it"), std::string::npos);
}

TEST_F(Compose, MessageCards) {
    App app = make("demy", {para(K::Body, "x")});
    const auto card = [&](FieldKind kind) {
        app.screen = Screen::Field{Field{}, kind, 0};
        return app.view(30);
    };
    const auto joined = [](const View& view) {
        std::string all;
        for (const std::string& line : card_contents(view)) all += line + " ";
        return all;
    };
    // The wording follows the preset of the piece about to be made, not that of the open document,
    // which stays demy.
    app.pending_new_piece = PendingNewPiece{"/tmp/a.qw", "article", "A"};
    EXPECT_EQ(card_contents(card(FieldKind::NewAuthor))[0], "And your name, for the byline?");
    app.pending_new_piece = PendingNewPiece{"/tmp/a.qw", "a4-manuscript", "A"};
    View manuscript = card(FieldKind::NewAuthor);
    EXPECT_EQ(card_contents(manuscript)[0], "And your name, as it goes on the title page?");
    EXPECT_NE(joined(manuscript).find(
                  "Your surname also heads each page. Leave it blank if you'd rather not."),
              std::string::npos);
    app.pending_new_piece = PendingNewPiece{"/tmp/a.qw", "demy", "A"};
    EXPECT_NE(joined(card(FieldKind::NewAuthor)).find("It also heads the left-hand pages."),
              std::string::npos);
    app.pending_new_piece.reset();
    EXPECT_FALSE(card(FieldKind::NewAuthor).panel);  // the prompt line asks instead

    // The typed field: underlined over the card's width, the cursor in the panel.
    app.screen = Screen::Field{Field::with_text("Ada"), FieldKind::YourName, 0};
    View name = app.view(30);
    ASSERT_TRUE(name.panel);
    EXPECT_EQ(card_contents(name)[0], "Your name");
    std::string double_rule;
    // Appended one by one because the sign is several bytes long and std::string's fill takes a
    // single char.
    for (std::size_t i = 0; i < card_width(app); ++i) double_rule += "═";
    EXPECT_EQ(card_contents(name)[1], double_rule);
    // Column 5 is two of frame plus the three letters of Ada; row 3 comes after the frame, the
    // question and the rule.
    EXPECT_EQ(name.panel->cursor, (CellPos{5, 3}));
    EXPECT_EQ(name.panel->lines[3].spans[1].underline, 1);
    EXPECT_EQ(name.panel->lines[3].spans[1].highlight, 1);  // the suggestion is selected whole
    EXPECT_FALSE(name.panel->centred);
    app.status = "That name is taken";
    EXPECT_NE(joined(app.view(30)).find("That name is taken"), std::string::npos);
    EXPECT_EQ(app.status, "That name is taken");
    app.status.reset();

    // Rename: 54 wide at the top left over the Your writing list, the usual card elsewhere.
    app.screen = Screen::Field{Field{}, FieldKind::Rename, 0};
    EXPECT_EQ(char_count(panel_texts(app.view(30)).front()), card_width(app) + 4);
    app.menu = qw::Menu{};
    View rename = app.view(30);
    EXPECT_TRUE(rename.panel->top_left);
    EXPECT_EQ(char_count(panel_texts(rename).front()), 58u);
    EXPECT_TRUE(app.screen.is<Screen::Field>());
    app.menu.reset();

    App home = App::home();
    home.screen = Screen::Field{Field{}, FieldKind::Rename, 0};
    View centred = home.view(20);
    ASSERT_TRUE(centred.panel);
    EXPECT_TRUE(centred.panel->centred);
    for (const ViewLine& row : centred.rows) {
        EXPECT_EQ(row.kind, RowKind::Quiet);
        EXPECT_EQ(row.text(), "");
    }
}

TEST_F(Compose, PrintedPage) {
    App app = make("demy", test::short_lines(80));
    app.screen = Screen::Page{1};
    const View view = app.view(20);
    ASSERT_EQ(view.rows.size(), 20u);
    // The rows carry nothing of the page itself; the view only names it in printed_page.
    for (const ViewLine& row : view.rows) EXPECT_EQ(row.kind, RowKind::Quiet);
    EXPECT_EQ(view.printed_page, 1u);
    EXPECT_EQ(view.status_text,
              "Turn the page (← →)  \u00B7  Page layout (↵)  \u00B7  Print and export (Ctrl+P)  "
              "\u00B7  Back to the writing (Esc)");
    EXPECT_EQ(view.status_right, app.preview_page_name(1));
    // Esc now leads back to the print menu, so the separate shortcut to it is dropped.
    app.page_view_from_print_menu = true;
    EXPECT_EQ(app.view(20).status_text,
              "Turn the page (← →)  \u00B7  Page layout (↵)  \u00B7  Back to print and export (Esc)");
    // Preview pages are numbered from 0 with the front pages first, so this index is the first
    // page of the text. The total counts the layout's pages alone.
    const std::size_t front = app.front_pages().size();
    EXPECT_EQ(app.preview_page_name(front), fmt::format("Page 1 of {}", app.layout->pages->size()));

    const View blank = blank_view(app, 9);
    ASSERT_EQ(blank.rows.size(), 9u);
    EXPECT_EQ(blank.rows[3].kind, RowKind::Block);
    EXPECT_EQ(blank.rows[3].spans[0].bold, 1);
    EXPECT_EQ(blank.rows[4].kind, RowKind::Block);
    EXPECT_EQ(blank_view(app, 1).rows.size(), 1u);
}

// ---- Golden views ----

std::string flags_of(const ViewSpan& s) {
    // The letters come in a fixed order, so equal styles give equal dumps.
    std::string f;
    if (s.bold) f += 'b';
    if (s.italic) f += 'i';
    if (s.underline) f += 'u';
    if (s.highlight) f += 'h';
    return f;
}

std::string dump_line(const ViewLine& line) {
    // Indexed by the value of RowKind, so the names must stand in the order of the enum. The mask
    // keeps the index within the four entries, and the blank after Text lines up the columns.
    static constexpr std::string_view kinds[] = {"Text ", "Break", "Quiet", "Block"};
    std::string out(kinds[static_cast<std::size_t>(line.kind) & 3]);
    // The bars show blanks at the ends of a row, which would be easy to miss in a golden file.
    out += " |";
    for (const ViewSpan& span : line.spans) {
        const std::string f = flags_of(span);
        out += f.empty() ? span.text : fmt::format("«{}:{}»", f, span.text);
    }
    return out + "|\n";
}

std::string dump_view(const View& view) {
    // Parts that a view doesn't have add no line, so one that appears or vanishes shows as a
    // difference. A new field of View has to be added here before the golden files can notice it.
    std::string out = fmt::format("width {} rows {}\n", view.width, view.rows.size());
    if (view.cursor) out += fmt::format("cursor {},{}\n", view.cursor->column, view.cursor->row);
    for (const ViewLine& row : view.rows) out += dump_line(row);
    // The status line is fitted to the width, so a narrow and a wide one are both dumped.
    for (const std::size_t columns : {60u, 100u}) {
        const auto [left, right] = status_line_texts(view, cells_fit(columns));
        out += fmt::format("status {}: {} | {}\n", columns, left, right);
    }
    if (view.status_cursor) out += fmt::format("status cursor {}\n", *view.status_cursor);
    if (view.panel) {
        out += fmt::format("panel centred {} top_left {}", view.panel->centred, view.panel->top_left);
        if (view.panel->cursor)
            out += fmt::format(" cursor {},{}", view.panel->cursor->column, view.panel->cursor->row);
        out += "\n";
        for (const ViewLine& line : view.panel->lines) out += dump_line(line);
    }
    for (const SideEntry& e : view.side_entries) out += fmt::format("side {} | {}\n", e.key, e.text);
    if (view.side_scroll) out += fmt::format("side scroll {}\n", *view.side_scroll);
    if (view.snippets_hint) out += fmt::format("snippets hint {}\n", *view.snippets_hint);
    if (view.suggestion) out += fmt::format("suggestion {}\n", *view.suggestion);
    return out;
}

class GoldenView : public Compose {
  protected:
    // Compares the dump with its golden file. With QW_UPDATE_GOLDEN set to exactly 1 it writes the
    // file and returns without comparing, so such a run says nothing about the view and the
    // changed files need reading.
    void check(const std::string& name, App& app, std::size_t height) {
        const std::string dump = dump_view(app.view(height));
        const std::string path = std::string(QW_EDITOR_GOLDEN_DIR) + "/view-" + name + ".txt";
        const char* update = std::getenv("QW_UPDATE_GOLDEN");
        if (update != nullptr && std::string_view(update) == "1") {
            std::ofstream(path, std::ios::binary) << dump;
            return;
        }
        EXPECT_EQ(dump, test::read_file(path)) << "the view " << name << " changed";
    }
};

TEST_F(GoldenView, ShortNovel) {
    Paragraph italic = para(K::Body, "The wind rose ");
    italic.runs.push_back(qw::Run{"all at once", false, true, false});
    italic.runs.push_back(qw::Run{", and the shutters banged against the old stone walls of the "
                              "house until nobody in it could sleep.",
                              false, false, false});
    App app = make("demy", {para(K::Chapter, "The Storm"), italic, para(K::SceneBreak, ""),
                            para(K::Body, "By morning it was quiet.")});
    app.cursor = Position{1, 4};
    // With the cursor at 4 this selects "The" and the blank after it, so the dump has highlighted
    // spans.
    app.anchor = Position{1, 0};
    check("demy", app, 24);
}

TEST_F(GoldenView, ScreenplayPageWithMore) {
    std::vector<Paragraph> ps{para(K::SceneHeading, "INT. HALL - NIGHT")};
    // Fills the page far enough for the long speech to run over its end.
    for (int i = 0; i < 24; ++i) ps.push_back(para(K::Action, "He waits by the door."));
    ps.push_back(para(K::Character, "ANNA"));
    std::string speech;
    for (int i = 0; i < 60; ++i) speech += i ? " and then" : "And then";
    ps.push_back(para(K::Dialogue, speech + "."));
    // The list is copied, not moved, since the next line still needs its size.
    App app = make("bbc-screenplay", ps);
    app.cursor = Position{ps.size() - 1, 0};
    check("screenplay", app, 30);
}

TEST_F(GoldenView, Poem) {
    App app = make("poetry", {para(K::Chapter, "Low Tide"), para(K::Body, "The sea goes out"),
                              para(K::Body, "and leaves its silver on the sand,"),
                              para(K::Body, ""), para(K::VerseRight, "a gull, a shell, a hand.")});
    app.cursor = Position{2, 0};
    check("poem", app, 20);
}

TEST_F(GoldenView, Letter) {
    // Six paragraphs of six kinds, so one golden file covers the layout of them all.
    App app = make("letter", {para(K::SenderAddress, "1 Mill Lane"),
                              para(K::LetterDate, "3 May"), para(K::Salutation, "Dear Corran,"),
                              para(K::Body, "The river is high again and the ferry has stopped."),
                              para(K::Closing, "Yours,"), para(K::Signature, "Ilvane")});
    app.cursor = Position{3, 0};
    check("letter", app, 24);
}

TEST_F(GoldenView, RevealCodes) {
    Paragraph p = para(K::Body, "Plain, ");
    p.runs.push_back(qw::Run{"bold", true, false, false});
    p.runs.push_back(qw::Run{" and quietly long enough to wrap over the end of its first line.", false,
                         false, false});
    App app = make("demy", {p});
    app.reveal_codes = true;
    // "Plain, " takes positions 0 to 6, so 8 lies after the b of bold, inside the styled run.
    app.cursor = Position{0, 8};
    check("reveal", app, 14);
}

TEST_F(GoldenView, LeaveDialog) {
    App app = make("demy", {para(K::Body, "Nearly done.")}, writing / "Notes.qw");
    app.screen = Screen::Closing{};
    check("leave", app, 20);
}

// ---- Against print ----

std::string collapsed(std::string_view text) {
    // Makes single blanks of all white space and trims the ends. Print and view place words with
    // different gaps, so only the words and their order are compared.
    std::string out;
    for (const std::string_view word : split_white_space(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

TEST_F(Compose, WritingRowsMatchThePrintedPages) {
    std::ifstream in(QW_NOVEL_PATH, std::ios::binary);
    std::vector<Paragraph> ps;
    // The size is tested before reading, so reading ends at 300 paragraphs. Blank lines are left
    // out, and each other line is a paragraph.
    for (std::string line; ps.size() < 300 && std::getline(in, line);)
        if (!trim_white_space(line).empty()) ps.push_back(para(K::Body, line));
    App app = make("a4-manuscript", ps);

    const auto pdf = export_pdf(*app.layout, {});
    ASSERT_TRUE(pdf) << pdf.error();
    const auto pdf_path = root / "novel.pdf";
    std::ofstream(pdf_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf->data()), static_cast<std::streamsize>(pdf->size()));
    ChildCommand command;
    // -layout keeps each printed line on a line of its own, and the last - sends the text to
    // standard output, where a form feed ends each page.
    command.argv = {"pdftotext", "-layout", "-enc", "UTF-8", pdf_path.string(), "-"};
    command.timeout = std::chrono::seconds(60);
    const auto printed = run_child(command);
    ASSERT_TRUE(printed && printed->ok()) << "pdftotext did not run";

    // The printed lines page by page, the running heads and folios left out: as many lines at
    // the top and the foot as the page has lines of its own above and below its text.
    const auto& pages = *app.layout->pages;
    std::vector<std::vector<std::string>> print;
    std::istringstream pdf_pages(printed->out);
    std::string page_text;
    // Split at the form feeds. The bound keeps pages[i] in range if there is more text than pages.
    for (std::size_t i = 0; std::getline(pdf_pages, page_text, '\f') && i < pages.size(); ++i) {
        std::vector<std::string> lines;
        std::istringstream page_lines(page_text);
        for (std::string line; std::getline(page_lines, line);)
            if (!collapsed(line).empty()) lines.push_back(collapsed(line));
        const Page& page = pages[i];
        std::vector<Length> above, below;
        for (const FreeLine& extra : page.extras) {
            // Extras above the first line of text belong to the head, the others to the foot. Two
            // at the same height come out as one printed line, so each height is counted once.
            auto& side = extra.y < page.lines.front().y ? above : below;
            if (std::find(side.begin(), side.end(), extra.y) == side.end()) side.push_back(extra.y);
        }
        ASSERT_GE(lines.size(), above.size() + below.size());
        lines.erase(lines.end() - static_cast<std::ptrdiff_t>(below.size()), lines.end());
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(above.size()));
        print.push_back(std::move(lines));
    }

    // The writing view's Line rows, one page-break row between pages.
    const View view = app.view(app.rows.size() + 8);
    std::vector<std::vector<std::string>> shown(1);
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        // Only a break row with a rule starts a new page; a row without an entry in visible_rows
        // holds no line of the piece and is skipped.
        if (view.rows[i].kind == RowKind::Break && view.rows[i].text().find("─") != std::string::npos)
            shown.emplace_back();
        else if (app.visible_rows[i])
            shown.back().push_back(collapsed(view.rows[i].text()));
    }
    // Fatal checks, because the loop uses one index for all three lists.
    ASSERT_EQ(shown.size(), pages.size());
    ASSERT_EQ(print.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(shown[i], print[i]) << "page " << i + 1;
}

}  // namespace
}  // namespace qw
