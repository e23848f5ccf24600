// Menus as full screens, the cascade's columns, Your writing's question and hint, the Menu screen
// over what stands behind it, and the preview of a chosen piece.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app_fixture.hpp"
#include "qw/commands/menu.hpp"
#include "qw/edit/build_stamp.hpp"
#include "qw/edit/running_version.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/settings.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/menu_columns.hpp"
#include "qw/view/menus.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using Tag = Command::Tag;
using test::para;
using namespace std::chrono_literals;

// Draws menus from small hand-made Menu values and compares the rows as text, down to padding,
// marks and hints. Entries go through two layouts: menu_view fills a screen of the asked height,
// while pieces_list_view and submenu_columns draw columns that stand over another screen.
// App::view joins them from app.menu, app.menu_stack and app.screen, so the later tests set these
// by hand before asking for a view. Commands made with an index point into app.list_paths, so
// paths and entries must be set up together. The last tests follow app.preview, which holds a
// second App for the chosen piece.
MenuEntry entry(std::string label, std::string keys = "", std::string section = "") {
    MenuEntry e(std::move(label), std::move(keys), Command::plain(Tag::Close));
    e.section = std::move(section);
    return e;
}

// The rows are named "Row 0", "Row 1" and so on, so a test can tell from the text which part of a
// list is shown. selected is not checked against count; an index past the end stands for nothing
// chosen.
Menu menu_of(std::string title, std::size_t count, std::size_t selected = 0) {
    Menu menu;
    menu.title = std::move(title);
    for (std::size_t i = 0; i < count; ++i) menu.entries.push_back(entry(fmt::format("Row {}", i)));
    menu.selected = selected;
    return menu;
}

std::vector<std::string> texts(const std::vector<ViewLine>& rows) {
    std::vector<std::string> out;
    for (const ViewLine& row : rows) out.push_back(row.text());
    return out;
}

// Reads in binary mode, so the comparisons see the bytes as they are on disk, with no change to
// line ends.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Restores the mode it found, not a fixed one, so a test leaves the global setting as it was even
// when an ASSERT returns early.
struct DesktopMode {
    explicit DesktopMode(bool on) : before(desktop_mode()) { set_desktop_mode(on); }
    ~DesktopMode() { set_desktop_mode(before); }
    bool before;
};

class Menus : public test::PieceTest {
  protected:
    static App make(std::vector<Paragraph> paragraphs = {para(K::Body, "Words.")},
                    std::optional<std::filesystem::path> path = std::nullopt) {
        return App(test::doc_of("demy", std::move(paragraphs)), std::move(path));
    }
};

TEST(SplitMenuLabel, Conventions) {
    struct Case {
        std::string label, keys, value, left, right;
    };
    // A value in ‹ › after a colon moves to the right and beats both the keys and e.value. A colon
    // with no ‹ behind it cuts nothing. Otherwise e.value takes the place of the keys, and a › at
    // the end of the label moves behind whichever is shown: "Ctrl+K ›" or "headline ›". A label
    // that starts with ‹ has no name to split off and stays whole.
    const std::vector<Case> cases = {
        {"Text size:  \u2039 24 \u203A", "Ctrl+=", "", "Text size", "\u2039 24 \u203A"},
        {"Ornament :  \u2039 leaves \u203A", "", "x", "Ornament ", "\u2039 leaves \u203A"},
        {"Part of the article: headline, pull quote\u2026 \u203A", "Ctrl+K", "",
         "Part of the article: headline, pull quote\u2026", "Ctrl+K \u203A"},
        {"Part of the article: headline, pull quote\u2026 \u203A", "Ctrl+K", "headline",
         "Part of the article: headline, pull quote\u2026", "headline \u203A"},
        {"Export \u203A", "", "", "Export", "\u203A"},
        {"Save", "Ctrl+S", "", "Save", "Ctrl+S"},
        {"Autosave", "Ctrl+S", "on", "Autosave", "on"},
        {"\u2039 first", "K", "", "\u2039 first", "K"},
    };
    for (const Case& c : cases) {
        MenuEntry e = entry(c.label, c.keys);
        e.value = c.value;
        const MenuLabel label = split_menu_label(e);
        EXPECT_EQ(label.left, c.left) << c.label;
        EXPECT_EQ(label.right, c.right) << c.label;
    }
}

