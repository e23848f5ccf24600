// Journal dates: long dates, day numbers, reading entry headings back, and the journal's edits:
// Tab's date, a new entry at the end, and the tidy and today's entry at opening.
#include "qw/tools/journal.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "edit_fixture.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/storage/labels.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using test::at;
using test::body;
using test::make_app;
using test::para;
using test::Shape;
using test::shape;
using K = ParagraphKind;

// Seconds in a day; the tests write their moments as a day number times this, plus the time of
// day.
constexpr std::int64_t kDay = 86'400;
// Monday 10 March 2025, 10:00 UTC.
constexpr std::int64_t kMonday10March = 20'157 * kDay + 10 * 3600;
// The status expected when newer_format is set. It is compared whole, so a change of wording in
// the program must be made here too.
constexpr std::string_view kNewer =
    "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)";
// The status expected when the unreadable flag is set.
constexpr std::string_view kUnreadable =
    "Part of this file can't be read, so it's left as it is: Save a copy (Ctrl+Shift+S) to work "
    "on it";

// Second -1 must fall on day -1; division towards zero would put it on 1 January 1970. The offset
// is added before dividing: 84,600 is 23:30, and an hour more makes 88,200, which is past 86,400
// and so the next day.
TEST(JournalDates, DateHeadingCountsDaysByFloorDivisionWithTheOffset) {
    struct Case {
        std::int64_t seconds, offset;
        std::string_view heading;
    };
    for (const Case& c :
         {Case{0, 0, "Thursday, 1 January 1970"}, Case{-86'400, 0, "Wednesday, 31 December 1969"},
          Case{-1, 0, "Wednesday, 31 December 1969"},
          Case{951'782'400, 0, "Tuesday, 29 February 2000"},
          Case{84'600, 0, "Thursday, 1 January 1970"},
          Case{84'600, 3600, "Friday, 2 January 1970"}}) {
        EXPECT_EQ(date_heading(c.seconds, c.offset), c.heading) << c.seconds << " " << c.offset;
    }
}

// A day of up to 31 is taken in any month and runs on into the next, so 29 February 2023 has the
// same number as 1 March. In the leap year 2000 the two are one apart, 11,016 and 11,017.
TEST(JournalDates, DaysSinceEpochTakesWholeMonthNamesAndDaysUpTo31) {
    struct Case {
        std::int64_t year;
        std::string_view month;
        std::uint32_t day;
        std::optional<std::int64_t> days;
    };
    // Month names match in any case but must be whole, so "Sept" gives nothing. The extreme years
    // must give nothing as well, since their day count doesn't fit in 64 bits.
    for (const Case& c :
         {Case{1970, "January", 1, 0}, Case{2000, "march", 1, 11'017},
          Case{2000, "FEBRUARY", 29, 11'016}, Case{1969, "December", 31, -1},
          Case{2023, "February", 29, 19'417},                               // as 1 March
          Case{2023, "March", 1, 19'417}, Case{2025, "April", 31, 20'209},  // as 1 May
          Case{2025, "Sept", 3, std::nullopt}, Case{2025, "March", 0, std::nullopt},
          Case{2025, "March", 32, std::nullopt},
          Case{std::numeric_limits<std::int64_t>::max(), "March", 1, std::nullopt},
          Case{std::numeric_limits<std::int64_t>::min(), "January", 1, std::nullopt}}) {
        EXPECT_EQ(days_since_epoch(c.year, c.month, c.day), c.days)
            << c.year << " " << c.month << " " << c.day;
    }
    // Day 0 was a Thursday. 3 March 2025 is day 20,150, which leaves 4 after whole weeks, and four
    // days after Thursday is Monday.
    EXPECT_EQ(weekday_of(2025, "March", 3), "Monday");
    EXPECT_EQ(weekday_of(1969, "december", 31), "Wednesday");
    EXPECT_EQ(weekday_of(2025, "Mar", 3), std::nullopt);
}

// The text is split at its dashes and the first three parts are read as numbers, so a plus sign
// passes and anything after a third dash is ignored. An empty part or a letter in a number gives
// nothing.
TEST(JournalDates, IsoDateHeading) {
    struct Case {
        std::string_view text;
        std::optional<std::string> heading;
    };
    // Days run over the month's end, so 30 February 2025 becomes 2 March, but a month outside 1 to
    // 12 is refused, and so is a date before 1970.
    for (const Case& c : {
             Case{"2025-03-03", "Monday, 3 March 2025"},
             Case{"2025-02-30", "Sunday, 2 March 2025"},
             Case{"+2025-+3-3", "Monday, 3 March 2025"},
             Case{"2025-03-03-and the rest", "Monday, 3 March 2025"},
             Case{"1970-01-01", "Thursday, 1 January 1970"},
             Case{"2025-13-01", std::nullopt},
             Case{"2025-00-01", std::nullopt},
             Case{"1969-12-31", std::nullopt},
             Case{"2025-03", std::nullopt},
             Case{"-03-03", std::nullopt},
             Case{"2025-03-", std::nullopt},
             Case{"2025-x3-03", std::nullopt},
             Case{"2025-01-99999999999999999", std::nullopt},     // seconds pass 64 bits
             Case{"2025-01-99999999999999999999", std::nullopt},  // the part itself does
             Case{"99999999999999999-01-01", std::nullopt},
         }) {
        EXPECT_EQ(iso_date_heading(c.text), c.heading) << c.text;
    }
}

// The weekday is kept as it was typed, while the month comes back as its full name and the year as
// text. The weekday isn't checked against the date here.
TEST(JournalDates, EntryHeadingDate) {
    struct Case {
        std::string_view heading;
        std::optional<EntryDate> date;
    };
    // Spaces, no-break spaces and commas all separate the words. A weekday is its three letters or
    // its whole name, so "Tues" fails; a month may be cut short to three letters or more, so
    // "Febr" passes and "Ma" doesn't. After the year there may be a time or a title behind a
    // colon, but no other words.
    for (const Case& c : {
             Case{"Mon 3rd Mar. 2025", EntryDate{"Mon", "March", 3, "2025"}},
             Case{"Monday 3 sept. 2025", EntryDate{"Monday", "September", 3, "2025"}},
             Case{"  tuesday,21st,Febr,2025 ", EntryDate{"tuesday", "February", 21, "2025"}},
             Case{"WED +003. jan 1999", EntryDate{"WED", "January", 3, "1999"}},
             Case{"Monday, 3 March 2025, 10:30am: Walk", EntryDate{"Monday", "March", 3, "2025"}},
             Case{"Monday, 3 March 2025: A walk", EntryDate{"Monday", "March", 3, "2025"}},
             Case{"Monday\u00a03 March 2025", EntryDate{"Monday", "March", 3, "2025"}},
             Case{"3 March 2025", std::nullopt},
             Case{"Monday, 3 March 25", std::nullopt},
             Case{"Tues 3 March 2025", std::nullopt},
             Case{"Monday 3 Ma 2025", std::nullopt},
             Case{"Monday 3 Marchy 2025", std::nullopt},
             Case{"Monday 0 March 2025", std::nullopt},
             Case{"Monday 32 March 2025", std::nullopt},
             Case{"Monday 3rd", std::nullopt},
             Case{"Monday, 3 March 2025 evening", std::nullopt},
             Case{"Monday, 3 March 2025 10:30 sharp", std::nullopt},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(entry_heading_date(c.heading), c.date) << c.heading;
    }
    // The title plays no part in the day number, which is 7 less than that of Monday 10 March, day
    // 20,157.
    EXPECT_EQ(entry_heading_days("Monday, 3 March 2025: A walk"), 20'150);
    EXPECT_EQ(entry_heading_days("Notes"), std::nullopt);
}

// The result is the byte position of the colon that starts the title. In the first heading the
// colon of 10:30 is at 24 and is passed over, and the one after the time is at 27. A colon after a
// digit still counts when no digit follows, as in "at 7:".
TEST(JournalDates, TitleColonPassesOverTimes) {
    EXPECT_EQ(heading_title_colon("Monday, 3 March 2025, 10:30: Walk"), 27u);
    EXPECT_EQ(heading_title_colon("Monday 10:30"), std::nullopt);
    EXPECT_EQ(heading_title_colon(":start"), 0u);
    EXPECT_EQ(heading_title_colon("at 7:"), 4u);
}

TEST(JournalDates, TimeWords) {
    // Hours and minutes joined by a colon are enough by themselves; with a dot, or with the hour
    // alone, am or pm must follow. Case and one closing full stop don't matter.
    for (std::string_view word : {"10:30", "10.30am", "7pm", "7PM", "10:30pm.", "7am"})
        EXPECT_TRUE(is_time_word(word)) << word;
    // "10.30" without am or pm stays an ordinary number, and the dotted "a.m." isn't taken.
    for (std::string_view word : {"7", "pm", "p.m.", "", "10.30", "ten:30", "7pmx", "7a.m."})
        EXPECT_FALSE(is_time_word(word)) << word;
}

// The weekday is worked out anew from the date, so a wrong "Friday" becomes "Monday". A time gets
// a comma before it, and the title or a bare colon is carried over as it stands.
TEST(JournalDates, NormalFormOfAnEntryHeading) {
    struct Case {
        std::string_view heading;
        std::optional<std::string> normal;
    };
    // A heading already in full comes back unchanged, while one that is no entry heading gives
    // nothing, so the two can be told apart.
    for (const Case& c : {
             Case{"mon 3rd mar 2025 10:30am: Walk", "Monday, 3 March 2025, 10:30am: Walk"},
             Case{"Friday 3 March 2025", "Monday, 3 March 2025"},
             Case{"Monday, 3 March 2025", "Monday, 3 March 2025"},
             Case{"sun 9 mar 2025:", "Sunday, 9 March 2025:"},
             Case{"Notes", std::nullopt},
         }) {
        EXPECT_EQ(normalise_entry_heading(c.heading), c.normal) << c.heading;
    }
}

// These tests work on pieces built in memory and mostly pass the moment and offset in, so the
// results don't hang on the clock or time zone of the machine.
class JournalEdits : public test::EditorTest {};

// The date is the day after the entry before, or today if that is earlier. After 3 March it is 4
// March; after 11 March it would be the 12th, so today, the 10th, is used. Without a dated heading
// before it, the entry gets today.
TEST_F(JournalEdits, TabDatesTheNewEntryTheDayAfterTheOneBeforeButNeverPastToday) {
    struct Case {
        std::optional<std::string_view> before;  // the entry heading before the new one
        std::string_view date;
    };
    for (const Case& c :
         {Case{"Sunday, 9 March 2025", "Monday, 10 March 2025"},
          Case{"Monday, 3 March 2025: Rain", "Tuesday, 4 March 2025"},
          Case{"Tuesday, 11 March 2025", "Monday, 10 March 2025"},
          Case{"Monday, 10 March 2025", "Monday, 10 March 2025"},
          Case{"Notes", "Monday, 10 March 2025"}, Case{std::nullopt, "Monday, 10 March 2025"}}) {
        std::vector<Paragraph> paragraphs;
        // With no heading before, the body text comes first and the new heading is the first in
        // the piece.
        if (c.before) paragraphs.push_back(para(K::Chapter, *c.before));
        paragraphs.push_back(body("Some words"));
        paragraphs.push_back(para(K::Chapter, ""));
        App app = make_app(std::move(paragraphs), "journal");
        // The new, empty heading is always put last.
        const std::size_t p = app.doc.paragraphs.size() - 1;
        app.fill_entry_date(p, kMonday10March, 0);
        EXPECT_EQ(test::text_of(app, p), c.date) << c.before.value_or("none");
        // The whole date is left selected, so typing replaces it, as the status promises.
        EXPECT_EQ(app.selection_range(), std::pair(at(p, 0), at(p, c.date.size())));
        EXPECT_EQ(app.status,
                  fmt::format("A date for the entry: {}. Type another to change it", c.date));
        // The date goes in as one step, so a single undo leaves the heading empty again.
        undo(app);
        EXPECT_EQ(test::text_of(app, p), "") << "one undo step";
    }
}

// Each piece breaks one condition: the first isn't a journal, the second has text in its heading.
// Both are left alone without a status, since nothing was refused that the writer needs to hear
// of.
TEST_F(JournalEdits, TabWritesNoDateOutsideAJournalOrOnText) {
    App novel = make_app({body("x"), para(K::Chapter, "")}, "demy");
    novel.fill_entry_date(1, kMonday10March, 0);
    App text = make_app({body("x"), para(K::Chapter, "Begun")}, "journal");
    text.fill_entry_date(1, kMonday10March, 0);
    for (const App* app : {&novel, &text}) {
        EXPECT_TRUE(app->undo_stack.empty());
        EXPECT_FALSE(app->status);
    }
    EXPECT_EQ(test::text_of(text, 1), "Begun");
}

TEST_F(JournalEdits, TabByTheWallClockAndTheLocalOffset) {
    // The lambda below captures nothing and passes this by reference into a duration, which a
    // static variable allows.
    static constexpr std::int64_t noon = 20'157 * kDay + kDay / 2;
    // Setting the clock hands back the one before, which must be put back at the end or later
    // tests would stay at this noon.
    const WallClock before = set_wall_clock(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(noon)); });
    App app = make_app({para(K::Chapter, "")}, "journal");
    app.fill_entry_date(0);
    // The left side reads the clock and the local offset itself. The right side takes the start of
    // the local day and formats it with offset 0, so the offset isn't added twice and the test
    // holds in any time zone.
    EXPECT_EQ(test::text_of(app, 0), date_heading(local_day(noon, local_utc_offset()) * kDay, 0));
    EXPECT_EQ(today_heading(), date_heading(noon, local_utc_offset()));
    set_wall_clock(before);
}

TEST_F(JournalEdits, NewEntryAtTheEnd) {
    // The piece ends in an empty paragraph, which is reused: the heading goes in before it and no
    // blank is left between the entries.
    App app =
        make_app({para(K::Chapter, "Sunday, 9 March 2025"), body("Rain"), body("")}, "journal");
    app.put_entry_heading("Monday, 10 March 2025");
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, "Sunday, 9 March 2025"},
                                 {K::Body, "Rain"},
                                 {K::Chapter, "Monday, 10 March 2025"},
                                 {K::Body, ""}}));
    EXPECT_EQ(app.cursor, at(3, 0));
    undo(app);
    EXPECT_EQ(shape(app),
              (Shape{{K::Chapter, "Sunday, 9 March 2025"}, {K::Body, "Rain"}, {K::Body, ""}}))
        << "one undo step gives back the single empty paragraph";

    // After text there is no empty paragraph to reuse, so one is added below the heading, and the
    // same undo step takes both away.
    App after_text = make_app({body("Rain")}, "journal");
    after_text.put_entry_heading("Monday, 10 March 2025");
    EXPECT_EQ(shape(after_text),
              (Shape{{K::Body, "Rain"}, {K::Chapter, "Monday, 10 March 2025"}, {K::Body, ""}}));
    undo(after_text);
    EXPECT_EQ(shape(after_text), (Shape{{K::Body, "Rain"}}));
}

// The paragraphs are ones that both edits would change in a writable piece: an empty heading to
// date, and an end to add an entry to.
TEST_F(JournalEdits, ReadOnlyPiecesRefuseBothEdits) {
    for (bool newer : {true, false}) {
        App app = make_app({body("Rain"), para(K::Chapter, "")}, "journal");
        (newer ? app.newer_format : app.unreadable) = true;
        const Shape before = shape(app);
        app.fill_entry_date(1, kMonday10March, 0);
        EXPECT_EQ(app.status, newer ? kNewer : kUnreadable);
        // Cleared in between, so the second refusal has to set the status itself.
        app.status.reset();
        app.put_entry_heading("Monday, 10 March 2025");
        EXPECT_EQ(app.status, newer ? kNewer : kUnreadable);
        EXPECT_EQ(shape(app), before);
        EXPECT_TRUE(app.undo_stack.empty());
    }
}

// One journal as it is found, and what opening it on Monday 10 March must leave.
struct OpeningCase {
    std::string_view name;
    Shape before;
    Shape after;
    // Where the writer can go on: the end of the last text in today's entry, or its empty
    // paragraph.
    Position cursor;
    // The tidy and today's entry are separate steps: 2 when both change something, 1 when one
    // does, and 0 when the journal was already in order.
    std::size_t undo_steps;
};

// An entry counts as empty and untitled when it has a date, no time, nothing but spaces after any
// colon, and no text beneath. The last such entry is turned into today's if it is from an earlier
// day; one further up is removed with its empty paragraphs. A time, a title or any text keeps an
// entry where it is.
TEST_F(JournalEdits, OpeningTidiesAndGoesToTodaysEntry) {
    // Must name the same day as the moment passed to open_journal_entry below.
    const std::string today = "Monday, 10 March 2025";
    const std::vector<OpeningCase> cases = {
        {"yesterday's empty untitled entry becomes today's",
         {{K::Chapter, "Sunday, 9 March 2025"}, {K::Body, ""}},
         {{K::Chapter, today}, {K::Body, ""}},
         at(1, 0),
         1},
        {"an earlier untitled empty entry goes",
         {{K::Chapter, "Saturday, 8 March 2025"},
          {K::Body, ""},
          {K::Body, ""},
          {K::Chapter, "Sunday, 9 March 2025"},
          {K::Body, "Rain"}},
         {{K::Chapter, "Sunday, 9 March 2025"},
          {K::Body, "Rain"},
          {K::Chapter, today},
          {K::Body, ""}},
         at(3, 0),
         2},
        {"an earlier entry with a time or a title stays",
         {{K::Chapter, "Saturday, 8 March 2025, 10:30"},
          {K::Chapter, "Saturday, 8 March 2025: Nothing"},
          {K::Chapter, "Sunday, 9 March 2025"},
          {K::Body, "Rain"},
          {K::Chapter, today},
          {K::Body, "Sun"}},
         {{K::Chapter, "Saturday, 8 March 2025, 10:30"},
          {K::Chapter, "Saturday, 8 March 2025: Nothing"},
          {K::Chapter, "Sunday, 9 March 2025"},
          {K::Body, "Rain"},
          {K::Chapter, today},
          {K::Body, "Sun"}},
         at(5, 3),
         0},
        {"a heading is written in full",
         {{K::Chapter, "mon 3 mar 2025"}, {K::Body, "Walked"}},
         {{K::Chapter, "Monday, 3 March 2025"},
          {K::Body, "Walked"},
          {K::Chapter, today},
          {K::Body, ""}},
         at(3, 0),
         2},
        {"today's entry with text: after its last text",
         {{K::Chapter, today}, {K::Body, "One"}, {K::Body, "Two"}, {K::Body, ""}},
         {{K::Chapter, today}, {K::Body, "One"}, {K::Body, "Two"}, {K::Body, ""}},
         at(2, 3),
         0},
        {"today's entry with nothing under it",
         {{K::Chapter, today + ": Plans"}, {K::Body, ""}},
         {{K::Chapter, today + ": Plans"}, {K::Body, ""}},
         at(1, 0),
         0},
        {"today's heading last gains an empty paragraph",
         {{K::Body, "x"}, {K::Chapter, today}},
         {{K::Body, "x"}, {K::Chapter, today}, {K::Body, ""}},
         at(2, 0),
         1},
        {"a titled last entry stays and today's follows",
         {{K::Chapter, "Sunday, 9 March 2025: A walk"}, {K::Body, ""}},
         {{K::Chapter, "Sunday, 9 March 2025: A walk"}, {K::Chapter, today}, {K::Body, ""}},
         at(2, 0),
         1},
        {"an undated last heading stays and today's follows",
         {{K::Chapter, "Notes"}},
         {{K::Chapter, "Notes"}, {K::Chapter, today}, {K::Body, ""}},
         at(2, 0),
         1},
        {"a colon with nothing after it is no title",
         {{K::Chapter, "Sunday, 9 March 2025:  "}, {K::Body, ""}, {K::Body, ""}},
         {{K::Chapter, today}, {K::Body, ""}},
         at(1, 0),
         1},
        {"yesterday's entry with text stays",
         {{K::Chapter, "Sunday, 9 March 2025"}, {K::Body, "Rain"}},
         {{K::Chapter, "Sunday, 9 March 2025"},
          {K::Body, "Rain"},
          {K::Chapter, today},
          {K::Body, ""}},
         at(3, 0),
         1},
        {"no entry heading at all",
         {{K::Body, "Loose words"}},
         {{K::Body, "Loose words"}, {K::Chapter, today}, {K::Body, ""}},
         at(2, 0),
         1},
    };
    for (const OpeningCase& c : cases) {
        std::vector<Paragraph> paragraphs;
        // The expected shapes hold just kind and text, so they serve both to build the piece and
        // to compare it.
        for (const auto& [kind, text] : c.before) paragraphs.push_back(para(kind, text));
        App app = make_app(std::move(paragraphs), "journal");
        app.open_journal_entry(kMonday10March, 0);
        EXPECT_EQ(shape(app), c.after) << c.name;
        EXPECT_EQ(app.cursor, c.cursor) << c.name;
        // Counted before the undo loop empties the stack.
        EXPECT_EQ(app.undo_stack.size(), c.undo_steps) << c.name;
        while (!app.undo_stack.empty()) undo(app);
        // However many steps were made, undoing them all must restore even the entries and
        // headings that the tidy changed.
        EXPECT_EQ(shape(app), c.before) << c.name << ": undo gives the piece back";
    }
}

// The short heading would be written in full and today's entry added in a writable journal, so the
// unchanged shape shows that both parts were refused.
TEST_F(JournalEdits, OpeningAReadOnlyJournalRefusesTheTidyAndTodaysEntry) {
    for (bool newer : {true, false}) {
        App app = make_app({para(K::Chapter, "mon 3 mar 2025"), body("Walked")}, "journal");
        (newer ? app.newer_format : app.unreadable) = true;
        const Shape before = shape(app);
        app.open_journal_entry(kMonday10March, 0);
        EXPECT_EQ(shape(app), before);
        EXPECT_EQ(app.status, newer ? kNewer : kUnreadable);
        EXPECT_TRUE(app.undo_stack.empty());
    }
}

TEST_F(JournalEdits, TheOffsetDecidesWhichDayIsToday) {
    // 23:30 UTC on Sunday 9 March is already Monday an hour east.
    const std::int64_t late = 20'156 * kDay + 23 * 3600 + 1800;
    App app = make_app({para(K::Chapter, "Sunday, 9 March 2025"), body("")}, "journal");
    // At offset 0 it is still Sunday, so the empty entry is today's and stays.
    app.open_journal_entry(late, 0);
    EXPECT_EQ(test::text_of(app, 0), "Sunday, 9 March 2025");
    // With 3,600 added, 23:30 becomes 00:30 on day 20,157. The same entry is now yesterday's,
    // still empty and untitled, so it is given Monday's date.
    app.open_journal_entry(late, 3600);
    EXPECT_EQ(test::text_of(app, 0), "Monday, 10 March 2025");
}

// Unlike the tests above, this goes through a real file, to show that opening a journal leads to
// today's entry without a separate call.
class JournalOpening : public test::PieceTest {};

TEST_F(JournalOpening, OpeningAPieceGoesToTodaysEntryByTheWallClock) {
    static constexpr std::int64_t noon = 20'157 * kDay + kDay / 2;
    const WallClock before = set_wall_clock(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(noon)); });
    Document doc;
    doc.metadata["preset"] = "journal";
    // An empty, untitled entry from long before, so opening must redate it rather than add
    // another.
    doc.paragraphs = {para(K::Chapter, "Monday, 1 January 2024"), body("")};
    const std::filesystem::path piece = writing / "Diary.qw";
    test::write_file(piece, doc.to_text());
    App app = open(piece);
    // Put back as soon as the piece is open, before any check can fail; the expected date is
    // worked out from noon and not from the clock.
    set_wall_clock(before);
    const std::string today = date_heading(noon, local_utc_offset());
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, today}, {K::Body, ""}}));
    EXPECT_EQ(app.cursor, at(1, 0));
    // The new date is an unsaved change: opening alters the piece in memory and leaves saving for
    // later.
    EXPECT_TRUE(app.modified);
}

}  // namespace
}  // namespace qw
