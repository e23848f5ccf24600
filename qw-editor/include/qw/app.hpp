#pragma once
// The editor state of one open piece. Plain data with functions over it, changed only on the UI
// thread, so it takes no locks. One App serves the window; it owns further App values for what it
// shows beside or instead of its own piece (a letter, an earlier version, a preview).
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "qw/commands/command.hpp"
#include "qw/commands/desktop_action.hpp"
#include "qw/commands/field.hpp"
#include "qw/commands/guided_tour.hpp"
#include "qw/commands/keys.hpp"
#include "qw/commands/lock_state.hpp"
#include "qw/commands/macros.hpp"
#include "qw/commands/menu.hpp"
#include "qw/commands/pointer.hpp"
#include "qw/commands/pointer_state.hpp"
#include "qw/document.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/move_state.hpp"
#include "qw/edit/position.hpp"
#include "qw/edit/selection.hpp"
#include "qw/edit/undo.hpp"
#include "qw/front_matter.hpp"
#include "qw/letters/letters.hpp"
#include "qw/page.hpp"
#include "qw/preset.hpp"
#include "qw/storage/export_layout.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/versions.hpp"
#include "qw/tools/outline.hpp"
#include "qw/tools/scrapbook.hpp"
#include "qw/typesetter.hpp"
#include "qw/view/reader.hpp"
#include "qw/view/releases.hpp"
#include "qw/view/scrapview.hpp"
#include "qw/view/sheet_camera.hpp"

namespace qw {

struct ImportExtra;
struct View;

using SteadyTime = std::chrono::steady_clock::time_point;

// What the window shows for an App. Two screens are equal when their variants are and, for the
// variants with a payload, their payloads are.
struct Screen {
    struct Writing {
        bool operator==(const Writing&) const = default;
    };
    struct Closing {
        bool operator==(const Closing&) const = default;
    };
    struct Help {
        bool operator==(const Help&) const = default;
    };
    struct Reader {
        bool operator==(const Reader&) const = default;
    };
    struct Menu {
        bool operator==(const Menu&) const = default;
    };
    struct Outline {
        bool operator==(const Outline&) const = default;
    };
    struct Scrapbook {
        bool operator==(const Scrapbook&) const = default;
    };
    struct Field {
        qw::Field field;
        FieldKind kind = FieldKind::NewDocument;
        std::uint8_t contact_line = 0;  // MetaContact only
        bool operator==(const Field& other) const;
    };
    // The card that chooses how to replace: the replacement, the highlighted row (0 all at
    // once, 1 one at a time, 2 whole words) and whether only whole words are replaced.
    struct ReplaceCard {
        std::string replacement;
        std::uint8_t choice = 0;
        bool words_only = true;
        bool operator==(const ReplaceCard&) const = default;
    };
    struct MacroKey {
        bool operator==(const MacroKey&) const = default;
    };
    struct MacroName {
        bool operator==(const MacroName&) const = default;
    };
    struct Page {
        std::size_t index = 0;
        bool operator==(const Page&) const = default;
    };
    struct QuickPaste {
        std::size_t index = 0;
        bool operator==(const QuickPaste&) const = default;
    };
    struct Accents {
        std::size_t index = 0;
        char32_t character = 0;
        bool operator==(const Accents&) const = default;
    };
    // Replacing one match at a time: the replacement, how many were replaced so far, and
    // whether only whole words are replaced.
    struct ReplacingOneByOne {
        std::string replacement;
        std::uint64_t done = 0;
        bool words_only = true;
        bool operator==(const ReplacingOneByOne&) const = default;
    };
    struct BroughtInBefore {
        std::filesystem::path file;
        std::filesystem::path piece;
        std::string date;
        std::uint8_t byte = 0;
        bool operator==(const BroughtInBefore&) const = default;
    };
    struct LetterPreview {
        bool operator==(const LetterPreview&) const = default;
    };

    // In this order: the variant's index is the screen's number.
    using Variant = std::variant<Writing, Closing, Help, Reader, Menu, Outline, Scrapbook, Field,
                                 ReplaceCard, MacroKey, MacroName, Page, QuickPaste, Accents,
                                 ReplacingOneByOne, BroughtInBefore, LetterPreview>;
    Variant value;

    Screen() = default;
    template <class T>
    requires std::is_constructible_v<Variant, T&&> &&
        (!std::is_same_v<std::remove_cvref_t<T>, Screen>)Screen(T&& v)
        : value(std::forward<T>(v)) {}

    std::size_t number() const { return value.index(); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value);
    }
    template <class T>
    T* get() {
        return std::get_if<T>(&value);
    }

    bool eq(const Screen& other) const { return value == other.value; }
    bool operator==(const Screen& other) const { return eq(other); }
    Screen clone() const { return *this; }
};

// The saved screen when there is one (its box is freed), else the fallback.
Screen restore_saved_screen(std::unique_ptr<Screen> saved, Screen fallback);

// One row of the writing view, in reading order.
struct LayoutRow {
    enum Kind : std::uint32_t { LaidLine = 0, Blank = 1, Mark = 2, PageBreak = 3 };
    std::uint32_t kind = LaidLine;
    // Laid lines and marks: the page's index in the layout; page breaks: the number of the page
    // that ends here.
    std::uint64_t page = 0;
    // Laid lines: the line's place among the page's placed lines; marks: among its mark lines.
    std::uint64_t index = 0;

    bool operator==(const LayoutRow&) const = default;
};

// Which clips the scrapbook screen lists.
struct ClipsScope {
    enum class Kind : std::uint8_t { ThisPiece, All, Sources, OnePiece };
    Kind kind = Kind::ThisPiece;
    std::string piece;  // OnePiece: its name

    bool operator==(const ClipsScope&) const = default;
};

// Whose signature a letter shown by an App bears.
struct SignatureOwner {
    enum class Kind : std::uint8_t { None, First, Second, Named, Sample };
    Kind kind = Kind::None;
    std::string name;                         // Named
    std::optional<SignaturePicture> picture;  // First and Second, when the picture exists
};

// What stands in a letter's signature space: nothing, the built-in picture, pen strokes, the
// bytes of a PNG picture, or the sample letter's strokes.
struct SignatureMark {
    enum class Kind : std::uint8_t { None, Builtin, Drawn, PictureFile, Sample };
    Kind kind = Kind::None;
    std::vector<unsigned char> picture;  // PictureFile: the PNG's bytes
};

