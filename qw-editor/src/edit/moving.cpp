// Moving text: a block changes places with its neighbour. Screenplay speeches move whole, are
// held at the edge of their scene until the key is pressed again, and two speeches of one
// character that a move brings together are joined once the writer pauses.
#include "qw/edit/moving.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/selection.hpp"
#include "qw/edit/kind_cycles.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// The cue itself does not count, so a loop over these kinds stops at the next character's cue.
bool in_speech(K kind) {
    return kind == K::Parenthetical || kind == K::Dialogue;
}

bool is_empty(const Paragraph& paragraph) {
    return paragraph.runs.empty();
}

// The speech that a cue at `cue` begins: [cue, end).
std::pair<std::size_t, std::size_t> speech_from_cue(const App& app, std::size_t cue) {
    // A cue with nothing spoken after it still gives a range of one paragraph.
    std::size_t end = cue + 1;
    while (end < app.doc.paragraphs.size() && in_speech(app.doc.paragraphs[end].kind)) ++end;
    return {cue, end};
}

// The block, its name and pronoun, and how the region around it is laid out after the move.
struct Plan {
    // The half-open span that gets rewritten: the block, its neighbour and whatever lies between
    // them.
    std::size_t region_first = 0;
    std::size_t region_end = 0;
    std::size_t block_first = 0;  // [block_first, block_end)
    std::size_t block_end = 0;
    // Negative when the block goes up, hence the signed type.
    std::ptrdiff_t shift = 0;  // how far the block's paragraphs move
    // Must hold as many paragraphs as the region, because `move_block` writes it over the region
    // one for one.
    std::vector<Paragraph> replacement;
    // Opens the status message; `plural` then chooses between "they" and "it" in it.
    std::string name;
    bool plural = false;
};

// The region becomes `first`, then `gap`, then `second`, each a run of the current paragraphs.
std::vector<Paragraph> reorder(const App& app, std::pair<std::size_t, std::size_t> first,
                               std::pair<std::size_t, std::size_t> gap,
                               std::pair<std::size_t, std::size_t> second) {
    const auto& ps = app.doc.paragraphs;
    std::vector<Paragraph> out;
    for (const auto& [from, to] : {first, gap, second}) {
        // The paragraphs are copied, so the document is untouched if `begin_edit` later refuses.
        out.insert(out.end(), ps.begin() + static_cast<std::ptrdiff_t>(from),
                   ps.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return out;
}

// Lays out the exchange of the block [b0, b1) with its neighbour [n0, n1), keeping the gap
// between them in place.
void exchange(const App& app, Plan& plan, bool up, std::size_t b0, std::size_t b1, std::size_t n0,
              std::size_t n1) {
    plan.block_first = b0;
    plan.block_end = b1;
    if (up) {
        plan.region_first = n0;
        plan.region_end = b1;
        // The block lands where the neighbour began. With the neighbour at [2, 4), a gap at [4, 5)
        // and the block at [5, 7), the shift is -3 and the block starts at 2.
        plan.shift = -static_cast<std::ptrdiff_t>(b0 - n0);
        plan.replacement = reorder(app, {b0, b1}, {n1, b0}, {n0, n1});
    } else {
        plan.region_first = b0;
        plan.region_end = n1;
        // The block must end where the neighbour ended. With the block at [2, 4), a gap at [4, 5)
        // and the neighbour at [5, 7), the shift is 3 and the block starts at 5.
        plan.shift = static_cast<std::ptrdiff_t>(n1 - b1);
        plan.replacement = reorder(app, {n0, n1}, {b1, n0}, {b0, b1});
    }
}

std::string screenplay_block_name(const App& app, std::size_t b0, std::size_t b1, bool& plural) {
    const auto& ps = app.doc.paragraphs;
    plural = false;
    if (b1 - b0 == 1) return "Paragraph";
    std::size_t speeches = 0;
    std::size_t i = b0;
    // Steps from speech to speech. `i` ends exactly on `b1` only when the block is made of whole
    // speeches with nothing between them; an action line in the block stops the walk early.
    while (i < b1 && ps[i].kind == K::Character) {
        i = speech_from_cue(app, i).second;
        ++speeches;
    }
    if (i == b1 && speeches >= 2) {
        plural = true;
        return "Speeches";
    }
    if (i == b1) {
        if (const auto name = cue_name(ps[b0].text())) return fmt::format("{}'s speech", *name);
        return "Speech";
    }
    // `speech_bounds` gives the last paragraph itself, not the one after it, hence the added one.
    // This case is a block of speech paragraphs that does not open with a cue.
    if (in_speech(ps[b0].kind) && speech_bounds(app, b0).second + 1 == b1) return "Speech";
    plural = true;
    return "Paragraphs";
}

// Where a position of the selection goes when the block moves: with its paragraph, or, at the
// start of the paragraph just after the block, to just after the block's new place.
Position shifted(const App& app, const Plan& plan, Position at) {
    const auto moved = [&](std::size_t p) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + plan.shift);
    };
    if (at.paragraph >= plan.block_first && at.paragraph < plan.block_end) {
        return {moved(at.paragraph), at.offset};
    }
    if (at.paragraph == plan.block_end && at.offset == 0) {
        const std::size_t after = moved(plan.block_end);
        if (after < app.doc.paragraphs.size()) return {after, 0};
        return {after - 1, app.doc.paragraphs[after - 1].len()};
    }
    return at;
}