TEST_F(Menus, EmptyMenuAndSections) {
    App app = make();
    Menu empty = menu_of("Letters", 0);
    empty.empty_text = "No letters yet.";
    const View view = menu_view(app, empty, 12);
    const auto rows = texts(view.rows);
    EXPECT_EQ(rows[0], "  Letters");
    EXPECT_EQ(view.rows[0].spans[0].bold, 1);
    EXPECT_EQ(rows[2], "No letters yet.");
    // The rule is 62 line characters after two spaces. It is built by appending strings because
    // the character takes several bytes in UTF-8 and does not fit the fill constructor of
    // std::string.
    std::string rule = "  ";
    for (int i = 0; i < 62; ++i) rule += "\u2500";
    EXPECT_EQ(rows.back(), rule);
    EXPECT_EQ(rows[3], "");

    // The first section has the menu's own name, so its heading is left out and the entries follow
    // the title directly. The next heading shows that upper case turns ß into SS. Moving on to an
    // entry with no section gives a blank row and no heading.
    Menu grouped = menu_of("Settings", 0);
    grouped.entries = {entry("Theme", "", "settings"), entry("Size", "", "settings"),
                       entry("Straße", "", "straße"), entry("Keep", "", "")};
    grouped.selected = 1;
    const auto shown = texts(menu_view(app, grouped, 20).rows);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.begin() + 9),
              (std::vector<std::string>{"  Theme", "\u25B8 Size", "", "  STRASSE", "  Straße", "",
                                        "  Keep"}));
}

TEST_F(Menus, LongListScrollsAroundTheChosenRow) {
    App app = make();
    Menu menu = menu_of("Styles", 30, 20);
    menu.entries[20].help = "One line of help.";
    const View view = menu_view(app, menu, 20);
    const auto rows = texts(view.rows);
    ASSERT_EQ(rows.size(), 20u);
    // Rows 2 to 16 hold the entries 6 to 20, so the chosen one is the last in sight. Cutting the
    // text at "Row" skips the mark or indent in front. The 9 still below are 30 - 21.
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(trim_white_space(rows[2 + i]).substr(trim_white_space(rows[2 + i]).find("Row")),
                  fmt::format("Row {}", 6 + i));
    EXPECT_EQ(rows[16], "\u25B8 Row 20");
    EXPECT_EQ(rows[17], "  ↓ 9 more");
    EXPECT_EQ(rows[19], "  One line of help.");

    // Separator rows go before the list scrolls: 10 sections of 2 fit once the blanks go.
    Menu sections = menu_of("Styles", 20, 0);
    for (std::size_t i = 0; i < 20; ++i)
        sections.entries[i].section = fmt::format("Group{}", i / 2);
    const auto few = texts(menu_view(app, sections, 34).rows);
    // Ten headings and twenty entries make 30 rows, which is rows 2 to 31. Nine blanks between the
    // sections would make 39 and force scrolling, so they go first.
    EXPECT_EQ(std::count(few.begin() + 2, few.begin() + 32, ""), 0);
    EXPECT_EQ(few[2], "  GROUP0");
    EXPECT_EQ(few[31], "  Row 19");
    EXPECT_EQ(few[32], "");
}