struct TypingStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const TypingStyle&) const = default;
};

// The end of a selection a style was just switched on over, with the style's flag set.
struct StyleSwitch {
    Position at;
    bool bold_off = false;
    bool italic_off = false;
    bool underline_off = false;
};

struct TimedText {
    std::string text;
    SteadyTime at;
};

// The cue that resume_speaker last put back.
struct CueChange {
    std::size_t paragraph = 0;
    std::string speaker;
};

// Kind changes: the paragraph whose kind was last changed, with the undo pushes counted right
// after, so it counts as untouched until another record is pushed.
struct KindChangeMark {
    std::size_t paragraph = 0;
    std::uint64_t pushes = 0;
};

// A new piece that waits only for the writer's name.
struct PendingNewPiece {
    std::filesystem::path path;
    std::string preset_id;
    std::string title;
};

// The paragraph and moment of the last kind change, for the writing view's brief flash.
struct KindFlash {
    std::size_t paragraph = 0;
    SteadyTime at;
};

struct PiecePreview;

// A visit to the printed-page view, recorded for the usage statistics when it ends.
struct PageVisit {
    std::string via;  // "menu bar", "menu" or "key"
    std::uint64_t pages = 0;
    std::uint32_t turns = 0;
    std::uint32_t wheel_turns = 0;
    std::uint32_t stuck_keys = 0;
};

// The first Delete on a row of Your writing, armed for that piece until the second.
struct PendingThrow {
    std::filesystem::path piece;
    SteadyTime at;
};

// What the front pages were computed from, and the pages.
struct FrontMatterCache {
    // Held, not just compared by address, so a freed list's address can't be taken for it.
    SharedPages pages_identity;
    Metadata metadata;
    std::optional<std::string> title;
    std::string_view preset_id;
    std::vector<std::string> poetry_headings;
    std::vector<FrontPage> pages;
};

// The seal of the letter an App shows. Plain: a letter without one (the preview, a posted
// letter read back, the letter being answered); Sealed: not opened yet; Broken: broken at
// `broken_at`, from which the painters play the cracking; Opened: shown earlier, open at once.
struct SealState {
    enum class Kind : std::uint8_t { Plain, Sealed, Broken, Opened };
    Kind kind = Kind::Plain;
    SteadyTime broken_at{};  // of Broken only

    static SealState sealed() { return {Kind::Sealed, {}}; }
    static SealState broken(SteadyTime at) { return {Kind::Broken, at}; }
    static SealState opened() { return {Kind::Opened, {}}; }
    bool is(Kind k) const { return kind == k; }
};

// A posted letter being read back: the menus that come back when it is left, the posted
// piece's path and its "Posted to …" line.
struct PostedView {
    std::vector<qw::Menu> menus;
    std::filesystem::path path;
    std::string line;
};

// The lock an App holds on its piece. Moving it leaves the source empty, so a moved-from App
// holds no lock; assigning over it releases the lock it held first.
struct HeldPieceLock : std::optional<PieceLock> {
    using std::optional<PieceLock>::optional;
    using std::optional<PieceLock>::operator=;
    HeldPieceLock() = default;
    HeldPieceLock(const HeldPieceLock&) = delete;
    HeldPieceLock& operator=(const HeldPieceLock&) = delete;
    HeldPieceLock(HeldPieceLock&& other) noexcept;
    HeldPieceLock& operator=(HeldPieceLock&& other) noexcept;
    ~HeldPieceLock();

    // Takes the lock out and releases it (the file goes only while it still names this process
    // and token).
    void release();
};

// A document laid out as an `App` lays it out when it is made: the document as the App keeps it,
// its typesetter and the layout. Made from nothing but the document, on any thread.
struct LaidOutPiece {
    Document doc;
    Typesetter typesetter;
    std::shared_ptr<const PageLayout> layout;

    static LaidOutPiece of(Document document);
};

struct App {
    // Declared first so that move-assignment releases the old lock before anything else changes.
    HeldPieceLock piece_lock;

