// What's new and the release notes, over notes and release lists handed in.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "qw/tools/journal.hpp"
#include "qw/view/last_version.hpp"
#include "qw/whatsnew/release_notes.hpp"
#include "qw/whatsnew/whats_new.hpp"

namespace qw {
namespace {

using B = ReaderBlock;

// The sections run newest first, and section_versions is expected to give them in that order. The
// text mixes the shapes the parser has to take: a topic line ending in CR LF, an item with an
// indented second line, items nested by two spaces, a flag on a single item and one on a whole
// topic, and a last heading that is no version. One test cuts blocks out by position, so adding or
// removing a line of 1.29 means changing the positions there.
constexpr std::string_view kNotes =
    "# What's new in Quenwick\n"
    "\n"
    "An opening paragraph that is never shown.\n"
    "\n"
    "## 1.29 (beta)\n"
    "\n"
    "**Poems**\r\n"
    "\n"
    "- A stanza break with `Ctrl+Enter` keeps **every** line.\n"
    "- Locking waits for you. <!-- flag: lock -->\n"
    "  Its second line goes with it.\n"
    "  - Saving says *Saved at 10:42. Everything's safe*.\n"
    "  - words you deleted or typed over in this piece;\n"
    "\n"
    "**Letters** <!-- flag: letters -->\n"
    "\n"
    "- A letter item.\n"
    "- Another letter item.\n"
    "\n"
    "A paragraph about letters.\n"
    "\n"
    "**Also**\n"
    "\n"
    "- An item of its own.\n"
    "\n"
    "## 1.28.2 (23 October 2026)\n"
    "\n"
    "**Fixes**\n"
    "- A fix.\n"
    "\n"
    "## 1.28 (21 October 2026)\n"
    "\n"
    "- The older item.\n"
    "\n"
    "## 1.27 (beta)\n"
    "\n"
    "- Nothing out yet.\n"
    "\n"
    "## 1.26 (20 September 2026)\n"
    "\n"
    "- Only behind the lock. <!-- flag: lock -->\n"
    "\n"
    "## 1.11 (beta)\n"
    "\n"
    "- Eleven.\n"
    "\n"
    "## notaversion\n"
    "\n"
    "- Never listed.\n";

// Fields are parted by tabs. Lines starting with # are not records, so the commented 1.25.0 does
// not count and ten records are left. 1.28.0 and 1.28.2 each stand twice, first as a beta and then
// as approved, while 1.28.1, 1.29.0 and 1.29.1 are betas only; the listing tests rest on that
// difference.
constexpr std::string_view kReleases =
    "# One line per build, oldest first.\n"
    "# version, time tagged, mark\n"
    "# \n"
    "# \n"
    "# \n"
    "# \n"
    "1.0.3-beta.1\t2026-01-05 10:00\n"
    "1.0.3\t2026-01-09 11:00\n"
    "1.11.0-beta.1\t2026-10-12 23:06\n"
    "# 1.25.0\t2026-10-15 10:00\tbeta\n"
    "1.28.0\t2026-10-20 09:00\tbeta\n"
    "1.28.0\t2026-10-21 12:22\tapproved\n"
    "1.28.1\t2026-10-22 08:00\tbeta\n"
    "1.28.2\t2026-10-23 10:00\tbeta\n"
    "1.28.2\t2026-10-23 16:00\tapproved\n"
    "1.29.0\t2026-11-05 20:35\tbeta\n"
    "1.29.1\t2026-11-14 09:57\tbeta\n";

// The list is moved into the returned function, which therefore owns its names and can outlive
// this call, as the two constants below need. A name that is not in the list counts as off.
FlagTest flags_on(std::vector<std::string> on) {
    return [on = std::move(on)](std::string_view name) {
        return std::find(on.begin(), on.end(), name) != on.end();
    };
}
// This has to name each flag used in kNotes, or the tests that expect the whole 1.29 section would
// lose blocks.
const FlagTest all_on = flags_on({"lock", "letters", "writing-back"});
const FlagTest all_off = flags_on({});

// The result is dereferenced without a check, so the text must be a full version with three
// numbers. Pass "1.29.0" here, not "1.29", which only the loose parser reads.
SemanticVersion v(std::string_view text) {
    return *parse_semantic_version(text);
}

// Version lines and bold topic lines are both Heading blocks, so the result mixes the two in
// document order.
std::vector<std::string> headings(const ReaderDocument& doc) {
    std::vector<std::string> out;
    for (const ReaderBlock& b : doc)
        if (b.kind == B::Heading) out.push_back(b.text);
    return out;
}

// This looks only at how a block begins, so a text standing in the middle of a block is not found.
bool holds_text(const ReaderDocument& doc, std::string_view start) {
    return std::any_of(doc.begin(), doc.end(),
                       [&](const ReaderBlock& b) { return b.text.starts_with(start); });
}

// The loose parser fills in a missing third number with 0, so the heading 1.29 reads as 1.29.0,
// but it refuses a single number. The heading "notaversion" gives no version and drops out of the
// list.
TEST(WhatsNew, VersionsOfTheSections) {
    EXPECT_EQ(parse_version_loose("1.28.2"), v("1.28.2"));
    EXPECT_EQ(parse_version_loose("1.29"), v("1.29.0"));
    EXPECT_EQ(parse_version_loose("1.29.0-beta.1+b7"), v("1.29.0-beta.1+b7"));
    EXPECT_FALSE(parse_version_loose("1"));
    EXPECT_FALSE(parse_version_loose(""));

    EXPECT_EQ(section_versions(kNotes),
              (std::vector<SemanticVersion>{v("1.29.0"), v("1.28.2"), v("1.28.0"), v("1.27.0"),
                                            v("1.26.0"), v("1.11.0")}));
    // A version without a section of its own falls back to the nearest lower one. 1.29.1 goes to
    // 1.29.0, and 1.28.1 goes to 1.28.0 rather than up to 1.28.2. The pre-release part is left
    // aside, so 1.28.2-beta.3 already gets the section of 1.28.2.
    EXPECT_EQ(notes_section_version(v("1.29.1"), kNotes), v("1.29.0"));
    EXPECT_EQ(notes_section_version(v("1.28.2-beta.3"), kNotes), v("1.28.2"));
    EXPECT_EQ(notes_section_version(v("1.28.1"), kNotes), v("1.28.0"));
}

TEST(WhatsNew, LinesAsShown) {
    // Backticks and double asterisks are taken out while single asterisks stay. In "a ***b*** c" a
    // pair goes from each side and one asterisk is left on each. A comment is cut together with
    // the blanks before it, and one that is never closed is cut to the end of the line.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"**Letters** <!-- flag: letters -->", "Letters"},
        {"Press `Ctrl+S` to **save**", "Press Ctrl+S to save"},
        {"Saving says *Saved at 10:42*.", "Saving says *Saved at 10:42*."},
        {"a ***b*** c", "a *b* c"},
        {"text\t <!-- note", "text"},
    };
    for (const auto& [line, shown] : cases) EXPECT_EQ(clean_note_line(line), shown) << line;