std::vector<SpeechPair> same_character_pairs(const App& app) {
    std::vector<SpeechPair> out;
    for (SpeechPair& pair : speech_pairs(app)) {
        // The second cue must come straight after the first speech. With an action line between
        // them the speeches are not neighbours and must not be joined.
        if (pair.same_character && pair.first.second == pair.second.first) {
            out.push_back(std::move(pair));
        }
    }
    return out;
}

}  // namespace

// Cuts the cue at the first space and bracket, so "MARY (V.O.)" gives "MARY". Without one, npos
// makes `substr` take the whole cue. A cue with no name left gives nothing, and callers must allow
// for that.
std::optional<std::string> cue_name(std::string_view cue) {
    const std::size_t paren = cue.find(" (");
    const std::string_view name = trim_white_space(cue.substr(0, paren));
    if (name.empty()) return {};
    return std::string(name);
}

// Pairs each cue with the next one, whatever stands between them, so three cues give two pairs and
// a single cue gives none. `same_character_pairs` narrows this to the pairs that touch.
std::vector<SpeechPair> speech_pairs(const App& app) {
    const auto& ps = app.doc.paragraphs;
    std::vector<SpeechPair> out;
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        if (ps[i].kind != K::Character) continue;
        if (previous) {
            SpeechPair pair;
            pair.first = speech_from_cue(app, *previous);
            pair.second = speech_from_cue(app, i);
            const auto a = cue_name(ps[*previous].text());
            const auto b = cue_name(ps[i].text());
            // Two cues without a name are not the same character. Case is ignored, so "Mary" and
            // "MARY (V.O.)" match.
            pair.same_character = a && b && ascii_lower(*a) == ascii_lower(*b);
            // Built from the paragraphs and not from their positions, so `move_paragraph` still
            // knows a pair again after a move has shifted it.
            std::uint64_t key = 0;
            for (const auto& [from, to] : {pair.first, pair.second}) {
                for (std::size_t k = from; k < to; ++k) key = hash_paragraph(ps[k], key);
                key = hash_paragraph(Paragraph{}, key);  // between the two speeches
            }
            pair.key = key;
            out.push_back(std::move(pair));
        }
        previous = i;
    }
    return out;
}