    Document doc;
    std::optional<std::filesystem::path> path;
    Typesetter typesetter;
    // The paragraphs the edit under way began on (first and how many), which the typesetter is
    // told when it ends.
    std::optional<ParagraphEdit> edit_under_way;
    std::shared_ptr<const PageLayout> layout;
    std::vector<LayoutRow> rows;
    std::vector<std::vector<std::size_t>> line_rows;  // per laid paragraph, per line: its row
    Scrapbook scrapbook;
    std::optional<Tour> tour;
    std::optional<Tour> tour_aside;
    // Of the tour and the app lock: the steps new in this version (until their tour starts), the
    // Mac key names, the free columns beside the printed page that the painter found, when the
    // lock last opened (monotonic) and when the window last lost the focus (wall clock).
    std::vector<TourStep> pending_new_steps;
    bool mac_keys = false;
    std::optional<std::size_t> page_free_columns;
    std::optional<SteadyTime> unlocked_at;
    std::optional<std::chrono::system_clock::time_point> away_since;
    std::vector<ReleaseEntry> releases;
    std::optional<TimedText> timed_message;
    // Per body row of the writing view: the writing row it shows, none for the others.
    std::vector<std::optional<std::size_t>> visible_rows;
    std::unique_ptr<App> writing_app;  // kept aside while this App shows an earlier version
    std::optional<std::string> earlier_version;
    std::optional<std::string> clipboard_out;
    std::optional<std::string> last_copied;
    std::string find_text;     // what Find, Find next and Find previous look for
    std::string replace_text;  // what Replace looks for
    std::vector<UndoRecord> undo_stack;
    std::vector<UndoRecord> redo_stack;
    Screen screen;
    // The menu filling the window on the Menu screen, and those under it, the last one first to
    // come back.
    std::optional<qw::Menu> menu;
    std::vector<qw::Menu> menu_stack;
    std::optional<qw::Outline> outline;
    std::optional<ScrapbookScreen> scrapbook_screen;
    ClipsScope clips_scope;
    std::vector<std::string> scrap_sources;
    ReaderDocument reader_document;  // what the reader shows; empty when nothing is read
    std::unique_ptr<Screen> saved_screen;
    std::unique_ptr<App> letter_app;
    // The letter just closed, kept for its page's way back, and whether that way leads beside
    // the writing; the next writing frame takes both.
    std::unique_ptr<App> closing_letter;
    bool closing_to_beside = false;
    std::vector<Letter> letters_waiting;
    std::vector<Letter> letters_read;
    std::optional<std::string> open_letter_id;  // recorded as read when the letter is left
    std::vector<Document> stack;                // the Your letters stack, newest first
    // Of the letters shown: how many at the head of letters_waiting were shown before (turned
    // back over); the place in the Your letters stack; the serials of the letter list and of
    // the stack, which the painters key their sheet pictures by; whether the open letter is
    // the first this copy ever shows; whether the last letter key was a zoom key.
    std::size_t letters_turned_back = 0;
    std::size_t read_again_index = 0;
    std::uint64_t letters_serial = 0;
    std::uint64_t read_again_serial = 0;
    bool first_letter_ever = false;
    bool zoom_hint = false;
    std::optional<PostedView> posted_view;
    std::optional<Document> pending_letter;
    // The letter App drawn beside the writing while a letter is answered: the id last shown, and
    // the App kept with the id it was built for.
    struct AnsweredView {
        std::string shown_id;
        std::optional<std::pair<std::string, std::unique_ptr<App>>> letter;
        // Which building of the letter App this is: letters attached one after another share
        // an id, so a picture of one is known from a picture of the next by this.
        std::uint64_t built = 0;
    };
    AnsweredView answered_view;
    // The last answer of the lookup by name, with the salutation name and the letters' stamp it
    // was worked out for.
    struct AnsweredLookup {
        std::optional<std::string> name;
        std::uint64_t stamp = 0;
        std::optional<Letter> answer;
    };
    mutable std::optional<AnsweredLookup> answered_lookup;
    std::size_t answered_page = 0;  // where the letter being answered was last hidden
    SignatureOwner signature_owner;
    ExportLayouts export_layouts;
    std::unique_ptr<Screen> field_screen;
    std::optional<std::string> update_notice;
    std::optional<std::string> offered_update;
    std::optional<std::string> export_format;
    std::optional<std::array<std::string, 3>> save_request;
    std::optional<std::string> prompt_reply;
    std::optional<std::string> chosen_folder;
    std::optional<std::string> rename_path;
    std::unique_ptr<PiecePreview> preview;
    std::optional<Metadata> title_page_backup;
    mutable std::optional<FrontMatterCache> front_matter_cache;
    mutable LayoutCache layout_cache;
    std::optional<MoveState> move_state;
    std::optional<CueChange> cue_change;
    std::optional<TimedText> list_search;
    std::optional<std::pair<std::string, std::string>> prompt_texts;
    std::optional<std::vector<KeyEvent>> recording;
    MacroStore macro_table;
    std::optional<std::string> status;
    Settings settings;
    std::vector<VersionEntry> version_list;  // History as last shown, newest first
    std::string sync_report;
    std::vector<std::string> list_paths;
    std::vector<std::filesystem::path> waste_entries;   // the thrown-away pieces listed
    std::vector<std::filesystem::path> posted_entries;  // the posted letters listed
    std::optional<Document> answered_letter;  // the letter this piece answers, when attached
    std::optional<TimedText> list_message;
    std::optional<std::string> switch_to;
    std::optional<std::string> saved_text;
    std::vector<std::string> remotes;
    std::optional<std::string> cloud_remote;

    // Plain fields of the editing core.
    Position cursor;
    std::optional<Position> anchor;
    std::optional<std::size_t> saved_depth = 0;
    std::uint64_t edit_count = 0;
    bool modified = false;
    bool always_modified = false;
    std::optional<SteadyTime> modified_since;
    bool newer_format = false;
    bool unreadable = false;
    std::optional<StyleSwitch> style_switch;
    TypingStyle typing_style;
    std::optional<std::size_t> fresh_heading;
    bool typing_run = false;
    std::uint64_t undo_pushes = 0;
    std::size_t word_total = 0;  // kept by after_edit; word_count() counts afresh
    // What each paragraph adds to word_total, and the typesetter's pagination it follows: after
    // an edit only the paragraphs that pagination laid out again are counted.
    std::vector<std::uint64_t> paragraph_words;
    std::optional<std::uint64_t> words_counted_at;
    std::size_t chars_per_line = 0;
    FieldKind folder_purpose = FieldKind::NewDocument;
    bool is_home = false;  // the start screen's App
    bool letter_doc = false;
    bool preview_doc = false;
    std::uint8_t numbering = 0;
    std::optional<bool> auto_numbering;
    std::optional<std::uint64_t> renumber_hash;
    std::uint8_t page_view_mode = 2;  // 2: none
    std::optional<std::pair<Position, Position>> last_match;
    std::uint64_t created = 0;
    std::uint64_t menu_version = 0;
    std::optional<std::string_view> version;
    bool eink = false;
    LockState lock_state;
    SheetCamera sheet_camera;
    std::uint64_t recovery_edit_count = 0;
    SealState seal_state;

    // Plain fields of the editing operations.
    std::optional<Length> goal_x;             // the column Up and Down keep
    std::optional<SteadyTime> last_typed_at;  // when typing last reached its grouping step

    // Selecting and moving text.
    std::optional<Position> collapse_point;  // where a selection last shrank away at its front
    std::optional<ParagraphSnap> paragraph_snap;
    MoveChain move_chain;
    SceneCrossing scene_crossing;

    // Of the chapter commands: the chapter heading just made, as (undo_pushes, undo depth)
    // right after it, so the key handling can tell nothing happened since; and a crosshead put
    // before text that follows it, for Enter on that crosshead.
    std::optional<std::pair<std::uint64_t, std::size_t>> new_chapter_mark;
    std::optional<std::size_t> crosshead_before_text;

    // Switches and times of the neighbouring subsystems that these operations read.
    bool saves_settings = true;       // a window's own editor state; false from from_doc
    bool folder_chosen = false;       // a new writing folder was chosen in this run
    bool may_show_letters = false;    // this copy shows letters at closing
    bool letters_at_closing = false;  // letters were shown instead of closing
    std::optional<SteadyTime> autosave_failed_at;     // the last save failed
    std::optional<SteadyTime> page_key_at;            // a key noted on the page view
    mutable std::optional<SteadyTime> page_shown_at;  // when the page view first showed

