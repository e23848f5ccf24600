// The keys help page, the guide, the Shortcuts panel and the panel's paging.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/unicode.hpp"
#include "qw/view/help.hpp"
#include "qw/view/screens.hpp"

namespace qw {
namespace {

// Builds an App from a named preset, changes its fields, the desktop mode or the QW_FLAGS
// variable, and compares the help rows it then gives. Two guard types undo the global changes when
// their scope ends. The fixture turns rows into plain strings and searches them. The panel tests
// work through app.panel_top and app.panel_rows, which fill_side_panel sets and
// handle_help_page_key then pages by. In the lists, an empty key with text marks a heading or a
// plain line and a key of one space marks a description line. Rows and entries also carry a
// HelpPlace, by which a spot on the page is found again in the guide.
struct DesktopMode {
    explicit DesktopMode(bool on) : was(desktop_mode()) { set_desktop_mode(on); }
    ~DesktopMode() { set_desktop_mode(was); }
    bool was;
};

// Sets QW_FLAGS for the life of the object. The destructor removes the variable and does not put
// an earlier value back, so two of these must not overlap: the end of the inner one would leave
// the outer without its flags.
struct Flags {
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

class Help : public test::TestHome {
  protected:
    static App make(std::string_view preset) { return App(test::doc_of(preset), std::nullopt); }