// Settles the block and its neighbour first, by stanza or by paragraph and speech, and leaves the
// reordered region in `plan`. Only then does it open the edit, so the early returns leave text and
// undo stack alone. In a screenplay it also leaves a `MoveState` from which `move_paragraph` later
// joins speeches.
void move_block(App& app, bool up) {
    const auto& ps = app.doc.paragraphs;
    const std::size_t n = ps.size();
    const bool screenplay = app.preset().screenplay;
    // Taken and cleared at once, so a hold at the scene's edge counts only for the very next move.
    const SceneCrossing crossing = app.scene_crossing;
    app.scene_crossing = {};
    // A move carries on the series only if the undo stack is as deep as the last move left it; an
    // edit that added a record in between starts a new series.
    const bool continues = app.move_chain.on && app.move_chain.depth == app.undo_stack.size();

    Plan plan;
    if (const auto stanzas = selected_stanzas(app)) {
        const auto [s0, s1] = *stanzas;
        // An empty paragraph inside the range means that it spans more than one stanza.
        const bool one = std::none_of(ps.begin() + static_cast<std::ptrdiff_t>(s0),
                                      ps.begin() + static_cast<std::ptrdiff_t>(s1), is_empty);
        plan.name = one ? "Stanza" : "Stanzas";
        plan.plural = !one;
        const auto blank_body = [&](std::size_t i) {
            return ps[i].kind == K::Body && is_empty(ps[i]);
        };
        const auto verse = [&](std::size_t i) {
            return !is_empty(ps[i]) && is_stanza_kind(ps[i].kind);
        };
        std::optional<std::pair<std::size_t, std::size_t>> neighbour;
        if (up) {
            // Steps back over the blank lines that part the stanzas. With the stanza at [5, 7) and
            // a blank at 4, `k` stops at 4 and paragraph 3 is tested for verse. Anything but verse
            // there, such as a heading, leaves no neighbour and ends the move.
            std::size_t k = s0;
            while (k > 0 && blank_body(k - 1)) --k;
            if (k > 0 && verse(k - 1)) neighbour = stanza_bounds(app, k - 1);
        } else {
            std::size_t k = s1;
            while (k < n && blank_body(k)) ++k;
            if (k < n && verse(k)) neighbour = stanza_bounds(app, k);
        }
        if (!neighbour) {
            app.status =
                fmt::format("{}: the {} of the poem already", plan.name, up ? "first" : "last");
            return;
        }
        exchange(app, plan, up, s0, s1, neighbour->first, neighbour->second);
    } else {
        const auto range = app.selection_range();
        std::size_t b0 = range ? range->first.paragraph : app.cursor.paragraph;
        std::size_t last = app.cursor.paragraph;
        if (range) {
            const auto [s, t] = *range;
            // A selection that ends at the very start of a paragraph does not take that paragraph
            // along: from paragraph 3 to offset 0 of paragraph 5 moves only 3 and 4.
            last = t.offset == 0 && t.paragraph > s.paragraph ? t.paragraph - 1 : t.paragraph;
        }
        if (screenplay) {
            // Both ends grow to whole speeches before the edge tests below, so a cursor in the
            // dialogue of the first speech already counts as being at the top.
            b0 = speech_bounds(app, b0).first;
            last = speech_bounds(app, last).second;
        }
        if (up && b0 == 0) {
            app.status = "Already at the top";
            return;
        }
        // `last` is the block's last paragraph itself, so nothing follows the block once `last +
        // 1` reaches `n`.
        if (!up && last + 1 >= n) {
            app.status = "Already at the end";
            return;
        }
        const std::size_t b1 = last + 1;
        if (screenplay) {
            const std::size_t next = up ? b0 - 1 : b1;
            const auto heading = [&](const Paragraph& p) { return p.kind == K::SceneHeading; };
            const std::uint8_t direction = up ? 1 : 0;
            // Holds the block when the next paragraph is a scene heading. It goes through if the
            // press before was held at this same block in this same direction, or if the block
            // carries a heading of its own.
            if (heading(ps[next]) &&
                std::none_of(ps.begin() + static_cast<std::ptrdiff_t>(b0),
                             ps.begin() + static_cast<std::ptrdiff_t>(b1), heading) &&
                !(crossing.direction == direction && crossing.block_start == b0)) {
                app.scene_crossing = {b0, direction};
                app.status = up ? "Top of the scene  ·  Into the scene before (Alt+↑)"
                                : "End of the scene  ·  Into the next scene (Alt+↓)";
                return;
            }
        }
        // The neighbour starts as the single paragraph beside the block. In a screenplay it then
        // grows away from the block to a whole speech, so a move never lands inside someone's
        // lines.
        std::size_t n0 = up ? b0 - 1 : b1;
        std::size_t n1 = up ? b0 : b1 + 1;
        if (screenplay) {
            if (up) {
                n0 = speech_bounds(app, n0).first;
            } else {
                n1 = speech_bounds(app, n0).second + 1;
            }
        }
        if (app.preset().id == "poetry") {
            plan.plural = b1 - b0 > 1;
            plan.name = plan.plural ? "Lines" : "Line";
        } else if (screenplay) {
            plan.name = screenplay_block_name(app, b0, b1, plan.plural);
        } else {
            plan.plural = b1 - b0 > 1;
            plan.name = plan.plural ? "Paragraphs" : "Paragraph";
        }
        exchange(app, plan, up, b0, b1, n0, n1);
    }

    // Anchor and cursor are worked out before the edit, while the plan's indices still describe
    // the document.
    const std::optional<Position> anchor =
        app.anchor ? std::optional(shifted(app, plan, *app.anchor)) : std::nullopt;
    const Position cursor = shifted(app, plan, app.cursor);
    const std::size_t touched = plan.region_end - plan.region_first;
    if (!begin_edit(app, {.first = plan.region_first, .touched = touched})) return;
    // One Ctrl+Z takes back the whole series of moves.
    if (continues) app.undo_stack.back().joined = true;
    std::vector<SpeechPair> pairs_before;
    if (screenplay) {
        // A series keeps the pairs noted before its first move, so speeches that met on the way
        // are still seen as new at the end. This must be read before the paragraphs are rewritten.
        pairs_before = continues && app.move_state ? std::move(app.move_state->pairs_before)
                                                   : same_character_pairs(app);
    }
    auto& paragraphs = app.doc.paragraphs;
    // The sizes match, so nothing outside the region changes its index.
    std::move(plan.replacement.begin(), plan.replacement.end(),
              paragraphs.begin() + static_cast<std::ptrdiff_t>(plan.region_first));
    std::string message =
        fmt::format("{} moved {}  ·  Further (Alt+{})  ·  Back where {} started (Ctrl+Z)",
                    plan.name, up ? "up" : "down", up ? "↑" : "↓", plan.plural ? "they" : "it");
    finish_edit(app, touched, cursor, {.message = message});
    // Put back after `finish_edit`, which is handed only the cursor, so that the next press finds
    // the same selection and moves the same block.
    if (anchor) app.anchor = anchor;
    // The depth is read after the edit is finished, so it includes this move's own record.
    app.move_chain = {true, app.undo_stack.size()};

    if (screenplay) {
        const std::size_t size = plan.block_end - plan.block_first;
        const std::size_t first =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(plan.block_first) + plan.shift);
        // Keeps the block's new range, the message to extend and the undo depth, by which
        // `move_paragraph` can tell whether the text has been edited since.
        app.move_state =
            MoveState{std::move(pairs_before), first, first + size, up, std::move(message),
                      app.undo_stack.size()};
    }
}