    // Plain fields of opening and saving.
    bool read_only_file = false;                  // nobody may write the file: saving refuses
    std::optional<std::int64_t> saved_at;         // the file's time as read or last written
    bool save_failed = false;                     // the last save of the piece failed
    std::optional<std::string> version_failure;   // why the last save kept no version it was due
    std::int64_t opened_at = 0;                   // seconds since 1970
    std::optional<SteadyTime> last_version_at;    // the last save that asked for a version
    std::optional<SteadyTime> last_sync_at;       // the last save that ran the sync command
    bool wait_for_sync = false;                   // saves wait for git and the sync command
    bool autosaved_since_full_save = false;       // a version and sync are still owed
    SteadyTime last_change_at = monotonic_now();  // when the last recovery copy was queued

    // Switches of the prompts and the letter Apps.
    bool feedback_open = false;             // the feedback note is being written
    bool screenshot_wanted = false;         // the feedback note takes a screenshot
    bool screenshot_pending = false;        // and it is still to be taken
    bool file_dialogs = false;              // the shell may show its file and folder dialogs
    bool letter_preview = false;            // the letter preview is offered
    std::uint8_t letter_preview_state = 2;  // of an App showing a letter; 2: none

    // Switches the desktop shell sets for the window's editor state, and what the key handling
    // and the views share.
    bool lock_available = false;     // the desktop can check the writer's identity
    bool updates_available = false;  // the Settings menu offers the usage and update rows
    bool shortcuts_shown = false;    // the Shortcuts panel shows beside the writing
    bool help_beside = false;        // the help list shows beside the writing
    std::size_t reader_top = 0;      // the Help and Reader screens' scroll, in rows
    // The find match shown by the last find step, as (start, end); it lives one further key,
    // moving into last_match at the start of each.
    std::optional<std::pair<Position, Position>> current_match;
    bool letter_handed_over = false;         // a letter is being handed to the arrival animation
    bool answered_letter_open = false;       // the letter being answered is drawn over the writing
    std::size_t pending_letter_page = 0;     // the page of the pending letter to show first
    std::optional<SteadyTime> last_page_at;  // the writer tried to turn past a letter's end

    // Of the painters.
    bool pages_side_by_side = false;  // the page view last drew two pages side by side
    // The letter's arrival over the page view: 0 not shown yet, 1 showing, 2 shown. A letter's
    // App starts at 0; the writer's own pieces count as shown.
    std::uint8_t arrival_phase = 2;
    bool is_letter = false;        // a letter shown by the letters screen
    SignatureMark signature_mark;  // what the painters draw in the signature space

    // Of the menus and the command dispatcher.
    std::optional<KeptMenus> menu_kept_aside;  // while a screen opened from a menu shows
    bool running_menu_command = false;         // a command chosen in a menu runs
    bool menu_from_writing = false;  // the main menu lies under a submenu opened from the writing
    std::optional<std::size_t> return_page;  // the page view to go back to from the menu
    std::optional<SteadyTime> menu_left_at;  // when Esc last closed the menu to the writing
    bool page_view_from_print_menu = false;  // Esc on the page goes back to Print and export
    bool zoomable = false;                   // the shell lets the text size change
    bool reveal_codes = false;
    bool jump_to_cursor = false;       // the writing view places the cursor's row afresh
    bool edited_this_session = false;  // a key on the writing added to the undo history
    bool name_from_settings = false;   // the name prompt goes back to Settings
    bool show_deleted = false;         // Your writing shows the thrown-away pieces
    bool show_posted = false;          // and the posted letters
    // Of Your writing, waste paper and History: the version History found the piece opened with;
    // the last piece thrown away, as (where it lies now, where it was); the open piece itself was
    // thrown away and the window moves on.
    std::optional<std::size_t> opened_version;
    std::optional<std::pair<std::filesystem::path, std::filesystem::path>> last_thrown;
    bool left_piece = false;
    std::optional<SteadyTime> snippets_hint_at;   // "No snippets waiting" shows for a second
    std::optional<std::size_t> new_piece_preset;  // of the piece being named, among the nine
    std::uint32_t swallow_save_answers = 0;       // the next "y" or Enter presses after F10

    // Requests the desktop shell takes and clears after the key.
    bool update_check_requested = false;
    bool choose_folder_requested = false;
    bool bring_in_requested = false;
    bool identity_check_requested = false;
    std::optional<std::filesystem::path> pdf_to_open;

    // Of the key handling.
    std::uint64_t key_count = 0;    // every key handed to handle_key
    Key last_key;                   // the last key that reached the writing screen's own keys
    std::uint8_t home_presses = 0;  // Home presses in a row, up to 2
    std::optional<SteadyTime> menu_opened_by_esc_at;
    bool swallow_next_key = false;  // set on the App built for an arriving letter
    std::optional<PageVisit> page_visit;
    std::optional<SteadyTime> stuck_key_at;  // a page key last found no page to turn
    bool wheel_turning = false;              // a wheel page turn runs through handle_key
    std::uint8_t last_unlock_answer = 255;   // the last answer of the identity check; 255: none
    std::optional<std::chrono::system_clock::time_point> left_window_at;
    std::optional<PendingThrow> pending_throw;
    std::optional<PasteRecord> last_paste;   // left by the last paste
    std::optional<PasteRecord> just_pasted;  // the paste before this key, while it may be swapped
    bool key_handed_on = false;  // a closing screen handed the key on to the one beneath

    // Of the tick.
    bool feedback_pending = false;  // a note for the suggestions box is being sent
    std::optional<std::chrono::nanoseconds> letters_look_idle;  // the idle time of the last look
    bool letters_looked_on_menu = false;
    std::optional<std::uint64_t> saved_minutes_ago;  // for the status line
    // A drag held beyond the view's edge, which the tick keeps scrolling.
    std::optional<SelectUnit> drag_unit;
    std::optional<std::pair<Position, Position>> drag_origin;        // what the press selected
    std::optional<std::pair<std::int64_t, std::int64_t>> drag_edge;  // (-1 above, 1 below; column)
    std::optional<SteadyTime> drag_step_at;
    std::optional<std::size_t> pinned_top;  // the writing view's first line, held
    std::size_t view_top = 0;               // the writing view's first shown line