    // Builds the page anew at each call, so a field, flag or mode changed between two calls shows
    // in the next result.
    static std::vector<std::string> row_texts(const App& app) {
        std::vector<std::string> out;
        for (const HelpRow& row : keys_help_entries(app)) out.push_back(row.line.text());
        return out;
    }
    static bool has_row_starting(const App& app, std::string_view start) {
        const auto rows = row_texts(app);
        return std::any_of(rows.begin(), rows.end(),
                           [&](const std::string& r) { return r.starts_with(start); });
    }
    // Key and label must both be equal, so a command whose key differs between the desktop and the
    // terminal counts as a different entry. An empty key looks for a heading.
    static bool has_shortcut(const App& app, std::string_view key, std::string_view label) {
        const auto list = shortcuts_entries(app);
        return std::find(list.begin(), list.end(),
                         ShortcutEntry{std::string(key), std::string(label)}) != list.end();
    }
    // The start of a key row: two spaces and the key padded to 20 characters, 22 in all. "Ctrl+R"
    // has 6 characters and gets 14 spaces. Characters are counted, not bytes, because of the
    // arrows. A key longer than 20 must not come here, since the unsigned subtraction would wrap
    // round.
    static std::string keyed(std::string_view key) {
        std::string out = "  " + std::string(key);
        out.append(20 - char_count(key), ' ');
        return out;
    }
};

TEST_F(Help, TablesHoldEveryGroup) {
    struct Kind {
        const char* preset;
        const char* title;
        std::vector<std::pair<const char*, std::size_t>> groups;
    };
    // The order of the groups matters as well as their sizes, since they are compared by index. An
    // item added to or taken from a help table needs its count changed here.
    const std::vector<Kind> kinds = {
        {"demy", "Writing a novel",
         {{"The parts of a book", 8}, {"As you type", 18}, {"Left out on purpose", 3}}},
        {"bbc-screenplay", "Writing a script",
         {{"The elements", 7}, {"Done for you", 25}, {"Left out on purpose", 3}}},
        {"article", "Writing an article",
         {{"The parts of an article", 8}, {"Done for you", 19}, {"Left out on purpose", 3}}},
        {"poetry", "Poetry", {{"The parts of a book of poems", 9}, {"Left out on purpose", 3}}},
        {"journal", "Keeping a journal",
         {{"The parts of a journal", 5}, {"Done for you", 19}, {"Left out on purpose", 3}}},
        {"letter", "Writing a letter",
         {{"The parts of a letter", 8},
          {"Their letters", 1},
          {"Writing back", 1},
          {"As you type", 7},
          {"Left out on purpose", 3}}},
    };
    for (const Kind& k : kinds) {
        const KindHelp& help = piece_kind_help(*Preset::by_name(k.preset));
        EXPECT_EQ(help.title, k.title);
        // ASSERT stops the test on a wrong count, so the loop below cannot index past the end of
        // help.groups. k.preset is printed to tell which kind failed.
        ASSERT_EQ(help.groups.size(), k.groups.size()) << k.preset;
        for (std::size_t g = 0; g < k.groups.size(); ++g) {
            EXPECT_EQ(help.groups[g].name, k.groups[g].first);
            ASSERT_EQ(help.groups[g].items.size(), k.groups[g].second) << help.groups[g].name;
            for (const HelpItem& item : help.groups[g].items) {
                EXPECT_FALSE(item.label.empty()) << help.groups[g].name;
                EXPECT_FALSE(item.description.empty()) << item.label;
            }
        }
    }
    EXPECT_EQ(writing_keys().size(), 10u);
    EXPECT_EQ(script_keys().size(), 10u);
    EXPECT_EQ(general_keys().size(), 48u);
}

TEST_F(Help, PageWidthAndKeyRows) {
    App app = make("demy");
    struct Width {
        std::size_t columns, w, beside;
    };
    // On the start screen the page has the whole window; beside the writing, the panel's lines.
    // A window narrower than the least page gives the page its own width, so nothing is cut.
    for (const Width& c : {Width{70, 60, 40}, {150, 96, 40}, {30, 30, 28}, {0, 50, 50}}) {
        // A width of 0 gives 50 in both layouts, while a real width of 30 gives 30 on the start
        // screen and 28 beside the writing. So 0 is not handled as a very narrow window.
        app.window_columns = c.columns;
        app.is_home = true;
        EXPECT_EQ(help_page_width(app), c.w) << c.columns;
        app.is_home = false;
        EXPECT_EQ(help_page_width(app), c.beside) << c.columns;
    }
    app.is_home = true;
    app.window_columns = 70;
    const auto rows = keys_help_entries(app);
    EXPECT_EQ(rows.front().line.text(), "Writing a novel");
    EXPECT_EQ(rows.front().line.spans[0].bold, 1);
    EXPECT_EQ(rows.front().line.kind, RowKind::Block);
    for (const HelpRow& row : rows) {
        EXPECT_LE(char_count(row.line.text()), 60u) << row.line.text();
        EXPECT_EQ(row.line.spans.size(), 1u);
    }
    // A description beside its key, wrapped at 38 columns after 22.
    const auto texts = row_texts(app);
    const auto at = std::find(texts.begin(), texts.end(), keyed("Ctrl+R") + "find and replace");
    EXPECT_NE(at, texts.end());
    const auto f11 = std::find_if(texts.begin(), texts.end(),
                                  [](const std::string& t) { return t.starts_with("  F11 "); });
    ASSERT_NE(f11, texts.end());
    // The wrapped text is exactly 38 characters, so it fills the page to its edge: 22 + 38 = 60.
    // One more character would have to go to the next row.
    EXPECT_EQ(*(f11 + 1), std::string(22, ' ') + "italics and the like start and stop in");
    // A key of 20 characters or more takes a row of its own.
    const auto own = std::find(texts.begin(), texts.end(), "  What kind of paragraph (⇥)");
    ASSERT_NE(own, texts.end());
    // This key has 26 characters and would run past column 22, where descriptions begin. The
    // description therefore starts on the row below, still indented by 22.
    EXPECT_TRUE((own + 1)->starts_with(std::string(22, ' ') + "⇥ and Shift+⇥"));
    EXPECT_TRUE(has_row_starting(app, keyed("Ctrl+Shift+← / →") + "select a letter"));
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // last row is indented.
    EXPECT_EQ(texts.back().rfind("  ", 0), 0u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "About Quenwick"), texts.end());