    EXPECT_TRUE(flag_comment_hides("x <!-- flag: lock -->", all_off));
    EXPECT_FALSE(flag_comment_hides("x <!-- flag: lock -->", all_on));
    // Without its closing mark the name runs to the end.
    EXPECT_FALSE(flag_comment_hides("x <!-- flag: lock", flags_on({"lock"})));
    EXPECT_TRUE(flag_comment_hides("x <!-- flag: lock", flags_on({"letters"})));
    // A line without a flag comment is shown whatever the flags say, even with all of them off.
    EXPECT_FALSE(flag_comment_hides("no comment here", all_off));
}

TEST(WhatsNew, TheSectionOfTheRunningVersion) {
    const ReaderDocument doc = whats_new_text("1.29.1", kNotes, all_on);
    // The product name is put before the version, and text ahead of the first version heading is
    // left out. An indented line without a dash joins the item above with a single space, while an
    // indented line with a dash becomes a SubItem. The blocks are numbered from 0 in the checks
    // further down, where Letters is block 6.
    EXPECT_EQ(doc, (ReaderDocument{
                       {B::Heading, "Quenwick 1.29 (beta)"},
                       {B::Heading, "Poems"},
                       {B::Item, "A stanza break with Ctrl+Enter keeps every line."},
                       {B::Item, "Locking waits for you. Its second line goes with it."},
                       {B::SubItem, "Saving says *Saved at 10:42. Everything's safe*."},
                       {B::SubItem, "words you deleted or typed over in this piece;"},
                       {B::Heading, "Letters"},
                       {B::Item, "A letter item."},
                       {B::Item, "Another letter item."},
                       {B::Text, "A paragraph about letters."},
                       {B::Heading, "Also"},
                       {B::Item, "An item of its own."},
                   }));

    // The heading keeps its beta mark on the betas channel only.
    for (const auto& [channel, heading] :
         {std::pair{"betas", "Quenwick 1.29 (beta)"}, std::pair{"on", "Quenwick 1.29"}}) {
        App app = App::home();
        app.settings.updates = channel;
        // whats_new_text keeps "(beta)" in the heading, as the comparison above shows. The mark is
        // taken off only when show_in_reader puts the document in the reader, depending on the
        // update channel in the settings.
        app.show_in_reader(whats_new_text("1.29.1", kNotes, all_on));
        EXPECT_EQ(app.reader_document.at(0).text, heading) << channel;
    }

    // Flags off: the locked item with its indented line, and the letters topic up to the
    // next one, go; nothing else does.
    ReaderDocument locked = doc;
    // Only the one block goes. Its two sub-items stay although the item they hang under is hidden,
    // because a flag on an item covers its continuation lines and not the items nested below it.
    std::erase(locked, ReaderBlock{B::Item, "Locking waits for you. Its second line goes with it."});
    EXPECT_EQ(whats_new_text("1.29.1", kNotes, flags_on({"letters"})), locked);
    ReaderDocument no_letters = doc;
    // Blocks 6 to 9 are the Letters heading, its two items and its paragraph; the end position 10
    // is the Also heading, which stays. A flag on a topic line thus hides everything up to the
    // next topic.
    no_letters.erase(no_letters.begin() + 6, no_letters.begin() + 10);
    EXPECT_EQ(whats_new_text("1.29.1", kNotes, flags_on({"lock"})), no_letters);

    // Strictly a version, or nothing.
    EXPECT_TRUE(whats_new_text("1.29", kNotes, all_on).empty());
    // A date in brackets is dropped from the heading, unlike the beta mark. "**Fixes**" counts as
    // a topic even though its first item follows without a blank line.
    EXPECT_EQ(whats_new_text("1.28.2", kNotes, all_on),
              (ReaderDocument{{B::Heading, "Quenwick 1.28.2"},
                              {B::Heading, "Fixes"},
                              {B::Item, "A fix."}}));
    // The shipped notes have a section for the running version.
    EXPECT_FALSE(whats_new_text("1.29.1").empty());
}

TEST(WhatsNew, TopicsTextAndEmptySections) {
    // Length decides whether a bold line standing alone is a topic, and its four asterisks count.
    // 75 letters make a line of 79 characters, still a heading; 76 letters make 80, which is shown
    // as plain text.
    const std::string topic79 = "**" + std::string(75, 'T') + "**";
    const std::string topic80 = "**" + std::string(76, 'T') + "**";
    // The bold line "Not a topic" is followed directly by a line of text, so the two join into one
    // Text block. The item ends in CR LF, and the carriage return must not end up between "item"
    // and "goes on" when they are joined.
    const std::string notes = "## 1.0.0 (date)\n" + topic79 + "\n\n" + topic80 +
                              "\n\n**Not a topic**\nfollowed by text.\n- item\r\n"
                              "  goes on\n\n## 1.0.1 (date)\n- hidden <!-- flag: x -->\n"
                              "\n## 1.0.2 (date)\n- last\n";
    // parse_notes asks this function which sections to take. Accepting every version leaves the
    // flags as the only reason for a section to come out empty.
    const auto all = [](const SemanticVersion&) { return true; };
    EXPECT_EQ(parse_notes(notes, all, all_off),
              (ReaderDocument{{B::Heading, "Quenwick 1.0.0"},
                              {B::Heading, std::string(75, 'T')},
                              {B::Text, std::string(76, 'T')},
                              {B::Text, "Not a topic followed by text."},
                              {B::Item, "item goes on"},
                              // 1.0.1 shows nothing, so its heading goes
                              {B::Heading, "Quenwick 1.0.2"},
                              {B::Item, "last"}}));
    // A version heading standing last goes too.
    EXPECT_EQ(parse_notes("## 1.0.0\n- hidden <!-- flag: x -->\n", all, all_off), ReaderDocument{});
}

TEST(WhatsNew, SectionsSinceTheLastVersion) {
    // Topic headings are dropped by keeping only those that start with the product name, so each
    // case below compares nothing but the list of sections chosen.
    const auto version_headings = [](std::string_view last, std::string_view running) {
        std::vector<std::string> out;
        for (const std::string& h : headings(whats_new_since(last, running, kNotes, all_on)))
            if (h.starts_with("Quenwick ")) out.push_back(h);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(version_headings("1.28.2", "1.29.1"), V{"Quenwick 1.29 (beta)"});
    // The section 1.29.0 is not newer than the last version 1.29.0, yet it shows, because it is
    // the section the running 1.29.1 falls back to. Comparing section numbers alone would show
    // nothing after an update from 1.29.0 to 1.29.1.
    EXPECT_EQ(version_headings("1.29.0", "1.29.1"), V{"Quenwick 1.29 (beta)"});
    EXPECT_EQ(version_headings("1.29.1", "1.29.1"), V{});
    // Both versions are read strictly. If either cannot be read, as with "1.29" here or "not" in
    // the next case, the result is empty.
    EXPECT_EQ(version_headings("1.29", "1.29.1"), V{});
    EXPECT_EQ(version_headings("1.28.2", "not"), V{});
    // Build metadata makes the versions differ, so the running version's section shows.
    EXPECT_EQ(version_headings("1.29.1+local", "1.29.1"), V{"Quenwick 1.29 (beta)"});
    // The range leaves out the last version and takes in the running one: 1.11 is not repeated,
    // 1.28.2 is shown, and 1.29 lies above it. 1.27 is included although it has no entry in the
    // release list, since only the notes are asked.
    EXPECT_EQ(version_headings("1.11.0", "1.28.2"),
              (V{"Quenwick 1.28.2", "Quenwick 1.28", "Quenwick 1.27 (beta)", "Quenwick 1.26"}));
    // 1.26 shows nothing with the lock off, and leaves no heading.
    EXPECT_EQ(headings(whats_new_since("1.25.0", "1.26.0", kNotes, all_off)), V{});
    // Unlike whats_new_text, whats_new_for takes a version of two numbers, so the number written
    // in a section heading can be passed as it stands.
    EXPECT_EQ(whats_new_for("1.28", kNotes, all_on).at(0).text, "Quenwick 1.28");
    EXPECT_TRUE(whats_new_for("1", kNotes, all_on).empty());
}

class LastVersion : public test::TestHome {};

TEST_F(LastVersion, AnotherVersionRanBefore) {
    EXPECT_FALSE(read_last_version("1.29.1"));  // no file
    // The content is compared without its surrounding blanks. A file that is empty or holds only
    // blanks counts as no earlier run, the same as a missing file.
    const std::pair<std::string_view, bool> cases[] = {
        {"", false}, {" \n", false}, {"1.29.1\n", false}, {"1.28.2", true}, {"1.28.2\n", true},
    };
    for (const auto& [content, answer] : cases) {
        test::write_file(data / "last-version", content);
        EXPECT_EQ(read_last_version("1.29.1"), answer) << content;
    }
}

// The start-up version step keeps the version and shows What's new only after another version.
TEST_F(LastVersion, TheVersionStepShowsWhatIsNewSinceTheLastRun) {
    // The case without a file has to stay first. The loop does not remove last-version between
    // cases, so it would otherwise meet the file an earlier case had left.
    const std::pair<std::optional<std::string_view>, bool> cases[] = {
        {std::nullopt, false}, {"1.29.1\n", false}, {"1.28.2\n", true}};
    for (const auto& [content, shown] : cases) {
        if (content) test::write_file(data / "last-version", *content);
        App app = App::home();
        app.set_version("1.29.1");
        ASSERT_TRUE(app.version) << content.value_or("no file");
        EXPECT_EQ(*app.version, "1.29.1");
        if (shown) {
            EXPECT_EQ(app.reader_document, whats_new_since("1.28.2", "1.29.1"));
            // The comparison above takes its expected value from the same function over the
            // shipped notes, so two empty documents would pass it. This makes sure there was
            // something to show.
            EXPECT_FALSE(app.reader_document.empty());
        } else {
            EXPECT_TRUE(app.reader_document.empty()) << content.value_or("no file");
        }
    }
}

// ---- The release list and the release notes ----

TEST(ReleaseNotes, RecordsOfTheList) {
    EXPECT_EQ(parse_release_line("1.28.0\t2026-10-21 12:22\tapproved"),
              (ReleaseEntry{"1.28.0", "2026-10-21 12:22", "approved"}));
    // Blanks around each field are trimmed. A missing mark gives an empty string, a fourth field
    // is ignored, and a line without a tab is no record at all.
    EXPECT_EQ(parse_release_line(" 1.0.0 \t 2026-01-01 10:00 "),
              (ReleaseEntry{"1.0.0", "2026-01-01 10:00", ""}));
    EXPECT_EQ(parse_release_line("a\tb\tc\td"), (ReleaseEntry{"a", "b", "c"}));
    EXPECT_FALSE(parse_release_line("1.0.0 2026-01-01"));
    const std::vector<ReleaseEntry> records = release_records(kReleases);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records.front().version, "1.0.3-beta.1");

    const std::vector<SemanticVersion> sections = section_versions(kNotes);
    struct Case {
        const char* record;
        const char* section;
        bool belongs;
    };
    // A record first goes to the section with its own number and only without one to the section
    // below it, which is why the full list of sections is passed along. 1.28.1 lands in 1.28.0,
    // but 1.28.2 does not, because 1.28.2 is in the list. A pre-release part is ignored on the
    // record but not on the section, as the last case shows.
    const Case cases[] = {
        {"1.11.0-beta.1", "1.11.0", true},  // its own pre-release part does not matter
        {"1.28.1", "1.28.0", true},         // no section of its own
        {"1.29.1", "1.29.0", true},
        {"1.28.2", "1.28.0", false},  // it has a section of its own
        {"1.28.2", "1.28.2", true},
        {"1.28.0", "1.28.2", false},
        {"1.28", "1.28.0", false},  // does not read strictly
        {"1.29.0", "1.29.0-beta.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(release_belongs_to({c.record, "", ""}, v(c.section), sections), c.belongs)
            << c.record << " in " << c.section;
}

TEST(ReleaseNotes, ListingsAndDates) {
    const std::vector<ReleaseEntry> records = release_records(kReleases);
    // An approved record wins over a later beta: 1.28 shows 21 Oct 12:22, not the 1.28.1 beta of
    // 22 Oct. With betas only, the newest is taken, so 1.29 carries the time of 1.29.1. A
    // pre-release part, as in 1.11.0-beta.1, is shown in place of the word beta. Without a record
    // the section is not out yet, even when its heading in the notes has a date, as 1.26 does.
    EXPECT_EQ(release_listings(kNotes, records),
              (std::vector<ReleaseListing>{{"1.29", "beta, 14 Nov 2026, 09:57"},
                                           {"1.28.2", "23 Oct 2026, 16:00"},
                                           {"1.28", "21 Oct 2026, 12:22"},
                                           {"1.27", "not out yet"},
                                           {"1.26", "not out yet"},
                                           {"1.11", "beta.1, 12 Oct 2026, 23:06"}}));
    EXPECT_FALSE(release_listing_for("notaversion", records, {}));

    // The day loses its leading zero. A month outside the table gives an empty name, which leaves
    // two blanks, and a missing time leaves the comma and blank at the end.
    const std::pair<std::string_view, std::string_view> dates[] = {
        {"2026-10-05 08:00", "5 Oct 2026, 08:00"},
        {"2026-13-05 08:00", "5  2026, 08:00"},
        {"2026-12-31 23:59", "31 Dec 2026, 23:59"},
        {"2026-11-05", "5 Nov 2026, "},
    };
    for (const auto& [date, shown] : dates) EXPECT_EQ(format_release_date(date), shown) << date;

    // The date is that of the first record with this number, pre-releases included: 1.0.3-beta.1
    // was tagged on 5 January, 1.0.3 itself on the 9th.
    EXPECT_EQ(release_date_text("1.0.3", records), iso_date_heading("2026-01-05"));
    EXPECT_TRUE(release_date_text("1.0.3", records).has_value());
    EXPECT_FALSE(release_date_text("1.25.0", records));
    EXPECT_FALSE(release_date_text("1.0", records));
}

TEST(ReleaseNotes, TheDocument) {
    const std::vector<ReleaseEntry> records = release_records(kReleases);
    const ReaderDocument stable = release_notes_document("1.28.2", false, kNotes, records, all_on);
    EXPECT_EQ(stable.at(0), (ReaderBlock{B::Heading, "Release notes"}));
    EXPECT_EQ(stable.at(1), (ReaderBlock{B::Text, ""}));
    // The stable channel lists only sections with an approved record, which leaves out 1.29, 1.27,
    // 1.26 and 1.11. The first line of each section is rebuilt from number, date and mark, so the
    // heading with the product name must not appear as well.
    EXPECT_EQ(headings(stable), (std::vector<std::string>{"Release notes",
                                                          "1.28.2  ·  23 Oct 2026  (this one)",
                                                          "Fixes", "1.28  ·  21 Oct 2026"}));
    EXPECT_TRUE(holds_text(stable, "A fix."));
    EXPECT_FALSE(holds_text(stable, "Quenwick "));

    const ReaderDocument betas = release_notes_document("1.28.2", true, kNotes, records, all_on);
    const std::vector<std::string> lines = headings(betas);
    // 1.29 is headed this way although it has beta records, while 1.11, which also has nothing but
    // a beta, gets its date.
    EXPECT_EQ(lines.at(1), "1.29  ·  still being written");
    for (const char* line : {"1.27  ·  not out yet", "1.11  ·  12 Oct 2026"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

    // The running version's own beta section shows, with its date, on the stable channel.
    const ReaderDocument own = release_notes_document("1.29.0", false, kNotes, records, all_on);
    // The date is the newest in the section, not the running version's own: 1.29.0 was tagged on 5
    // November, and 14 November belongs to 1.29.1.
    EXPECT_EQ(headings(own).at(1), "1.29  ·  14 Nov 2026  (this one)");
    // 1.29.1 is not the listing 1.29 (which reads as 1.29.0); an unknown version marks none.
    EXPECT_EQ(headings(release_notes_document("1.29.1", false, kNotes, records, all_on)),
              headings(release_notes_document(std::nullopt, false, kNotes, records, all_on)));

    ReaderDocument doc{{B::Heading, "Release notes"}};
    // The version heading at the front of the added notes is dropped, since the release notes
    // write their own line for it; the topic heading after it stays.
    append_release_notes(doc, {{B::Heading, "Quenwick 1.0"}, {B::Heading, "Topic"}, {B::Text, "x"}});
    EXPECT_EQ(doc, (ReaderDocument{{B::Heading, "Release notes"}, {B::Heading, "Topic"},
                                   {B::Text, "x"}}));
}

TEST(ReleaseNotes, TheShippedList) {
    ASSERT_FALSE(release_list().empty());
    // These checks are on the shipped data rather than on the parser. A new record with a number
    // that does not read strictly, or with a mark other than beta or approved, fails here.
    for (const ReleaseEntry& record : release_list()) {
        EXPECT_TRUE(parse_semantic_version(record.version)) << record.version;
        EXPECT_FALSE(format_release_date(record.date_time).starts_with(" ")) << record.date_time;
        EXPECT_TRUE(record.mark.empty() || record.mark == "beta" || record.mark == "approved");
    }
    const std::vector<ReleaseListing> listings = release_listings();
    ASSERT_FALSE(listings.empty());
    // Each section of the shipped notes gets exactly one listing, whether or not a build of it is
    // in the list.
    EXPECT_EQ(listings.size(), section_versions(whats_new_notes()).size());
    EXPECT_TRUE(release_date_text(release_list().back().version));
}

}  // namespace
}  // namespace qw