    // Of the views.
    std::size_t view_height = 0;       // the body rows the last View was asked for
    std::size_t panel_top = 0;         // the first entry of the list beside the writing shown
    std::size_t panel_rows = 0;        // the rows that list can show, written every frame
    std::size_t window_columns = 0;    // the whole interface's width in cells, from the painter
    bool erase_symbol_glyphs = false;  // "⌫" is written as the two cells of the key symbol
    // Of the prompts: a new piece waiting for the writer's name, and the title page edited on
    // the prompt line (opened from the writing with Up).
    std::optional<PendingNewPiece> pending_new_piece;
    bool title_page_on_prompt_line = false;
    // Of the updater: the offered update waits to be installed (clear: it is in place and a
    // restart brings it), and how far a download has come, 0 to 1.
    bool update_ready = false;
    std::optional<float> update_progress;
    // The writer asked for the check under way, so its outcome is said on the status line; and
    // when the last check that found nothing came back (monotonic), which answers a second ask
    // for a while without asking the server again.
    bool update_asked = false;
    std::optional<SteadyTime> empty_check_at;
    // Applied last to every View the App builds (tests hand in their own View through it).
    std::function<void(View&)> view_hook;

    // Builds the state around a document. Never fails: an unknown preset is typeset as the
    // default one, missing scrapbook, macros or settings give empty values.
    App(Document document, std::optional<std::filesystem::path> path);
    App(LaidOutPiece piece, std::optional<std::filesystem::path> path);
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    // Releases the piece's lock before anything else is dropped.
    ~App();

    // An App that shows a letter or a preview, opened on its first page.
    static App from_doc(Document document);
    // The home App of the start screen.
    static App home();
    // The first App at program start: the newest piece that opens, else the home App.
    static App start();

    // The stretch between anchor and cursor, ordered; none when they coincide or there is no
    // anchor.
    std::optional<std::pair<Position, Position>> selection_range() const;
    const Preset& preset() const { return *typesetter.preset; }

    // The page queries.
    void build_rows();
    std::size_t row_of_position(std::size_t paragraph, std::size_t offset) const;
    bool cursor_on_first_row() const;
    std::vector<FrontPage> front_matter() const;
    // The same, from the cache without a copy; valid until the next query of the front pages.
    const std::vector<FrontPage>& front_pages() const;
    std::size_t front_matter_page_count() const;
    std::size_t page_count() const;
    // A front page, a layout page (shared with the layout, not copied), or an empty page.
    std::shared_ptr<const qw::Page> page_at(std::size_t index) const;
    static std::pair<std::size_t, std::size_t> page_position(const App* app);
    // The page view's arrows: whether earlier pages only (0) or a following page (1) can be
    // turned to, or nothing shows (2); and the seconds on the arrows' own clock, which starts one
    // second after the last page key (at a later stuck key), or when the view first showed while
    // no page key was noted.
    struct PageArrows {
        std::uint8_t state = 2;
        float seconds = 0;
        bool operator==(const PageArrows&) const = default;
    };
    PageArrows page_arrow_state() const;
    // The page-view mode the painters are handed: the endpapers' byte only while a spread of a
    // two-sided piece shows on the Page screen, else 2.
    std::uint8_t shown_page_view_mode() const;
    struct SignatureBox {
        Length x = 0;
        Length top = 0;
        Length bottom = 0;
        bool operator==(const SignatureBox&) const = default;
    };
    std::optional<SignatureBox> signature_box(std::size_t page_index) const;
    std::optional<std::uint64_t> marbling_seed();
    std::size_t word_count() const;
    // What paragraph `i` adds to the piece's word count.
    std::uint64_t counted_words(std::size_t i) const;
    // word_total after a pagination, counting only the paragraphs it changed.
    void update_word_total();
    void apply_preset();
    // The style flags shown at the cursor, or none (nothing to show).
    std::optional<TypingStyle> cursor_styles() const;
    std::optional<std::string> active_style_names() const;
    bool in_writing_view() const;
    Position end_of_previous_paragraph(std::size_t paragraph) const;
    // The end of the last paragraph.
    Position end_of_piece() const;
    bool tour_waits_for_page_turn() const;

    // The piece's identity and its folders.
    std::string file_name() const;
    std::string file_stem() const;
    std::optional<std::string> piece_title() const;
    std::pair<std::string, std::string> piece_name_and_path() const;
    std::filesystem::path writing_dir() const;
    std::filesystem::path folder_of_piece() const;
    // The first free name for a new piece of that name in folder_of_piece (which is made), the
    // name reduced to one safe file-name component; without the ".qw".
    std::string free_piece_name(std::string_view name) const;
    std::filesystem::path free_piece_path(std::string_view name) const;
    std::vector<std::pair<std::string, std::filesystem::path>> folder_choices() const;
    std::size_t index_of_current_folder(
        const std::vector<std::pair<std::string, std::filesystem::path>>& rows) const;
    // The first word of the writer's name; none without one.
    std::optional<std::string> author_words() const;
    void save_now();
    Screen close_requested();
    Screen letters_or_screen(Screen requested);

    // Of the storage layer: opening. On success the opened piece takes this App's place; on
    // failure this App is left as it was.
    std::expected<void, std::string> open_piece(const std::filesystem::path& piece,
                                                bool as_writers_piece);
    std::expected<void, std::string> open_piece_at(const std::filesystem::path& file);
    std::optional<std::filesystem::path> backup_copy_path() const;

    // Bringing files in: the path to open for a file not brought in before, the keys of the
    // card that offers the piece a file became, and the chooser for a piece of no known kind.
    std::optional<std::filesystem::path> bring_in_file(const std::filesystem::path& file);
    DesktopAction brought_in_before_key(const KeyEvent& key);
    void ask_what_it_is();
    // Keeps a brought-in file's notes, cut passages and synopses in the scrapbook; gives the
    // tail of the message that says so, or the empty text.
    std::string keep_brought_in_extras(const std::vector<ImportExtra>& extras);

    // Saving.
    std::expected<void, std::string> save_piece(SaveOptions options);
    // The save itself, which save_piece runs and notes the outcome of.
    std::expected<void, std::string> write_piece(SaveOptions options);
    bool save_untitled();
    void run_save_command();
    std::expected<void, std::string> save_and_sync();

    // Recovery copies.
    void keep_recovery_copy(std::chrono::nanoseconds idle);
    struct RecoveryCopy {
        Document doc;
        std::optional<std::chrono::system_clock::time_point> taken_at;
        // The stamp of the saved text the copy was taken over; none in copies of earlier
        // programs.
        std::optional<std::string> made_over;
    };
    // The copy when it holds something the piece doesn't (apart from its cursor).
    std::optional<RecoveryCopy> read_recovery_copy() const;
    // The copy as it stands, whatever it holds.
    std::optional<RecoveryCopy> read_recovery_file() const;
    // True when the copy's work was put back.
    bool restore_unsaved();
    void forget_recovery_copies();