// Joins the speeches that the finished moves brought together, then adds the news to the move's
// message. The state is used up on the first call, and nothing is joined if the undo stack has
// changed depth since the move.
void move_paragraph(App& app) {
    if (!app.move_state) return;
    MoveState state = std::move(*app.move_state);
    app.move_state.reset();
    if (app.undo_stack.size() != state.depth || !app.preset().screenplay) return;

    std::vector<SpeechPair> made;
    // Only pairs with a key not seen before the moves are joined, so two speeches of one character
    // that already stood together stay apart.
    for (SpeechPair& pair : same_character_pairs(app)) {
        const bool known =
            std::any_of(state.pairs_before.begin(), state.pairs_before.end(),
                        [&](const SpeechPair& before) { return before.key == pair.key; });
        if (!known) made.push_back(std::move(pair));
    }
    if (made.empty()) return;

    std::string phrases;
    const std::pair<std::size_t, std::size_t> block{state.block_first, state.block_end};
    for (const SpeechPair& pair : made) {
        // The name is there to be read, because `same_character` is true only when both cues have
        // one.
        const std::string name = *cue_name(app.paragraph_text(pair.first.first));
        // Either the moved block is itself one of the two speeches, or it has left the place
        // between them and let them meet; the wording differs.
        if (block == pair.first || block == pair.second) {
            phrases += fmt::format(", joined to {}'s speech beside it", name);
        } else {
            phrases += fmt::format("; {}'s two speeches are one now", name);
        }
    }
    // From the last join back, so the earlier pairs keep their places.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        // Removing the second cue is the whole join: its dialogue then follows straight on the
        // first speech.
        const std::size_t cue = it->second.first;
        // The cue and the paragraph after it, or the cue alone when it ends the document. One of
        // them is erased, hence `touched - 1` below.
        const std::size_t touched = std::min<std::size_t>(2, app.doc.paragraphs.size() - cue);
        Position cursor = app.cursor;
        // A cursor on the cue goes to the start of the paragraph that takes its place; one further
        // down moves up with its text.
        if (cursor.paragraph == cue) {
            cursor = {cue, 0};
        } else if (cursor.paragraph > cue) {
            --cursor.paragraph;
        }
        if (!begin_edit(app, {.first = cue, .touched = touched})) return;
        app.undo_stack.back().joined = true;
        app.doc.paragraphs.erase(app.doc.paragraphs.begin() + static_cast<std::ptrdiff_t>(cue));
        // The erased cue was the last paragraph, so the cursor falls back to the end of what is
        // now the last.
        if (cursor.paragraph >= app.doc.paragraphs.size()) {
            cursor = {app.doc.paragraphs.size() - 1, app.doc.paragraphs.back().len()};
        }
        finish_edit(app, touched - 1, cursor);
    }

    std::string status = std::move(state.status);
    // The phrases go in right after the direction, before the key hints: "MARY's speech moved up,
    // joined to MARY's speech beside it  ·  Further ...".
    for (const std::string_view moved : {" moved up", " moved down"}) {
        if (const std::size_t at = status.find(moved); at != std::string::npos) {
            status.insert(at + moved.size(), phrases);
            break;
        }
    }
    app.status = std::move(status);
}

}  // namespace qw
