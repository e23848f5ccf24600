// The guided tour: its step table, its kinds' item lists, the record of one tour under way, and
// the tours of the open piece: starting, ticking, lessons and ending.
#include "qw/commands/tour.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qw/analytics/events.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/storage/starting_out.hpp"

namespace qw {

namespace {

using namespace std::string_view_literals;

// Teaches the program step by step: a fixed table of steps is narrowed to a list for each kind of
// piece, and a Tour records which of its items have been ticked. Keys naming what the writer did
// arrive at App::tick_tour_item, which passes them to the running tour and to one set aside, then
// saves the new ticks in the settings. A lesson is a tour of one step: App::maybe_start_tour moves
// any running tour into tour_aside, and App::end_tour brings it back or drops it. The settings
// lists of ticked, shown, met and put-away names decide what may start again.
bool holds(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Carries a saved tick over from a retired id to those that took its place, added at the end. A
// list without the old id is left untouched.
void replace_with(std::vector<std::string>& list, std::string_view old_id,
                  std::initializer_list<const char*> new_ids) {
    if (!holds(list, old_id)) return;
    std::erase(list, old_id);
    for (const char* id : new_ids) list.emplace_back(id);
}

// step() stamps this version on each entry in the table, and tour_steps_new_since compares against
// it. A step added in a later release needs its own version to be offered as new.
constexpr std::string_view kFirstVersion = "1.16.0";
// Has to match the four seconds App::tick uses for "turn": that tick clears the stamp and draws
// the frame in which the hint is gone.
constexpr auto kTurnHintLife = std::chrono::seconds(4);

// A step with one key leaves the second place in ticks as an empty view, which ticked_by passes
// over.
TourStep step(std::string_view id, std::string_view title, std::string_view help,
              std::array<std::string_view, 2> ticks, std::string_view reason = {}) {
    return TourStep{id, kFirstVersion, title, help, ticks, reason};
}

// Ids are saved in the settings and named in tour_items_for_kind, so renaming one loses its saved
// ticks unless migrate_tour_ticks carries them over. Keys may be shared: "NewChapter" belongs to
// "chapter", "entry" and "poem", and the items of the tour decide which is ticked. The steps given
// a reason are in no kind's list and are shown as lessons.
std::vector<TourStep> build_steps() {
    return {
        step("chapter", "A new chapter (Ctrl+Enter)",
             "It starts where you are, numbered to follow.", {"NewChapter"}),
        step("write", "Write a sentence or two",
             "It saves itself whenever you pause; lines break where the page will.", {"Sentence"}),
        step("tab", "What kind of paragraph (⇥)",
             "Text, a block quote, a heading: ⇥ goes round them. Shift+⇥ goes back.", {"Tab"}),
        step("entry", "A break within the day (Ctrl+Enter)",
             "Each day has its own dated entry; this puts an ornament between thoughts.",
             {"NewChapter"}),
        step("heading", "A scene heading (INT. or EXT., then ↵)",
             "Where and when, such as INT. KITCHEN - NIGHT: ↵ goes on to the action.",
             {"SceneEnter"}),
        step("action", "A line of action (↵ after it)", "What we see, in the present tense.",
             {"ActionEnter"}),
        step("cue", "Who speaks (⇥, then their name)",
             "⇥ on an empty line makes it a name; ↵ goes on to what they say.", {"CueEnter"}),
        step("dialogue", "What they say (↵ after it)", "↵ after a speech goes back to action.",
             {"DialogueEnter"}),
        step("scene", "The next scene (↵ on an empty line)",
             "The empty line becomes the next scene heading: INT. or EXT. and where.",
             {"NextScene"}),
        step("title", "A poem’s title, then ↵",
             "Type it on the first line: ↵ goes on to the poem’s first line.", {"TitleEnter"}),
        step("stanza", "A gap between stanzas (↵ twice)",
             "An empty line between them: a long poem turns its pages at one.", {"StanzaGap"}),
        step("sits", "How a stanza sits (⇥)",
             "Flush left, centred, to the right, indented, a prose poem. Shift+⇥ back.",
             {"StanzaTab"}),
        step("dedication", "A dedication (⇥ under a title)",
             "On the line under a poem’s title: small, in italics, centred.", {"Dedication"}),
        step("poem", "A new poem (Ctrl+Enter)", "It starts on a fresh page, its title first.",
             {"NewChapter"}),
        step("select", "Select a passage (Shift and the arrows)",
             "Shift+← → a word at a time, Shift+↑ ↓ a paragraph.", {"Selected"}),
        step("cut", "Cut or copy it (Ctrl+X or Ctrl+C)",
             "A cut takes it out; a copy leaves it where it is.", {"Snipped"}),
        step("pasted", "Paste it (Ctrl+V)",
             "It goes in wherever the cursor is, as in any other app.",
             {"Pasted", "PastedSnippet"}),
        step("printed", "The printed page (Ctrl+L)", "Your writing as it will print.",
             {"TrueView"}),
        step("turn", "Turn the pages (← →)", "→ the next page, ← the one before.", {"TurnedPage"}),
        step("feedback", "Send us a note (Ctrl+Shift+F)",
             "Something wrong, an idea, a poem: from your writing, so the picture shows your page.",
             {"SentNote"}),
        step("menu", "Back to the menu from your writing (Esc)",
             "Your writing, Print and export, Settings: everything else is there.", {"MainMenu"}),
        step("back", "Back to your writing (Esc)", "Esc again puts the menu away.", {"MenuAway"}),
        step("paste", "Paste from the snippets bar (Ctrl+Shift+V)",
             "↑ ↓ choose between them; ↵ drops one in.", {"PastedSnippet"},
             "Two snippets are waiting in the snippets bar"),
        step("outline", "See them all at once (Ctrl+Shift+O)",
             "↵ goes to one; Shift+↑ ↓ moves it, everything in it.", {"Outline"},
             "More than three chapters now"),
        step("scrapbook", "The scrapbook (Ctrl+Shift+B)",
             "Whatever you copy, or cut and leave out, kept for good and searchable.",
             {"Scrapbook"}, "Where your cuts and copies go"),
        step("name", "A name that finishes itself (↵)", "Type its first letters: ↵ takes the rest.",
             {"Name"}, "A name you've used before"),
        step("speech", "Move a speech (Alt+↑ ↓)",
             "On any line of a speech, Alt+↑ ↓ moves all of it.", {"MoveParagraphs"},
             "More than one speech now"),
        step("export", "Final Draft or a PDF (Ctrl+P)",
             "Print and export: the script as a PDF, or for Final Draft.",
             {"ExportFdx", "ExportPdf"}, "More than one scene now"),
        step("address", "Your address (↵ on an empty line)",
             "A line at a time. An empty line puts today’s date under it.", {"AddressEnter"}),
        step("dear", "Dear… and their name, then ↵",
             "↵ after the date puts Dear… in, ready for their name.", {"DearEnter"}),
        step("body", "Write your letter",
             "A sentence or two, or as much as you like: ↵ starts a new paragraph.",
             {"LetterSentence"}),
        step("closing", "Signature (⇥ at the end)",
             "⇥ on the empty line at the end puts “With love,” in: keep it or type over it.",
             {"LetterClosing"}),
        step("yourname", "Your name, under the closing",
             "As you sign it. Room for your signature is left above it.", {"LetterName"}),
        step("preview", "See it as they will (Ctrl+L)",
             "Just as it will arrive. Esc brings you back to change anything.", {"Previewed"}),
        step("post", "Post it (↵, then ↵ again)",
             "From the preview. You keep it, in Posted letters, in Your writing.", {"Posted"}),
    };
}

}  // namespace

// Built on the first call and deliberately not freed, so references to the table stay good until
// the process ends, even while other static objects are being destroyed.
const std::vector<TourStep>& tour_steps() {
    static const std::vector<TourStep>* steps = new std::vector<TourStep>(build_steps());
    return *steps;
}

// The test for an empty entry keeps an empty key from matching the unused second place.
bool TourStep::ticked_by(std::string_view key) const {
    return std::ranges::any_of(ticks, [&](std::string_view t) { return !t.empty() && t == key; });
}

std::optional<TourStep> TourStep::by_id(std::string_view id) {
    for (const TourStep& s : tour_steps())
        if (s.id == id) return s;
    return std::nullopt;
}

// Takes from done only the ids among these steps, so the whole saved list can be passed in.
// finished_at stays unset even when everything is already done, and such a tour would not end by
// itself: callers that start one unasked check next_item first. The ticks are gathered before
// steps is moved from.
Tour Tour::make(TourKind kind, std::vector<TourStep> steps, const std::vector<std::string>& done) {
    Tour tour;
    tour.kind = kind;
    for (const TourStep& s : steps)
        if (holds(done, s.id)) tour.ticked.emplace_back(s.id);
    tour.items = std::move(steps);
    return tour;
}

// Returns just the ids this key ticked for the first time, in item order; a repeated or unknown
// key gives an empty list and leaves the stamps alone.
std::vector<std::string> Tour::tick(std::string_view key) {
    std::vector<std::string> fresh;
    for (const TourStep& s : items)
        if (s.ticked_by(key) && !is_ticked(s.id) && !holds(fresh, s.id)) fresh.emplace_back(s.id);
    if (fresh.empty()) return fresh;
    ticked.insert(ticked.end(), fresh.begin(), fresh.end());
    const Time now = monotonic_now();
    last_ticked = fresh.back();
    last_ticked_at = now;
    // The new ids must already be in ticked here, or next_item would still find the last step open
    // and the tour would not finish.
    if (!next_item() && !finished_at) finished_at = now;
    return fresh;
}

// Steps can be ticked in any order; this gives the first one still open in list order. With
// "chapter" and "tab" ticked in a novel, that is "write".
std::optional<TourStep> Tour::next_item() const {
    for (const TourStep& s : items)
        if (!is_ticked(s.id)) return s;
    return std::nullopt;
}

bool Tour::is_ticked(std::string_view id) const {
    return holds(ticked, id);
}

bool tour_has_step(const Tour& tour, std::string_view id) {
    return std::ranges::any_of(tour.items, [id](const TourStep& s) { return s.id == id; });
}

// True until "turn" is ticked, then for four seconds more, unless another step is ticked in the
// meantime and becomes last_ticked. Lessons and tours without the step are ruled out first.
bool Tour::turn_lesson_due() const {
    if (kind == TourKind::Lesson) return false;
    if (std::ranges::none_of(items, [](const TourStep& s) { return s.id == "turn"; })) return false;
    if (!is_ticked("turn")) return true;
    return last_ticked == "turn" && last_ticked_at &&
           monotonic_now() - *last_ticked_at < kTurnHintLife;
}

// The order matters: "snippet" first becomes "select", "cut" and "paste", and the next line then
// adds "pasted" for that "paste" too. A list of "snippet" alone therefore ends with four ids.
std::vector<std::string> migrate_tour_ticks(std::vector<std::string> ticked) {
    replace_with(ticked, "snippet", {"select", "cut", "paste"});
    if (holds(ticked, "paste")) ticked.emplace_back("pasted");
    replace_with(ticked, "elements", {"cue", "dialogue"});
    return ticked;
}

// The order here is the order in which next_item offers the steps. Each id must be in the step
// table, since steps_of silently leaves out one it can't find.
std::vector<std::string_view> tour_items_for_kind(TourKind kind) {
    switch (kind) {
        case TourKind::Novel:
            return {"chapter"sv, "write"sv, "tab"sv,  "select"sv, "cut"sv,     "pasted"sv,
                    "printed"sv, "turn"sv,  "menu"sv, "back"sv,   "feedback"sv};
        case TourKind::Script:
            return {"heading"sv, "action"sv, "cue"sv,     "dialogue"sv, "scene"sv,
                    "select"sv,  "cut"sv,    "pasted"sv,  "printed"sv,  "turn"sv,
                    "menu"sv,    "back"sv,   "feedback"sv};
        case TourKind::Journal:
            return {"write"sv,   "entry"sv, "select"sv, "cut"sv,  "pasted"sv,
                    "printed"sv, "turn"sv,  "menu"sv,   "back"sv, "feedback"sv};
        case TourKind::Poems:
            return {"title"sv,   "stanza"sv, "sits"sv, "dedication"sv, "poem"sv,
                    "printed"sv, "turn"sv,   "menu"sv, "back"sv,       "feedback"sv};
        case TourKind::Letter:
            return {"address"sv,  "dear"sv,    "body"sv, "closing"sv,
                    "yourname"sv, "preview"sv, "post"sv};
        // These two have no fixed list: their steps are handed to Tour::make by whoever starts
        // them.
        case TourKind::NewInVersion:
        case TourKind::Lesson:
            break;
    }
    return {};
}

// Takes steps newer than previous, up to and including running: going from 1.15.0 to 1.16.0 yields
// those stamped 1.16.0, going from 1.16.0 to 1.17.0 does not. If either version can't be parsed,
// nothing counts as new.
std::vector<TourStep> tour_steps_new_since(std::string_view previous, std::string_view running) {
    const std::optional<SemanticVersion> before = parse_semantic_version(previous);
    const std::optional<SemanticVersion> now = parse_semantic_version(running);
    std::vector<TourStep> out;
    if (!before || !now) return out;
    for (const TourStep& s : tour_steps()) {
        const std::optional<SemanticVersion> v = parse_semantic_version(s.version);
        if (v && compare_versions(*v, *before) > 0 && compare_versions(*v, *now) <= 0)
            out.push_back(s);
    }
    return out;
}

// One is handled first for its singular verb. Counts up to nine are spelled out, so 3 gives "Three
// snippets are" and 10 gives "10 snippets are"; 0 gives "No snippets are".
std::string snippets_waiting_text(std::size_t count) {
    if (count == 1) return "One snippet is waiting in the snippets bar";
    static constexpr std::array<std::string_view, 10> kWords{
        "No", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    const std::string number =
        count < kWords.size() ? std::string(kWords[count]) : fmt::format("{}", count);
    return fmt::format("{} snippets are waiting in the snippets bar", number);
}

}  // namespace qw

// ---- The tour of the open piece ----

namespace qw {

namespace {

// The result tells whether the list grew, which callers use to save a setting only when it has
// changed.
bool add_once(std::vector<std::string>& list, std::string_view id) {
    if (holds(list, id)) return false;
    list.emplace_back(id);
    return true;
}

std::vector<TourStep> steps_of(TourKind kind) {
    std::vector<TourStep> steps;
    for (std::string_view id : tour_items_for_kind(kind))
        if (std::optional<TourStep> s = TourStep::by_id(id)) steps.push_back(*s);
    return steps;
}

std::size_t count_kind(const App& app, ParagraphKind kind) {
    return static_cast<std::size_t>(std::ranges::count_if(
        app.doc.paragraphs, [&](const Paragraph& p) { return p.kind == kind; }));
}

}  // namespace

// Works on a copy, so the tick added for "turn" is not written to the settings. It takes a third
// turned page: a count of 2 is not enough.
std::vector<std::string> App::tour_done_items() const {
    std::vector<std::string> done = settings.tour_ticked;
    if (settings.pages_turned > 2) add_once(done, "turn");
    return done;
}

std::optional<TourKind> App::piece_tour_kind() const {
    if (is_home) return std::nullopt;
    return new_piece_tour_kind(preset(), copy_is_correspondent(settings.author));
}

// Steps new in this version come before the tour of the piece, and a call that finds some pending
// starts nothing else, even if they all turn out to be done.
void App::start_tour_by_itself() {
    if (tour || !screen.is<Screen::Writing>() || is_home || !tours_allowed()) return;
    if (!pending_new_steps.empty()) {
        std::vector<TourStep> steps = std::move(pending_new_steps);
        // A moved-from vector has no guaranteed contents, so it is cleared explicitly; the pending
        // steps are thus used once.
        pending_new_steps.clear();
        Tour fresh = Tour::make(TourKind::NewInVersion, std::move(steps), settings.tour_ticked);
        // A tour with nothing left to do would never be seen through.
        if (fresh.next_item()) tour = std::move(fresh);
        return;
    }
    const std::optional<TourKind> kind = piece_tour_kind();
    if (!kind) return;
    const std::string name(*tour_kind_name(*kind));
    // A kind is first marked as met when the piece has a path. Until then a piece without one
    // fails the next test and no tour starts, though it can start if the kind was met earlier.
    if (path && add_once(settings.tour_met, name))
        (void)save_list_setting(saves_settings, "tour_met", settings.tour_met);
    if (!holds(settings.tour_met, name) || holds(settings.tour_away, name)) return;
    Tour fresh = Tour::make(*kind, steps_of(*kind), tour_done_items());
    if (fresh.next_item()) tour = std::move(fresh);
}

// The tour as asked for: unlike start_tour_by_itself it needs no path and undoes an earlier
// putting away.
void App::start_tour() {
    const std::optional<TourKind> kind = piece_tour_kind();
    if (!kind) {
        status = "The tour is for novels, screenplays, journals and poems";
        return;
    }
    // Ending the lesson with anything but "put away" brings back the tour it had set aside, so the
    // next test can find that tour and keep it with its ticks.
    if (tour && tour->kind == TourKind::Lesson) end_tour("put back");
    if (tour && tour->kind == *kind) {
        tour->placement = false;
        return;
    }
    const std::string name(*tour_kind_name(*kind));
    if (add_once(settings.tour_met, name))
        (void)save_list_setting(saves_settings, "tour_met", settings.tour_met);
    // "lessons" is taken out along with the kind, so asking for the tour also lets lessons show
    // again.
    if (holds(settings.tour_away, name) || holds(settings.tour_away, "lessons")) {
        std::erase_if(settings.tour_away,
                      [&](const std::string& s) { return s == name || s == "lessons"; });
        (void)save_list_setting(saves_settings, "tour_away", settings.tour_away);
    }
    const std::vector<std::string_view> items = tour_items_for_kind(*kind);
    // A tour wholly ticked is wiped and starts over; one partly done carries on from its first
    // open step. Ids are shared between kinds, so wiping a novel's ticks also clears "select" or
    // "menu" for a screenplay.
    if (std::ranges::all_of(items,
                            [&](std::string_view id) { return holds(settings.tour_ticked, id); })) {
        std::erase_if(settings.tour_ticked, [&](const std::string& s) {
            return std::ranges::find(items, std::string_view(s)) != items.end();
        });
        (void)save_list_setting(saves_settings, "tour_ticked", settings.tour_ticked);
    }
    tour = Tour::make(*kind, steps_of(*kind), tour_done_items());
}

// Only "put away" changes what happens here; other values of how are simply passed to the record
// of the ending.
void App::end_tour(std::string_view how) {
    if (!tour) return;
    // Moved out before anything else, so that the tour set aside can take the place further down
    // while this one is still being read.
    Tour ended = std::move(*tour);
    tour.reset();
    const std::optional<TourStep> next = ended.next_item();
    record_tour_ended(version.value_or("unknown"), how, next ? next->id : std::string_view());
    bool grew = false;
    switch (ended.kind) {
        case TourKind::Novel:
        case TourKind::Script:
        case TourKind::Journal:
        case TourKind::Poems:
        case TourKind::Letter:
            // However it ends, a tour of a kind is marked as away, which stops
            // start_tour_by_itself from starting it again. start_tour removes the mark.
            grew = add_once(settings.tour_away, *tour_kind_name(ended.kind));
            // add_once stands to the left of || on purpose: the other way round, a true grew would
            // skip the call and the name would not be added.
            if (how == "put away") grew = add_once(settings.tour_away, "lessons") || grew;
            break;
        case TourKind::Lesson:
            if (how == "put away") {
                grew = add_once(settings.tour_away, "lessons");
                // Putting a lesson away also gives up the tour waiting behind it, and marks its
                // kind as away if that kind has a name.
                if (tour_aside) {
                    if (std::optional<std::string_view> name = tour_kind_name(tour_aside->kind))
                        grew = add_once(settings.tour_away, *name) || grew;
                    tour_aside.reset();
                }
            } else if (tour_aside) {
                // The waiting tour returns with any ticks it gained meanwhile, since
                // tick_tour_item feeds it too.
                tour = std::move(*tour_aside);
                tour_aside.reset();
            }
            break;
        case TourKind::NewInVersion:
            break;
    }
    if (grew) (void)save_list_setting(saves_settings, "tour_away", settings.tour_away);
}

// Both tours hear the key. With the "paste" lesson over a novel's tour, "PastedSnippet" ticks
// "paste" in the lesson and "pasted" in the tour behind it, and both ids are saved. With no tour
// at all, nothing is recorded.
void App::tick_tour_item(std::string_view key) {
    std::vector<std::string> fresh;
    if (tour) fresh = tour->tick(key);
    if (tour_aside)
        for (std::string& id : tour_aside->tick(key))
            if (!holds(fresh, id)) fresh.push_back(std::move(id));
    if (fresh.empty()) return;
    bool grew = false;
    for (const std::string& id : fresh) {
        count_tour_tick(id);
        // add_once is on the left so that it runs for each id, not just until the first one that
        // is new.
        grew = add_once(settings.tour_ticked, id) || grew;
    }
    if (grew) (void)save_list_setting(saves_settings, "tour_ticked", settings.tour_ticked);
}

// Lets a lesson be offered once at most, and not on top of another lesson. Used as a quick test
// before the costlier counts in offer_lessons.
bool App::lesson_may_show(std::string_view id) const {
    return !holds(settings.tour_ticked, id) && !holds(settings.tour_shown, id) &&
           !(tour && tour->kind == TourKind::Lesson);
}

// With again set, a lesson already shown but not yet ticked may be shown once more; one that is
// ticked, or any lesson after lessons were put away, still may not.
bool App::maybe_start_tour(std::string_view id, bool again) {
    if (!tours_allowed() || !piece_tour_kind()) return false;
    if (holds(settings.tour_ticked, id)) return false;
    const bool shown_before = holds(settings.tour_shown, id);
    const bool lessons_away = holds(settings.tour_away, "lessons");
    // Refusing while a lesson runs means tour_aside can't be overwritten by one. A finished tour
    // is also left to its last seconds.
    if (tour && (tour->kind == TourKind::Lesson || tour->finished_at)) return false;
    if (lessons_away || (shown_before && !again)) return false;
    // Looked up before the id is added to tour_shown, so an unknown id leaves no trace in the
    // settings.
    const std::optional<TourStep> lesson = TourStep::by_id(id);
    if (!lesson) return false;
    if (!shown_before) {
        settings.tour_shown.emplace_back(id);
        (void)save_list_setting(saves_settings, "tour_shown", settings.tour_shown);
    }
    if (tour) tour_aside = std::move(*tour);
    // The empty done list leaves the lesson's one step open; a step already ticked was turned away
    // above.
    tour = Tour::make(TourKind::Lesson, {*lesson}, {});
    return true;
}

// Starts one lesson at most in a call. "paste" and "name" come first because they alone may
// interrupt a running tour, and a start that is refused falls through to the next test.
void App::offer_lessons() {
    if (!screen.is<Screen::Writing>() || is_home || !tours_allowed()) return;
    const std::optional<TourKind> kind = piece_tour_kind();
    if (!kind || *kind == TourKind::Letter) return;
    using K = ParagraphKind;
    if (lesson_may_show("paste") &&
        waiting_snippets(scrapbook, 0, scrapbook.entries.size(), piece_name_and_path()).size() >=
            2 &&
        maybe_start_tour("paste"))
        return;
    // The bounds test has to stay ahead of the indexing, and the suggestion is asked for only on a
    // character's line.
    if (*kind == TourKind::Script && lesson_may_show("name") &&
        cursor.paragraph < doc.paragraphs.size() &&
        doc.paragraphs[cursor.paragraph].kind == K::Character && suggestion_at_cursor() &&
        maybe_start_tour("name"))
        return;
    // The others wait until no tour runs at all.
    if (tour) return;
    // No tour runs at this point, so the two lists are tested directly, without lesson_may_show's
    // check for a running lesson.
    if (!holds(settings.tour_ticked, "scrapbook") && !holds(settings.tour_shown, "scrapbook") &&
        std::ranges::count_if(scrapbook.entries,
                              [](const ScrapbookEntry& e) {
                                  return !e.dropped && e.kind != ScrapKind::Deleted;
                              }) >= 4 &&
        maybe_start_tour("scrapbook"))
        return;
    if (*kind == TourKind::Novel) {
        // The fourth chapter sets this off, in keeping with the step's reason, "More than three
        // chapters now".
        if (lesson_may_show("outline") && count_kind(*this, K::Chapter) >= 4)
            (void)maybe_start_tour("outline");
    } else if (*kind == TourKind::Script) {
        // "speech" goes before "export": a script with two cues and two scenes gets the first now,
        // and the second on a later call, once "speech" has been shown or ticked and no tour is
        // running.
        if (lesson_may_show("speech") && count_kind(*this, K::Character) > 1) {
            (void)maybe_start_tour("speech");
        } else if (lesson_may_show("export") && count_kind(*this, K::SceneHeading) >= 2) {
            (void)maybe_start_tour("export");
        }
    }
}

}  // namespace qw