    // Autosave and leaving.
    void autosave();
    void save_before_leaving();
    void before_exit();
    // Screen::Closing when the window may close; any other screen when it stays (App.screen
    // then shows the leave question or the writing).
    Screen rescue_unsaved_words();
    // True when the writer chose to leave.
    bool answer_leave_question(const KeyEvent& key);
    void save_before_switching(const std::filesystem::path& piece);
    std::optional<std::filesystem::path> save_then_open(const std::filesystem::path& file);
    // Saves, then shows Your writing: the answer of the command it runs.
    DesktopAction save_then_open_menu();

    // The cloud back-up page.
    void show_backup_setup();

    void restore_list_place();
    void use_writing_folder(const std::filesystem::path& folder);

    // Of the commands: carries out one command; nothing at all while the lock is not open.
    DesktopAction run_command(const Command& command);
    // Makes the menu the one on the screen, its chosen row kept within its rows.
    void install_menu(qw::Menu list);
    // The main menu of this App, every adjustment applied.
    qw::Menu menu_entries() const;
    // Puts the main menu under the menu about to be installed.
    void show_menu();
    // A key while a menu fills the window.
    DesktopAction menu_key(const KeyEvent& key);
    // PutBack, ToggleDeleted and TogglePosted chosen in Your writing.
    DesktopAction writing_list_command(const Command& command);
    // Closes a screen shown over another: the saved screen, else the writing.
    void return_to_saved_screen();
    // A key while an earlier version is read in this App; none when it goes on as usual.
    std::optional<DesktopAction> reading_version_key(const KeyEvent& key);
    // Settings over the main menu, for the prompts that go back there.
    DesktopAction open_more_menu();

    // The View of a frame with `height` body rows.
    View view(std::size_t height);

    // Of the key handling: every key of the window, the routing by screen, the printed-page
    // visits, the periodic tick and the screen text kept across a restart.
    DesktopAction handle_key(const KeyEvent& key);
    DesktopAction dispatch_key(const KeyEvent& key);
    void begin_page_visit(std::string_view via);
    // True when a new frame is needed.
    bool tick(std::chrono::nanoseconds idle);
    std::optional<std::chrono::nanoseconds> next_wake(std::chrono::nanoseconds idle) const;
    std::string screen_name() const;
    void restore_screen(std::string_view text);

    // Settings of the piece, each one undoable change of the metadata; false when the piece is
    // read-only (the status line then says so).
    bool set_chapter_ornament(std::string_view id);
    bool set_scene_numbers(bool on_now);
    bool set_drop_caps(std::uint8_t lines);
    bool set_piece_setting(std::string_view key, std::string_view value);

    // Of Your writing, waste paper and History.
    std::optional<std::string> writing_list();
    void new_piece_choices(std::vector<MenuEntry>& rows) const;
    void show_history();
    void restore_version(std::size_t row);
    void version_choices(std::size_t row);
    void read_old_version(std::size_t row);
    void show_waste_paper();
    void put_back_piece(std::size_t row);
    void throw_away_piece(std::size_t index);
    void take_back_out();
    DesktopAction remember_list_place(std::size_t row);

    // Of the settings screens and export.
    std::string text_size() const;
    qw::Menu layout_touches() const;
    void choose_layout(std::size_t preset);
    std::vector<MenuEntry> storage_page() const;
    void start_export(std::string_view format);
    void step_export_layout(bool forward);
    void export_layout_hint(qw::Menu& menu) const;
    // The layout a copy in that format takes, and writing the copy at `path`, reported in the
    // status line.
    const Preset& export_layout_preset(std::string_view format) const;
    void export_piece(std::string_view format, const std::filesystem::path& path, bool from_dialog);

    // Of macros, the tour and the app lock.
    void macro_key_start();
    // Of macros, the pointer and the wheel: the keys of the two macro screens, playing a macro
    // (the answer of the first of its keys that asks the shell for something), the wheel's
    // page turn, and what they keep between events.
    DesktopAction macro_key(const KeyEvent& key);
    void macro_name_key(const KeyEvent& key);
    DesktopAction play_macro(char32_t name);
    void wheel_page_turn(std::int64_t steps);
    char32_t recording_macro_name = 0;
    bool playing_macro = false;
    std::optional<LastClick> last_click;
    std::uint64_t drag_edit_count = 0;  // the edit count at the drag's press
    float wheel_rest = 0.0F;
    std::int64_t wheel_sum = 0;
    std::optional<SteadyTime> wheel_turned_at;
    void start_tour();
    void end_tour(std::string_view how);
    bool maybe_start_tour(std::string_view id, bool again = false);
    bool lesson_may_show(std::string_view id) const;
    // The tour's ids done before ("turn" after three page turns), the piece's kind of tour, the
    // start by itself on the writing screen and the lessons offered after every key.
    std::vector<std::string> tour_done_items() const;
    std::optional<TourKind> piece_tour_kind() const;
    void start_tour_by_itself();
    void offer_lessons();
    void lock_now();
    void cycle_lock_setting(bool forward);
    bool lock_if_away();
    // The lock is available and its flag on; taking it (saving first unless at start); the
    // letters that came while locked; the lock of the App this one replaces in the window.
    bool lock_active() const;
    void take_lock(bool save_first);
    void show_letters_after_unlock();
    void carry_lock_from(const App& before);