TEST_F(Menus, HelpLinesAndHints) {
    App app = make();
    Menu menu = menu_of("Styles", 2, 0);
    menu.entries[0].help = "a\n\nb";
    // Help stands at the bottom of the screen, and an empty line inside it is kept as a row. Hence
    // the last three rows, not two.
    auto rows = texts(menu_view(app, menu, 14).rows);
    EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
              (std::vector<std::string>{"  a", "", "  b"}));

    // The 71 characters do not fit one row, so the text breaks at its space. Both parts must still
    // end on the last row, 13 of a screen of 14.
    menu.entries[0].help = std::string(40, 'x') + " " + std::string(30, 'y');
    rows = texts(menu_view(app, menu, 14).rows);
    EXPECT_EQ(rows[12], "  " + std::string(40, 'x'));
    EXPECT_EQ(rows[13], "  " + std::string(30, 'y'));

    const std::string pasted =
        "  Paste that instead (↑ ↓, then ↵)  \u00B7  Keep the one pasted (Esc)";
    const std::string notes =
        "  Choose (↑ ↓)  \u00B7  Open (↵ or →)  \u00B7  Fold up (←)  \u00B7  Back (Esc)";
    EXPECT_EQ(texts(menu_view(app, menu_of("Release notes", 3), 14).rows).back(), notes);
    EXPECT_NE(texts(menu_view(app, menu_of("Styles", 3), 14).rows).back(), notes);
    // Set after the other checks, because from here on the paste hint takes the place of the usual
    // one. It does so for "Release notes" as well, which has a hint of its own.
    app.just_pasted = PasteRecord{};
    for (const char* title : {"Release notes", "Styles", "Menu"})
        EXPECT_EQ(texts(menu_view(app, menu_of(title, 3), 14).rows).back(), pasted) << title;
}

TEST_F(Menus, EveryHeightGivesThatManyRows) {
    App app = make();
    Menu menu = menu_of("Styles", 30, 17);
    menu.entries[17].help = "Help.\nMore help.";
    menu.entries[3].detail = "A detail";
    menu.entries[12].section = "Group";
    // Small heights leave no room for the title, list, help and hint together, and large ones
    // leave rows over, so both cutting and filling up are covered. The help of two lines, the
    // detail and the section each add rows to the count.
    for (std::size_t h = 1; h <= 40; ++h) {
        EXPECT_EQ(menu_view(app, menu, h).rows.size(), h) << h;
        EXPECT_EQ(menu_view(app, menu_of("Empty", 0), h).rows.size(), h) << h;
    }
}

TEST_F(Menus, StatusTexts) {
    App app = make();
    App home = App::home();
    const Menu main = menu_of("Menu", 3);
    {
        DesktopMode desktop(true);
        EXPECT_EQ(status_text(home, main), "Menu");
        EXPECT_EQ(status_text(app, main),
                  "Menu  \u00B7  Put away (Esc)  \u00B7  Shortcuts (Ctrl+H)");
    }
    {
        DesktopMode terminal(false);
        EXPECT_EQ(status_text(app, main),
                  "Menu  \u00B7  Put away (Esc)  \u00B7  Shortcuts (Ctrl+?)");
    }
    EXPECT_EQ(status_text(app, menu_of("Settings", 2)), "Settings  \u00B7  Back (Esc)");
    // A message in app.status takes the place of the title and its hint, here seen through
    // menu_view and not through status_text alone.
    app.status = "Saved.";
    EXPECT_EQ(menu_view(app, menu_of("Settings", 2), 10).status_text, "Saved.");

    const std::string credit = status_right(menu_of("Settings", 1));
    EXPECT_GE(char_count(credit), 40u);
    EXPECT_LE(char_count(credit), 50u);
    EXPECT_EQ(status_right(menu_of("Styles", 1)), "");
    const std::string_view stamp = BUILD_STAMP;
    ASSERT_TRUE(stamp.starts_with("Quenwick "));
    // With no running version known, the text is the build stamp up to its first dot. Were there
    // no dot, find would give npos and substr the whole stamp.
    if (!running_version()) {
        EXPECT_EQ(status_right(main), stamp.substr(0, stamp.find(" \u00B7 ")));
    }
    // Comes last because it changes the version for the whole process, and the check above needs
    // it unset.
    set_process_version("7.8.9");
    EXPECT_EQ(status_right(main), "Quenwick 7.8.9");
}