    // Beside the writing the page has the panel's 40 columns: each key on a row of its own, its
    // description under it.
    app.is_home = false;
    const auto beside = row_texts(app);
    const auto key = std::find(beside.begin(), beside.end(), "  F11");
    ASSERT_NE(key, beside.end());
    // The fifth character must not be a space, so the indent is exactly four here, not the 22 of
    // the wide page.
    EXPECT_TRUE((key + 1)->starts_with("    ") && (key + 1)->at(4) != ' ') << *(key + 1);
    for (const std::string& t : beside) EXPECT_LE(char_count(t), 40u) << t;
}

TEST_F(Help, RowsThatDependOnTheCopy) {
    App app = make("demy");
    {
        DesktopMode desktop(true);
        EXPECT_TRUE(has_row_starting(app, keyed("Ctrl+H")));
        EXPECT_TRUE(has_shortcut(app, "Ctrl+Enter", "New chapter"));
    }
    // Lives to the end of the test, so the checks below, those of the script and the poetry piece
    // too, see the terminal's keys.
    DesktopMode terminal(false);
    EXPECT_TRUE(has_row_starting(app, keyed("Ctrl+?")));
    EXPECT_FALSE(has_row_starting(app, keyed("Ctrl+H")));
    EXPECT_TRUE(has_shortcut(app, "Alt+N", "New chapter"));
    EXPECT_TRUE(has_row_starting(app, keyed("Esc") + "menu of everything"));

    // Checks that these rows are absent before the flags and fields that bring them are set.
    // Without this, the positive checks below would also pass for rows that are shown regardless.
    EXPECT_FALSE(has_row_starting(app, keyed("Ctrl+K")));
    EXPECT_FALSE(has_row_starting(app, keyed("Ctrl+F10 / Alt+F10")));
    EXPECT_FALSE(has_row_starting(app, keyed("Ctrl+Shift+R")));
    EXPECT_FALSE(has_row_starting(app, keyed("Ctrl+Shift+L")));
    {
        Flags macros("macros");
        EXPECT_TRUE(has_row_starting(app, keyed("Ctrl+K")));
        EXPECT_TRUE(has_row_starting(app, keyed("Ctrl+F10 / Alt+F10")));
    }
    app.updates_available = true;
    EXPECT_TRUE(has_row_starting(app, keyed("Ctrl+Shift+R")));

    EXPECT_FALSE(has_shortcut(app, "Ctrl+Shift+L", "Lock"));
    {
        Flags lock("lock");
        // The flag alone is not enough: lock_available must be true as well. After the block the
        // flag is gone while lock_available stays true, and the entry is absent again, so both
        // conditions are needed.
        EXPECT_FALSE(has_row_starting(app, keyed("Ctrl+Shift+L")));
        app.lock_available = true;
        EXPECT_TRUE(has_row_starting(app, keyed("Ctrl+Shift+L")));
        EXPECT_TRUE(has_shortcut(app, "", "Away"));
        EXPECT_TRUE(has_shortcut(app, "Ctrl+Shift+L", "Lock"));
    }
    EXPECT_FALSE(has_shortcut(app, "Ctrl+Shift+L", "Lock"));

    App script = make("bbc-screenplay");
    EXPECT_EQ(row_texts(script).front(), "Writing a script");
    EXPECT_TRUE(has_row_starting(script, "Keys for a script"));
    EXPECT_TRUE(has_shortcut(script, "Shift+↑ ↓", "Select by speech"));
    EXPECT_TRUE(has_shortcut(script, "Alt+↑ ↓", "Move speech"));
    EXPECT_TRUE(has_shortcut(make("poetry"), "Alt+↑ ↓", "Move line, stanza"));
}

TEST_F(Help, WritingBackOnlyForALetterBeingAnswered) {
    App letter = make("letter");
    // Looks for the group in the guide and on the keys page, expects both to agree, and returns
    // the answer. In the guide the key must be empty, as it is for a heading.
    const auto shows = [](const App& app) {
        const auto guide = kind_help_entries(app);
        const bool group = std::any_of(guide.begin(), guide.end(), [](const HelpEntry& e) {
            return e.key.empty() && e.text == "Writing back";
        });
        const auto rows = keys_help_entries(app);
        const bool row = std::any_of(rows.begin(), rows.end(), [](const HelpRow& r) {
            return r.line.text() == "Writing back";
        });
        EXPECT_EQ(group, row);
        return group;
    };
    const auto their_letter = [&](const App& app) {
        return has_shortcut(app, "Ctrl+Shift+A", "Their letter");
    };
    EXPECT_FALSE(shows(letter));
    EXPECT_FALSE(their_letter(letter));
    {
        Flags corran("letters:corran,writing-back");
        EXPECT_TRUE(shows(letter));
        EXPECT_TRUE(their_letter(letter));
        letter.is_home = true;
        EXPECT_FALSE(shows(letter));
        EXPECT_FALSE(their_letter(letter));
        letter.is_home = false;
    }
    {
        Flags letters_only("letters:corran");
        EXPECT_FALSE(shows(letter));
    }
    {
        // With the plain "letters" flag the answer follows settings.author: the same flags show
        // the group for one name and hide it for another. The earlier block needed no author set.
        Flags ilvane("letters,writing-back");
        letter.settings.author = "Ilvane Ross";
        EXPECT_TRUE(shows(letter));
        EXPECT_TRUE(their_letter(letter));
        letter.settings.author = "Someone Else";
        EXPECT_FALSE(shows(letter));
    }
    // No flag is set by now and the author is still the one refused above, so the answered letter
    // alone brings the group back. An empty Document is enough, since the optional then holds a
    // value.
    letter.answered_letter = Document{};
    EXPECT_TRUE(shows(letter));
    EXPECT_TRUE(their_letter(letter));

    // Group numbers count the hidden group too: "As you type" is group 3 either way.
    letter.answered_letter.reset();
    const auto guide = kind_help_entries(letter);
    const auto typing = std::find_if(guide.begin(), guide.end(), [](const HelpEntry& e) {
        return e.key.empty() && e.text == "As you type";
    });
    ASSERT_NE(typing, guide.end());
    // Groups count from 0: the parts, "Their letters", "Writing back", "As you type". Leaving the
    // hidden one out of the count would make this 2 and break the match with places on the keys
    // page.
    EXPECT_EQ(typing->place, HelpPlace::of_group(3));
}

TEST_F(Help, GuideEntries) {
    App app = make("demy");
    const auto guide = kind_help_entries(app);
    EXPECT_EQ(guide.front().text, "Writing a novel");
    EXPECT_EQ(guide.front().place, HelpPlace::opening());
    for (const HelpEntry& e : guide) {
        if (e.key == " ") {
            EXPECT_LE(display_width(e.text), 35u) << e.text;
        }
    }
    EXPECT_EQ(guide[guide.size() - 2].text, "");
    EXPECT_EQ(guide.back().text, "Put away (Esc)");
    EXPECT_EQ(guide.back().place, HelpPlace::closing());
    const auto label = std::find_if(guide.begin(), guide.end(),
                                    [](const HelpEntry& e) { return e.key == "Dashes"; });
    ASSERT_NE(label, guide.end());
    EXPECT_EQ(label->text, "");
    // The item comes first and the group second, so this is item 0 of group 1. The label and its
    // description line share one place, which lets either of them stand for the item.
    EXPECT_EQ(label->place, HelpPlace::of_key(0, 1));
    EXPECT_EQ((label + 1)->key, " ");
    EXPECT_EQ((label + 1)->place, HelpPlace::of_key(0, 1));
}

TEST_F(Help, PanelBesideTheWriting) {
    App app = make("demy");
    app.shortcuts_shown = true;
    ASSERT_EQ(shortcuts_entries(app).size(), 22u);
    View whole;
    fill_side_panel(app, whole, 26);
    EXPECT_EQ(whole.side_entries.size(), 22u);
    EXPECT_FALSE(whole.side_scroll);
    EXPECT_EQ(app.panel_top, 0u);
    EXPECT_EQ(app.panel_rows, 24u);

    View part;
    // One row less than above no longer holds the 22 entries, so the scroll line appears and takes
    // a row itself: panel_rows falls from 24 to 22, and 20 entries are shown.
    fill_side_panel(app, part, 25);
    EXPECT_EQ(part.side_entries.size(), 20u);
    EXPECT_EQ(part.side_scroll, "↓ more  \u00B7  Scroll (Alt+PgUp PgDn)");
    EXPECT_EQ(app.panel_rows, 22u);

    // Paging relies on the panel_rows left by the fill just before. The top moves to 2, not to 20,
    // because 22 entries less a full page of 20 leaves 2.
    handle_help_page_key(app, Key::plain(Key::Tag::PageDown));
    EXPECT_EQ(app.panel_top, 2u);
    View end;
    fill_side_panel(app, end, 25);
    EXPECT_EQ(end.side_scroll, "↑ more  \u00B7  Scroll (Alt+PgUp PgDn)");
    EXPECT_EQ(end.side_entries.front().text, shortcuts_entries(app)[2].second);
    handle_help_page_key(app, Key::plain(Key::Tag::PageDown));
    EXPECT_EQ(app.panel_top, 2u);  // the last page stays full
    handle_help_page_key(app, Key::plain(Key::Tag::PageUp));
    EXPECT_EQ(app.panel_top, 0u);
    handle_help_page_key(app, Key::plain(Key::Tag::PageUp));
    EXPECT_EQ(app.panel_top, 0u);

    // A panel top past a shorter list comes back within it.
    app.panel_top = 500;
    View clamped;
    fill_side_panel(app, clamped, 25);
    EXPECT_EQ(app.panel_top, 2u);

    // With neither list shown there is no panel.
    app.shortcuts_shown = false;
    View none;
    fill_side_panel(app, none, 25);
    EXPECT_TRUE(none.side_entries.empty());
    EXPECT_EQ(app.panel_top, 0u);

    // Tiny heights never loop or underflow.
    app.shortcuts_shown = true;
    for (std::size_t h : {0u, 1u, 2u, 3u}) {
        View tiny;
        fill_side_panel(app, tiny, h);
        EXPECT_GE(tiny.side_entries.size(), 1u) << h;
    }
}

TEST_F(Help, PanelFitNeverEndsOnAHeading) {
    const std::vector<ShortcutEntry> list = {
        {"", "A"}, {"k", "x"}, {"k", "y"}, {"", "B"}, {"k", "z"}, {" ", "more"}, {"k", "w"}};
    struct Fit {
        std::size_t start, rows, fit;
    };
    // A heading below the first row costs two rows, a blank and itself. In 5 rows A, x and y take
    // 3 and B would end the panel, so the fit is 3; in 6 rows z follows B and the fit is 5.
    // Starting on B needs no blank, so 2 rows hold 2 entries. A lone heading in one row is kept,
    // and a start past the end gives 0.
    for (const Fit& c : {Fit{0, 1, 1}, {0, 3, 3}, {0, 5, 3}, {0, 6, 5}, {0, 9, 7}, {3, 2, 2},
                         {7, 5, 0}, {6, 5, 1}})
        EXPECT_EQ(help_panel_fit(list, c.start, c.rows), c.fit) << c.start << " in " << c.rows;
}

TEST_F(Help, PagingTheGuideAvoidsDescriptionLines) {
    App app = make("demy");
    app.help_beside = true;
    app.panel_rows = 6;
    const auto guide = kind_help_entries(app);
    // Paging down from past the end settles on the top of the last page. That value serves below
    // as the point where paging must stop moving.
    app.panel_top = guide.size();
    handle_help_page_key(app, Key::plain(Key::Tag::PageDown));
    const std::size_t last = app.panel_top;
    EXPECT_LT(last, guide.size());
    for (std::size_t start = 0; start + 1 < guide.size(); ++start) {
        app.panel_top = start;
        handle_help_page_key(app, Key::plain(Key::Tag::PageDown));
        const std::size_t top = app.panel_top;
        if (start < last) {
            EXPECT_GT(top, start);
        } else {
            EXPECT_EQ(top, last);
        }
        // Landing on a description line happens only when every candidate was one.
        if (guide[top].key == " " && top > start + 1) {
            bool all = true;
            for (std::size_t i = start + 1; i <= top; ++i) all = all && guide[i].key == " ";
            EXPECT_TRUE(all || top == start + 1) << start;
        }
    }
}

TEST_F(Help, SwitchFromTheHelpPage) {
    App app = make("demy");
    app.window_columns = 70;
    const auto rows = keys_help_entries(app);
    const auto guide = kind_help_entries(app);
    // The second row of item 3 of group 1: a description line.
    std::optional<std::size_t> description;
    // Two neighbouring rows with the same place belong to one item, so the later of them is past
    // its first row. Starting at 1 keeps i - 1 in range.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].place == HelpPlace::of_key(3, 1) && rows[i - 1].place == rows[i].place) {
            description = i;
            break;
        }
    ASSERT_TRUE(description);
    app.reader_top = *description;
    switch_help_page(app);
    ASSERT_LT(app.panel_top, guide.size());
    // Although the page stood on a description, the guide opens at the item's label, which has a
    // key and no text.
    EXPECT_EQ(guide[app.panel_top].key, "Cut, copy, paste");
    EXPECT_EQ(guide[app.panel_top].text, "");

    const auto general = std::find_if(rows.begin(), rows.end(), [](const HelpRow& r) {
        return r.line.text().starts_with("  Ctrl+F, Ctrl+G");
    });
    ASSERT_NE(general, rows.end());
    app.reader_top = static_cast<std::size_t>(general - rows.begin());
    switch_help_page(app);
    // The general keys have no place of their own in the guide, so the switch goes to the closing
    // part. The empty text shows that it lands on the blank row above "Put away (Esc)", the first
    // row with that place.
    EXPECT_EQ(guide[app.panel_top].place, HelpPlace::closing());
    EXPECT_EQ(guide[app.panel_top].text, "");

    app.reader_top = rows.size() + 10;
    switch_help_page(app);
    EXPECT_EQ(app.panel_top, 0u);
    app.reader_top = 2;  // a group title or the introduction
    switch_help_page(app);
    EXPECT_EQ(guide[app.panel_top].place, rows[2].place);
}

}  // namespace
}  // namespace qw