    // Of the writing tools.
    DesktopAction prompt_key(const KeyEvent& key);
    void prompt_enter(FieldKind kind, std::uint8_t payload, std::string_view answer);
    // The keys of the replace card and of replacing one at a time, with the values of the screen
    // showing; the second forms with the screen's values handed in.
    DesktopAction replace_card_key(const KeyEvent& key);
    DesktopAction replace_card_key(const KeyEvent& key, std::string replacement, bool words_only,
                                   std::uint8_t choice);
    DesktopAction replace_step(const KeyEvent& key);
    DesktopAction replace_step(const KeyEvent& key, std::string replacement, bool words_only,
                               std::uint64_t done);
    void edit_title_page();
    void up_to_title_page();
    void next_chapter_number_style();
    // Of the title page: one key on the card or on the title-page line; writing one row into the
    // metadata (no undo record); the title or author row unless unchanged; Done on the line; the
    // changes since opening as one undo step; and the metadata put back.
    void title_page_key(FieldKind kind, std::uint8_t contact_line, Field field,
                        const KeyEvent& key);
    void set_title_page_field(FieldKind kind, std::uint8_t contact_line, std::string_view text);
    void apply_title_or_author(FieldKind kind, std::uint8_t contact_line, const Field& field);
    void finish_title_page(FieldKind kind, std::uint8_t contact_line, const Field& field);
    void commit_title_page();
    void cancel_title_page();
    // Of the letters and the page view: the letters screen's line for the open letter or
    // preview; the arrival of a letter this App shows (none: it runs on the painter's clock);
    // and whether the window can take a picture of the screen for a note.
    std::optional<std::string> letter_view() const;
    bool can_take_picture = false;
    void quick_paste();
    bool outline_key(Key key, bool move);
    void find_next();
    void find_previous();
    std::string find_initial_text() const;
    // Every match of the needle, by paragraph and offset; none overlap, none span paragraphs.
    std::vector<std::pair<Position, Position>> all_matches(std::string_view needle,
                                                           bool words_only) const;
    // Makes one of the matches the shown one, the cursor at its end or start, and says which.
    void show_match(const std::vector<std::pair<Position, Position>>& matches, std::size_t index,
                    bool cursor_at_end, bool wrapped);
    // Enter in the Find, Replace and Replace with prompts.
    void find_prompt_enter(FieldKind kind, std::string_view text);
    // Replaces every match from `start` to the end as one undoable edit; the status counts
    // `already_done` too.
    void replace_all(std::string_view replacement, bool words_only, Position start,
                     std::uint64_t already_done);
    // The next match to decide on at or after the cursor, or the end of replacing.
    void next_replace_match(bool words_only);
    // The scrapbook screen opened, then its step of the tour.
    void open_scrapbook();
    void scrapbook_tour_step();
    // The store's entries waiting in the open piece, in store order.
    std::vector<std::size_t> snippets_waiting() const;
    void start_rename(std::size_t row);

    // Of the prompt's keys and Enter: one key with the prompt taken out of the screen; the Esc
    // that closes any prompt; Tab's completion of a path; copy, cut and paste in a field; the
    // scroll of the prompt showing; and Enter for each kind.
    bool kept_text_was_selected = false;  // prompt_reply was all selected when put aside
    void prompt_key(FieldKind kind, std::uint8_t contact_line, Field field, const KeyEvent& key);
    void common_prompt_esc(FieldKind kind);
    void complete_bring_in_path(Field field);
    void field_clipboard(FieldKind kind, Field& field, const KeyEvent& key);
    void refresh_field_scroll(FieldKind kind);
    void new_piece_named(std::string_view text);
    void new_piece_author(std::string_view text);
    void your_name_entered(std::string_view text);
    void piece_place_entered(std::string_view text);
    void save_copy_named(std::string_view text);
    void length_entered(std::string_view text);
    void backup_folder_entered(std::string_view text);
    void bring_in_entered(std::string_view text);
    // The cursor to the start of printed page `page` (counted from 1; 0 is the first).
    void go_to_page(std::uint64_t page);
    void rename_piece(std::string_view typed);
    bool is_open_piece(const std::filesystem::path& piece) const;
    // The folder of the open piece, made when missing.
    std::filesystem::path piece_folder_made() const;
    // Of the suggestions box: keeps a note for the makers and starts sending it.
    void queue_feedback_note(std::string_view note);

    // Of the updater, the usage statistics and the reader.
    std::string updates_setting() const;
    DesktopAction check_for_updates();
    // Opens a document in the reader over the current screen: an empty one changes nothing;
    // off the betas channel the version headings lose their " (beta)" marks.
    void show_in_reader(ReaderDocument document);
    std::string usage_screen_name() const;

    // Of the letters.
    // The unread letters to show now, the server's first; shows nothing.
    std::vector<Letter> load_letters() const;
    void open_letters(std::vector<Letter> letters);
    void put_letters_away();
    void pick_up_waiting_letter();
    bool can_post_letter() const;
    // Whether this copy may write letters, and the preset among the nine a new one takes.
    std::pair<bool, std::size_t> new_letter_preset() const;
    void your_letters_entry(qw::Menu& menu) const;
    void preview_letter();
    // Shows the document as the preview letter: open, without a seal.
    void open_preview(Document letter);
    // Opens one letter of no id without a seal, dropping the letter still flying back.
    void open_plain_letter(Document letter);
    DesktopAction post_letter();
    void open_posted_letter(std::size_t row, std::vector<qw::Menu> stack);
    std::optional<DesktopAction> reply_to_letter(const KeyEvent& key);
    DesktopAction letter_preview_key(const KeyEvent& key);
    // Who signs the letter being written: the "author" setting unless blank, else the last Your
    // name line, trimmed.
    std::string letter_from_name() const;
    void close_letter_preview();
    DesktopAction answered_letter_key(const KeyEvent& key);
    // Ctrl+Shift+A on the Writing screen with no letter open: false when the key isn't taken.
    bool show_letter_answered(const KeyEvent& key);
    void hide_answered_letter();
    void turn_letter_page(bool on);
    void return_from_letter();
    // A key while a letter is open, past the closing keys and the swallowed one.
    DesktopAction letter_key(const KeyEvent& key);
    std::optional<std::string> salutation_name() const;
    // Whether a sealed letter holds its arrival at rest, or when it was let go; neither while
    // the arrival runs on the painters' own clock. Read from the letter's seal.
    struct ArrivalClock {
        enum class State : std::uint8_t { Neither, Waiting, Released };
        State state = State::Neither;
        SteadyTime released_at{};
    };
    ArrivalClock arrival_clock() const;
    std::optional<Letter> letter_being_answered() const;

    // Of the writing tools: tidies a journal's empty entries and goes to today's entry; the
    // second form at a given moment (seconds since 1970) and UTC offset.
    void open_journal_entry();
    void open_journal_entry(std::int64_t now, std::int64_t offset);

    // Of the writing tools: the outline of the piece on the outline screen, chosen at the
    // cursor; "Nothing to outline yet" when the piece gives no entry.
    void build_outline();
    // The outline built again after an undo or redo on the outline screen, at its depth and
    // choice; back to the writing when nothing is left to outline.
    void rebuild_outline();