TEST(WrapDotList, PacksParts) {
    struct Case {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    };
    // "one · two" has exactly 9 characters and still fits a width of 9. A part longer than the
    // width is cut into pieces, and its rest can share a line with the next part: "ij · k" fits in
    // 8 but not in 4. Empty text gives no lines, not one empty line.
    const std::vector<Case> cases = {
        {"one · two · three", 34, {"one · two · three"}},
        {"one · two · three", 9, {"one · two", "three"}},
        {"abcdefghij · k", 8, {"abcdefgh", "ij · k"}},
        {"abcdefghij · k", 4, {"abcd", "efgh", "ij", "k"}},
        {"", 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_dot_list(c.text, c.width), c.lines) << c.text;
    // The two parts have 15 and 19 characters and the dot between them takes 3, so joined they
    // need 37, one more than 36. Parts that share a line are joined by a dot with single spaces.
    EXPECT_EQ(wrap_hint("Rename (Ctrl+R)  \u00B7  Throw away (Delete)", 36),
              (std::vector<std::string>{"Rename (Ctrl+R)", "Throw away (Delete)"}));
    EXPECT_EQ(wrap_hint("Open (↵)  \u00B7  Back (Esc)", 36),
              (std::vector<std::string>{"Open (↵) · Back (Esc)"}));
    // A dot with single spaces does not divide a hint. It is wrapped like a word and so may begin
    // a line.
    EXPECT_EQ(wrap_hint("a b · c", 3), (std::vector<std::string>{"a b", "· c"}));
}

TEST_F(Menus, ColumnRows) {
    App app = make();
    Menu main = menu_of("Menu", 0);
    main.entries = {entry("Text size:  \u2039 24 \u203A"), entry("Export \u203A", "Ctrl+E"),
                    entry("Styles \u203A \u203A"), entry("Lock", "Ctrl+L")};
    main.entries[3].disabled = true;
    const auto column = pieces_list_view(app, main, 30, std::nullopt);
    // One blank row in place of a title, the four entries and two rows at the foot.
    ASSERT_EQ(column.size(), 1u + 4 + 2);
    EXPECT_EQ(column[0], ViewLine::of("", RowKind::Block));
    // Pads by characters, not bytes. The text must not be longer than the width, or the unsigned
    // subtraction wraps round.
    const auto pad = [](std::string left, std::size_t to) {
        return left + std::string(to - char_count(left), ' ');
    };
    EXPECT_EQ(column[1].text(), "\u25B8 " + pad("Text size", 30) + " \u2039 24 \u203A");
    EXPECT_EQ(column[1].spans[0].bold, 1);
    // The column drops one › from the end of a label: "Export ›" shows just its keys, while
    // "Styles › ›" keeps one on the right. The label's width gives way to the right text, so both
    // rows come to 39: 2 + 30 + 1 + 6 and 2 + 35 + 1 + 1.
    EXPECT_EQ(column[2].text(), "  " + pad("Export", 30) + " Ctrl+E");
    EXPECT_EQ(column[3].text(), "  " + pad("Styles", 35) + " \u203A");
    EXPECT_EQ(column[4].kind, RowKind::Quiet);
    EXPECT_EQ(column[4].spans[0].bold, 0);
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(char_count(column[i].text()), 39u) << i;

    // A titled column cuts nothing at ":" and wraps a long label inside its 36 cells.
    Menu styles = menu_of("Styles", 0);
    styles.entries = {entry("Chapter: a heading that runs on and on past the column", "Ctrl+1")};
    const auto wrapped = pieces_list_view(app, styles, 30, std::string_view("Styles"));
    EXPECT_EQ(wrapped[0].text(), "  STYLES");
    // The first line holds 28 of the 30 characters beside "Ctrl+1"; the next word, "on", would
    // make 31. The keys stay on the first row, and the second row is bold too, since it belongs to
    // the same chosen entry.
    EXPECT_EQ(wrapped[1].text(), "\u25B8 " + pad("Chapter: a heading that runs", 30) + " Ctrl+1");
    EXPECT_EQ(wrapped[2].text(), "  on and on past the column");
    EXPECT_EQ(wrapped[2].spans[0].bold, 1);

    // A right text of the whole width leaves the label a cell.
    Menu wide = menu_of("Wide", 0);
    wide.entries = {entry("Label", std::string(40, 'k'))};
    EXPECT_FALSE(pieces_list_view(app, wide, 30, std::string_view("Wide")).empty());
}

TEST_F(Menus, ColumnSectionHeadings) {
    App app = make();
    Menu list = menu_of("Your writing", 0);
    list.entries = {entry("One", "", "Your writing"), entry("Two", "", "Deleted"),
                    entry("Three", "", "Your writing")};
    const auto rows = texts(pieces_list_view(app, list, 40, std::string_view("Your writing")));
    // The column's title serves as the heading of the first section, so that is not repeated. When
    // the same section comes back after another, its heading is shown. rows[1], rows[4] and
    // rows[7] are compared with themselves, which leaves the padding of the entries out of this
    // check.
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 9),
              (std::vector<std::string>{"  YOUR WRITING", rows[1], "", "  DELETED", rows[4], "",
                                        "  YOUR WRITING", rows[7], ""}));
    EXPECT_TRUE(rows[1].starts_with("\u25B8 One"));
}

TEST_F(Menus, ColumnHeightsAndFitting) {
    App app = make();
    // A titled column of height 6 over 30 entries, nothing chosen: the title, four entry rows
    // (the last "↓ more") and the footer's blank row.
    const auto small =
        texts(pieces_list_view(app, menu_of("Styles", 30, 99), 6, std::string_view("Styles")));
    EXPECT_EQ(small,
              (std::vector<std::string>{"  STYLES", small[1], small[2], small[3], "  ↓ more", ""}));
    EXPECT_TRUE(small[1].starts_with("  Row 0"));

    Menu menu = menu_of("Menu", 30, 20);
    menu.entries[20].help = std::string(30, 'a') + " " + std::string(30, 'b') + " " +
                            std::string(30, 'c') + " " + std::string(30, 'd');
    // Makes sure that the help needs four lines, as two words of 30 do not fit in 36. The row
    // numbers below rest on that: 20 less 4 of help and a blank leaves 15 for the top row, the two
    // "more" rows and 12 entries.
    ASSERT_EQ(wrap_hint(menu.entries[20].help, 36).size(), 4u);
    const auto column = pieces_list_view(app, menu, 20, std::nullopt);
    ASSERT_EQ(column.size(), 20u);
    EXPECT_EQ(column[1].text(), "  ↑ more");
    EXPECT_EQ(column[1].kind, RowKind::Quiet);
    // Row 2 shows entry 9 and row 13 shows entry 20, the chosen one. Either prefix is accepted, so
    // this checks the order and not the mark.
    for (std::size_t i = 2; i < 14; ++i)
        EXPECT_TRUE(column[i].text().starts_with(fmt::format("  Row {}", 7 + i)) ||
                    column[i].text().starts_with(fmt::format("\u25B8 Row {}", 7 + i)))
            << column[i].text();
    EXPECT_EQ(column[14].text(), "  ↓ more");
    EXPECT_EQ(column[15].text(), "");
    EXPECT_EQ(char_count(column[16].text()), 38u);

    const auto short_list = pieces_list_view(app, menu_of("Menu", 3, 0), 30, std::nullopt);
    EXPECT_EQ(short_list.size(), 1u + 3 + 2);

    Menu a = menu_of("A", 10), b = menu_of("B", 10), c = menu_of("C", 10);
    const std::vector<const Menu*> further = {&a, &b, &c};
    // Each further column is one row shorter than the one before: 8 - 3, 8 - 4 and 8 - 5. At
    // height 4 the second has 0 rows left, and at height 2 the first is already below that and
    // must come out empty instead of wrapping round. The pointers need a, b and c to live through
    // the calls.
    const auto columns = submenu_columns(app, further, 8);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].size(), 5u);
    EXPECT_EQ(columns[1].size(), 4u);
    EXPECT_EQ(columns[2].size(), 3u);
    EXPECT_TRUE(submenu_columns(app, further, 4)[1].empty());
    EXPECT_TRUE(submenu_columns(app, further, 2)[0].empty());
}