    // After any change of the paragraphs: lays the piece out again and refreshes what depends on
    // the layout.
    void after_edit();
    // Counts one change and works out again whether the text differs from the saved one.
    void mark_modified();

    // The one way the cursor is placed: never inside an automatic chapter number or between a
    // heading label's colon and space; forgets the goal column and takes the typing style.
    void set_cursor(std::size_t paragraph, std::size_t offset);
    // The cursor keys (Left, Right, Up, Down, Home, End, PageUp, PageDown); others do nothing.
    void move_cursor(Key key, bool ctrl);
    void move_left();
    void move_right();
    void move_by_line(int direction);  // -1 up, +1 down
    void move_by_page(int direction);  // -1 PageUp, +1 PageDown
    // The offset of the ": " after a chapter heading's label, under a preset that sets chapter
    // headings in small capitals.
    std::optional<std::size_t> heading_label_end(std::size_t paragraph) const;
    std::string paragraph_text(std::size_t i) const;
    std::size_t paragraph_len(std::size_t i) const;

    // Deletes the selection; true when something was deleted. `by_hand` for the writer's own
    // Backspace, Delete and word deletion.
    bool delete_selected_text(bool by_hand);

    // Copies of the selected paragraphs, cut to the selection (the cursor's paragraph, emptied,
    // when nothing is selected).
    std::vector<Paragraph> selected_paragraphs() const;

    // Of the writing tools: the byte length of a heading's automatic number (with its ": "), and
    // the renumbering step of the edit protocol.
    std::optional<std::size_t> chapter_number_prefix(std::size_t paragraph) const;
    void renumber_chapters();
    // Of the commands: ticks a tour item.
    void tick_tour_item(std::string_view id);
    // Of the letters: puts this copy's signature marks into the document; true when it did.
    bool sign_letter(Document& document) const;

    // Paragraph kinds and screenplay completions.
    std::optional<KindChangeMark> last_kind_change;
    std::optional<std::size_t> wrapped_parenthetical;  // the parentheses Tab put in
    std::optional<KindFlash> kind_flash;
    bool last_key_typed = false;        // kept by the key handling after every key
    bool suggestion_dismissed = false;  // Esc hid the offer; cleared after the next other key
    // What would be added at the cursor (the part not yet typed, in capitals), or none.
    std::optional<std::string> suggestion_at_cursor() const;
    // The paragraph is the date line Tab just wrote, untouched since.
    bool is_untouched_date_line(std::size_t paragraph) const;
    // Of the writing tools: a journal entry's date written into an empty heading.
    void fill_entry_date(std::size_t paragraph);
    void fill_entry_date(std::size_t paragraph, std::int64_t now, std::int64_t offset);

    // Of the writing tools: a journal entry headed `heading` at the end of the piece, with an
    // empty paragraph after it holding the cursor.
    void put_entry_heading(std::string_view heading);

    // Of copy, cut and paste: puts paragraphs into the piece at the cursor as one edit.
    void insert_text_at_cursor(std::vector<Paragraph> paragraphs);

    // Of the prompts, the menus and the letter Apps.
    void open_feedback_field();
    void open_bring_in_field();
    void ask_name_first_time();
    // The columns the prompt's field has for that kind.
    std::size_t field_width(FieldKind kind) const;
    // Pastes desktop text into the prompt or the writing; false when neither is shown.
    bool paste_into_field(std::string_view clipboard);
    DesktopAction run_fixed_command();
    // Rebuilds an open main menu when the process-wide menu version moved on; true when it did.
    bool refresh_open_menu();
    void set_running_version(std::string_view running);
    // At start-up: keeps the running version and shows what is new since the one that ran last.
    void set_version(std::string_view running);
    bool reload_letters();
    std::optional<App> stack_entry_app(std::size_t index) const;
    std::optional<std::pair<App, std::string>> open_pending_letter();
    void close_open_letter();
    void close_side_app();
    bool letter_guide_active() const;
    // The letter App being answered beside the writing, kept in answered_view while its id stays
    // the same; null when none is shown.
    App* answered_letter_view();
    // The name of a printed page: "Title page", "Contents", "A blank page", "Page 3 of 12".
    std::string preview_page_name(std::size_t index) const;
    // The printed-page view's status line; none when it shows none.
    std::optional<std::string> print_preview() const;
    void set_view_geometry(const SheetGeometry& measured);
    // A drag follows the pointer at once (animate false); a wheel's lines glide (true).
    std::pair<double, double> scroll_by(bool animate, double dx, double dy);
    void zoom_by(double factor, double x, double y);
    std::pair<bool, double> zoom_snap();

    // Of the settings screens and new pieces: the columns the window's width is divided into for
    // the text size, the piece's chapter-number style ("words", "figures", "Roman"), and making a
    // new piece's file, then switching to it (on failure the name prompt comes back).
    float text_columns() const;
    std::optional<std::string> chapter_number_style() const;
    void create_new_piece(const std::filesystem::path& file, std::string_view text);

    // Of the window: the app lock at start and the identity check's answer, the focus, the
    // pointer and the wheel, the text size's column count, holding a letter for its accents,
    // the farewell note and the export dialog's outcomes.
    bool lock_at_start();
    void unlock_answer(std::uint8_t answer);
    // Of the updater and the letters, as the desktop shell hands their news over: the update
    // ready to install, a download's progress, what a finished check found, and the letters
    // shown at once when nothing else is going on.
    void set_offered_update(std::string_view version_text);
    void set_update_progress(bool downloading, float fraction);
    void show_update_result(bool found_nothing);
    void refresh_letters_when_idle();
    bool focus_changed(bool focused);
    bool handle_pointer(const PointerEvent& event);
    void on_wheel(float steps);
    bool hold_for_accents(char32_t character);
    std::optional<std::string> farewell() const;
    void export_into_folder(std::string_view format, const std::filesystem::path& path);
    void nothing_exported();
    void export_as(std::string_view format);
};

// The preview of the piece selected in a list.
struct PiecePreview {
    std::filesystem::path path;
    App app;
};

// "endpapers" in the data folder, where the painters keep the marbled endpapers.
std::optional<std::filesystem::path> endpapers_path();

// The name reduced to a single file-name component that cannot leave its folder: separators,
// NUL and control characters become spaces, leading dots go, the length is capped on a character
// boundary; "Untitled" when nothing is left.
std::string safe_piece_name(std::string_view name);

}  // namespace qw