TEST_F(Menus, YourWritingThrowAwayAndHint) {
    App app = make();
    app.list_paths = {(writing / "One.qw").string(), (writing / "Two.qw").string()};
    Menu list = menu_of("Your writing", 0);
    for (std::size_t i = 0; i < 2; ++i) {
        MenuEntry e(i == 0 ? "One" : "Two", "", Command::with_index(Tag::OpenFile, i));
        e.detail = "12 words \u00B7 today";
        e.help = "Open it.";
        list.entries.push_back(std::move(e));
    }
    MenuEntry posted("A letter", "", Command::with_index(Tag::ReadPosted, 0));
    posted.section = "Posted letters";
    posted.help = "Read it again.";
    list.entries.push_back(std::move(posted));
    list.selected = 0;
    // The path has an extra "." in it while the list holds the plain form, so the two match only
    // if paths are compared in a normal form and not as strings.
    app.pending_throw = PendingThrow{writing / "." / "Two.qw", now()};

    // Returns the row under "Two", whether or not that row carries the mark. If it is not found,
    // an empty line comes back and the checks on it fail.
    const auto question_under_two = [&] {
        const auto rows = pieces_list_view(app, list, 40, std::string_view("Your writing"));
        for (std::size_t i = 0; i + 1 < rows.size(); ++i)
            if (rows[i].text().starts_with("  Two") || rows[i].text().starts_with("\u25B8 Two"))
                return rows[i + 1];
        return ViewLine();
    };
    // The question stands for less than five seconds. At 4.9 s it is still shown, under the file
    // it asks about even when the other row is chosen; 100 ms later the detail is back in its
    // place.
    advance(4900ms);
    for (std::size_t chosen : {0u, 1u}) {
        list.selected = chosen;
        const ViewLine q = question_under_two();
        ASSERT_EQ(q.spans.size(), 3u);
        EXPECT_EQ(q.spans[0], ViewSpan("    "));
        EXPECT_EQ(q.spans[1], ViewSpan("Throw away?", SpanStyle::bolded(), 1));
        EXPECT_EQ(q.spans[2], ViewSpan(" Yes (Delete) \u00B7 No (Esc)", SpanStyle::bolded()));
    }
    advance(100ms);
    EXPECT_EQ(question_under_two().text(), "    12 words \u00B7 today");

    list.selected = 0;
    auto rows = texts(pieces_list_view(app, list, 40, std::string_view("Your writing")));
    EXPECT_EQ(
        std::vector<std::string>(rows.end() - 4, rows.end()),
        (std::vector<std::string>{"  Open it.", "", "  Rename (Ctrl+R)", "  Throw away (Delete)"}));
    // This help already names both commands, so they must not be added a second time. "Open it."
    // and the rename hint share a row here, so a row with the rename hint alone would mean that it
    // had been.
    list.entries[0].help = "Open it.  \u00B7  Rename (Ctrl+R)  \u00B7  Throw away (Delete)";
    rows = texts(pieces_list_view(app, list, 40, std::string_view("Your writing")));
    EXPECT_EQ(rows.back(), "  Throw away (Delete)");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "  Rename (Ctrl+R)"), 0);
    // The third entry reads a posted letter and does not open a file, so its help ends the column
    // with no rename or throw away hint.
    list.selected = 2;
    rows = texts(pieces_list_view(app, list, 40, std::string_view("Your writing")));
    EXPECT_EQ(rows.back(), "  Read it again.");
}

TEST_F(Menus, CascadeOverTheScreenBehind) {
    const std::filesystem::path piece = writing / "Open.qw";
    test::write_file(piece, "The open piece.\n");
    App app = open(piece);
    app.menu_stack = {app.menu_entries()};
    app.menu_stack[0].title = "Menu";
    app.list_paths = {piece.string()};
    Menu list = menu_of("Your writing", 0);
    list.entries.push_back(MenuEntry("Open", "", Command::with_index(Tag::OpenFile, 0)));
    app.menu = list;
    app.screen = Screen::Menu{};
    // Gives the hint a time to appear, so the check that the view has none tests something: an
    // open menu holds it back.
    app.snippets_hint_at = monotonic_now();

    const std::size_t h = 30;
    const View view = app.view(h);
    EXPECT_EQ(view.menu_column, pieces_list_view(app, app.menu_stack[0], h, std::nullopt));
    ASSERT_EQ(view.menu_trail.size(), 1u);
    // The first further column gets three rows less than the screen, the same rule as in
    // submenu_columns.
    EXPECT_EQ(view.menu_trail[0],
              pieces_list_view(app, list, h - 3, std::string_view("Your writing")));
    EXPECT_EQ(view.status_text, "Your writing  \u00B7  Back (Esc)");
    EXPECT_EQ(app.screen, Screen(Screen::Menu{}));
    // The open piece is chosen: its own writing view stands behind.
    app.screen = Screen::Writing{};
    View writing = app.view(h);
    app.screen = Screen::Menu{};
    EXPECT_EQ(view.rows, writing.rows);
    EXPECT_FALSE(view.cursor);
    EXPECT_TRUE(view.snippets.empty());
    EXPECT_FALSE(view.snippets_hint);
    EXPECT_FALSE(app.preview);

    // The main menu open alone: no trail, the main menu's texts.
    app.menu = app.menu_stack[0];
    app.menu_stack.clear();
    const View alone = app.view(h);
    EXPECT_TRUE(alone.menu_trail.empty());
    EXPECT_FALSE(alone.menu_column.empty());
    EXPECT_TRUE(alone.status_text.starts_with("Menu  \u00B7  Put away (Esc)"));

    // A menu outside the cascade fills the screen.
    app.menu = menu_of("Release notes", 3);
    const View full = app.view(h);
    EXPECT_TRUE(full.menu_column.empty());
    EXPECT_EQ(full.rows[0].text(), "  Release notes");
}

TEST_F(Menus, HomeCascadeStandsOverABlankScreen) {
    App home = App::home();
    home.menu = menu_of("Menu", 4);
    home.menu_stack.clear();
    home.screen = Screen::Menu{};
    const View view = home.view(24);
    EXPECT_EQ(view.rows, blank_view(home, 24).rows);
    EXPECT_EQ(view.status_text, "Menu");

    // Under a menu stacked before the main menu, that menu stands behind.
    home.menu_stack = {menu_of("Settings", 2), menu_of("Menu", 4)};
    home.menu = menu_of("Styles", 2);
    const View deeper = home.view(24);
    EXPECT_EQ(deeper.rows, menu_view(home, home.menu_stack[0], 24).rows);
    EXPECT_EQ(deeper.menu_trail.size(), 1u);
}

class Preview : public Menus {
  protected:
    // Your writing over the main menu, its one row naming `piece`.
    App listing(const std::filesystem::path& piece) {
        App app = make();
        app.path = writing / "Mine.qw";
        app.list_paths = {piece.string()};
        app.menu_stack = {menu_of("Menu", 3)};
        Menu list = menu_of("Your writing", 0);
        list.entries.push_back(MenuEntry("It", "", Command::with_index(Tag::OpenFile, 0)));
        app.menu = list;
        app.screen = Screen::Menu{};
        return app;
    }
    static std::string words(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "word" : " word";
        return out;
    }
};

TEST_F(Preview, CutsTheDocument) {
    const std::filesystem::path long_paras = writing / "Long.qw";
    std::string text;
    for (int i = 0; i < 10; ++i) text += words(300) + "\n";
    test::write_file(long_paras, text);
    App app = listing(long_paras);
    ASSERT_TRUE(piece_preview_view(app, 20));
    ASSERT_TRUE(app.preview);
    // Ten paragraphs of 300 words are cut to nine, far below the 400 reached in the next case, so
    // the amount of text also sets a limit and not just the number of paragraphs.
    EXPECT_EQ(app.preview->app.doc.paragraphs.size(), 9u);

    const std::filesystem::path many = writing / "Many.qw";
    text.clear();
    for (int i = 0; i < 500; ++i) text += "word\n";
    test::write_file(many, text);
    app.list_paths = {many.string()};
    ASSERT_TRUE(piece_preview_view(app, 20));
    // Here 500 paragraphs of one word each are cut at 400. The path check below shows that the new
    // piece has replaced the earlier one in app.preview.
    EXPECT_EQ(app.preview->app.doc.paragraphs.size(), 400u);
    EXPECT_EQ(app.preview->path, many);
}

TEST_F(Preview, ReadOnceAndLeftAlone) {
    const std::filesystem::path piece = writing / "Other.qw";
    test::write_file(piece, "First words of the other piece.\n");
    App app = listing(piece);
    app.settings.author = "Someone Else";
    const auto settings_file = settings_path();
    ASSERT_TRUE(settings_file);
    test::write_file(*settings_file, "updates = off\n");
    const std::string settings_before = slurp(*settings_file);

    const View first = app.view(20);
    const auto shown = [](const View& v) {
        std::string all;
        for (const ViewLine& row : v.rows) all += row.text() + "\n";
        return all;
    };
    EXPECT_NE(shown(first).find("First words"), std::string::npos);
    // The App inside the preview takes its author from the outer one, and saves_settings is off so
    // that it does not write the settings file. The bytes saved above are compared at the end.
    EXPECT_EQ(app.preview->app.settings.author, "Someone Else");
    EXPECT_FALSE(app.preview->app.saves_settings);
    EXPECT_FALSE(first.menu_trail.empty());

    // The file changes on disk, but the same choice keeps showing the first text, so the second
    // view comes from the stored preview and not from a new read.
    test::write_file(piece, "Changed meanwhile.\n");
    EXPECT_EQ(shown(app.view(20)), shown(first));

    // Gone: the ordinary screen behind, the earlier preview kept.
    std::filesystem::path other = writing / "Gone.qw";
    // This file was not created, so it cannot be read. The view must still come out, and
    // app.preview keeps the last piece that could be read.
    app.list_paths = {other.string()};
    const View gone = app.view(20);
    EXPECT_EQ(shown(gone).find("First words"), std::string::npos);
    ASSERT_TRUE(app.preview);
    EXPECT_EQ(app.preview->path, piece);

    // Moving on leaves the piece, the locks and the settings as they were.
    app.menu = menu_of("Menu", 3);
    app.menu_stack.clear();
    (void)app.view(20);
    app.preview.reset();
    // The text is the one this test wrote itself after the first view, so neither showing nor
    // dropping the preview has written the piece back.
    EXPECT_EQ(slurp(piece), "Changed meanwhile.\n");
    EXPECT_EQ(slurp(*settings_file), settings_before);
    std::size_t locks = 0;
    // The check comes first because the iterator throws on a directory that does not exist. With
    // no such directory there are no lock files and the count stays 0.
    if (std::filesystem::exists(data))
        for (const auto& f : std::filesystem::recursive_directory_iterator(data))
            if (f.path().string().find("open") != std::string::npos && f.is_regular_file()) ++locks;
    EXPECT_EQ(locks, 0u);
}

}  // namespace
}  // namespace qw
