// Running one command on the editor state. Most commands hand their work to one operation of the
// editing core, storage or the tools; the dispatcher owns the lock guard, the choice between a
// prompt and a desktop dialog, and the messages of its own.
#include <fmt/format.h>

#include <algorithm>

#include "dispatch_steps.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/analytics/session.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/edit/clips.hpp"
#include "qw/edit/deleting.hpp"
#include "qw/edit/kind_change.hpp"
#include "qw/edit/moving.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/selection.hpp"
#include "qw/edit/styles.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letter_state.hpp"
#include "qw/tools/paths.hpp"
#include "qw/unicode.hpp"
#include "qw/view/reader.hpp"
#include "qw/view/screens.hpp"
#include "qw/whatsnew/release_notes.hpp"
#include "qw/whatsnew/whats_new.hpp"

namespace qw {

namespace {

using T = Command::Tag;

}  // namespace

// Runs one command to its end and tells the desktop what to do next. Cases that break give no
// action; only restarting into an update, closing and quitting return one of their own. Work for
// the desktop side, such as a file dialog or an update check, is left as a request flag, and words
// for the writer go into status. An operation that sets status must run before the message meant
// to stay.
DesktopAction App::run_command(const Command& command) {
    // While locked nothing is run, not even Lock or Quit, and no message says so.
    if (!lock_state.is_open()) return DesktopAction::none();
    // Read once, before any case runs, so both describe the layout the command started with.
    const bool screenplay = preset().screenplay;
    const bool letter = preset().letter;
    // There is no default case, so a compiler that checks switches over enums can point out a tag
    // that was added without one. Such a tag would do nothing and give no action.
    switch (command.tag) {
        case T::MainMenu:
            // The shortcuts and a menu aren't kept up together: opening the menu puts the
            // shortcuts away, and ToggleShortcuts closes an open menu in turn.
            shortcuts_shown = false;
            install_menu(menu_entries());
            break;
        case T::Lock:
            lock_now();
            break;
        case T::NextLock:
        case T::PrevLock:
            // Paired commands share one case, and the comparison gives the direction: true for
            // next, false for previous. The other pairs below work the same way.
            cycle_lock_setting(command.tag == T::NextLock);
            break;
        case T::ToggleSlips:
            // The setting changes only when there are texts to show. Otherwise it stays as it is,
            // and the time is noted for a hint instead.
            if (!snippets_bar_texts(*this).empty()) {
                settings.slips = !settings.slips;
                dispatch::write_setting(*this, "slips", settings.slips ? "on" : "off");
            } else {
                snippets_hint_at = monotonic_now();
            }
            break;
        case T::NextUpdates:
        case T::PrevUpdates:
            dispatch::cycle_updates(*this, command.tag == T::NextUpdates);
            break;
        case T::BiggerText:
        case T::SmallerText:
            dispatch::cycle_text_size(*this, command.tag == T::BiggerText);
            break;
        case T::ToggleUsage:
            // The session is recorded before the setting flips, so it falls under the choice that
            // held until now. The settings, the running switch and the written setting then all
            // take the new value and must stay in step.
            record_session(version.value_or("unknown"));
            settings.usage = !settings.usage;
            usage_switch().store(settings.usage);
            dispatch::write_setting(*this, "usage", settings.usage ? "on" : "off");
            status = settings.usage ? "Usage statistics: on" : "Usage statistics: off";
            break;
        case T::Tour:
            start_tour();
            break;
        case T::TourAway:
            // The tour is ended first, so that the message set after it is the one that stays.
            end_tour("put away");
            status = "The tour is put away. It's in the menu, under Help, whenever you want it";
            break;
        case T::LookForUpdates:
            // Only raises a request. The command returns at once, and nothing here waits for the
            // result of the check.
            update_check_requested = true;
            break;
        case T::RestartIntoUpdate:
            // The action is handed back as it comes, because the desktop has to carry it out.
            // Breaking here would lose it.
            return check_for_updates();
        case T::SaveCopy:
            dispatch::save_copy_prompt(*this);
            break;
        case T::ChangeName:
            // Marks where the question came from before the prompt opens. The field starts with
            // the present name, or empty when none is set.
            name_from_settings = true;
            dispatch::open_prompt(*this, FieldKind::YourName, settings.author.value_or(""));
            break;
        case T::ChooseFlourish:
            dispatch::choose_flourish(*this);
            break;
        case T::Close:
            return save_then_open_menu();
        case T::Feedback:
            open_feedback_field();
            break;
        case T::PickFlourish:
            dispatch::pick_flourish(*this, command.index);
            break;
        case T::WhatsNew:
            // Without a known version there is nothing to look up, and the command passes in
            // silence.
            if (version) show_in_reader(whats_new_text(*version));
            break;
        case T::VersionHistory:
            show_in_reader(release_notes_document(*this));
            break;
        case T::NextExportLayout:
        case T::PrevExportLayout:
            step_export_layout(command.tag == T::NextExportLayout);
            break;
        case T::BringIn:
            // With file dialogs at hand the desktop is asked to open one through a flag, and
            // otherwise the editor shows a field of its own. ChooseFolder makes the same choice.
            if (file_dialogs)
                bring_in_requested = true;
            else
                open_bring_in_field();
            break;
        case T::Licences:
            show_in_reader(open_licences());
            break;
        case T::YourLetters:
            show_your_letters(*this);
            break;
        case T::PostLetter:
            // Nothing is posted at this point: the command only opens the preview. It needs both a
            // letter layout and an author name that passes the correspondent check, and otherwise
            // does nothing.
            if (letter && copy_is_correspondent(settings.author)) screen = Screen::LetterPreview{};
            break;
        case T::PreviewLetter:
            preview_letter();
            break;
        case T::FindPrev:
            find_previous();
            break;
        case T::SaveWp:
            // The same save as the Save command. The counter is set only afterwards, so the save
            // itself still runs with the old value.
            run_save_command();
            swallow_save_answers = 2;
            break;
        case T::RevealCodes:
            reveal_codes = !reveal_codes;
            break;
        case T::DeleteWordBack:
        case T::DeleteWordForward:
            delete_word(*this, command.tag == T::DeleteWordForward);
            break;
        case T::MacroMenu:
            // A recording under way keeps the key working even when the flag is off, so that the
            // recording can still be reached.
            if (flag_enabled("macros") || recording)
                macro_key_start();
            else
                status = "That key isn't used. The menu shows everything you can do";
            break;
        case T::GotoPage:
            dispatch::open_prompt(*this, FieldKind::GotoPage);
            break;
        case T::TrueView:
            dispatch::true_view(*this);
            break;
        case T::OpenMenu: {
            // The list's message is held back until the save is done, since saving may set a
            // status of its own. When there is a message it wins, and otherwise the status left by
            // the save stands.
            const std::optional<std::string> message = writing_list();
            if (modified) save_now();
            if (message) status = message;
            break;
        }
        case T::TitlePage:
            edit_title_page();
            break;
        case T::OpenFile:
            dispatch::open_listed_piece(*this, command.index);
            break;
        case T::NewDocument:
            // No layout is given here. NewDocumentAs takes the same path with one already chosen.
            dispatch::name_new_piece(*this, std::nullopt);
            break;
        case T::NewDocumentAs:
            // The index comes only from the menus of the nine presets.
            if (command.index < new_piece_presets.size())
                dispatch::name_new_piece(*this, command.index);
            break;
        case T::ArticleLength: {
            // Looked up with find, because the [] operator would add an empty length to the
            // piece's metadata just by asking.
            const auto length = doc.metadata.find("length");
            dispatch::open_prompt(*this, FieldKind::Length,
                                  length == doc.metadata.end() ? std::string() : length->second);
            break;
        }
        case T::ChooseFolder:
            if (file_dialogs)
                choose_folder_requested = true;
            else
                dispatch::open_prompt(*this, FieldKind::WritingFolder, tilde_path(writing_dir()));
            break;
        case T::LayoutMenu:
            install_menu(layout_touches());
            break;
        case T::SetPreset:
            // An index past the presets is ignored, so the layout stays as it was.
            if (command.index < new_piece_presets.size()) choose_layout(command.index);
            break;
        case T::Outline:
            build_outline();
            break;
        case T::Goto: {
            // The anchor is dropped before the cursor moves, or the jump would select everything
            // between the old place and the new one.
            anchor.reset();
            jump_to_cursor = true;
            // The piece must hold at least one paragraph, as the subtraction would wrap round at
            // zero. An index past the end goes to the last paragraph: 12 in a piece of 5 becomes
            // 4.
            const std::size_t last = doc.paragraphs.size() - 1;
            set_cursor(std::min(command.index, last), 0);
            break;
        }
        case T::NewChapter:
            // The kinds are tried in this order and the first that fits decides: a letter gets
            // only a message, a screenplay a new scene, an article a crosshead, and any other
            // piece a chapter.
            if (letter)
                status = "Letters don't have chapters. ⇥ changes a line's part of the letter";
            else if (screenplay)
                new_scene(*this);
            else if (preset().article)
                new_crosshead(*this);
            else
                new_chapter(*this);
            break;
        case T::Dialogue:
            // Only gives advice and leaves the text alone.
            status = screenplay
                         ? "Type the name in capitals and press Enter: it becomes the character"
                         : "Someone speaks: just type the quotation marks, and they curl "
                           "themselves";
            break;
        case T::Style:
            set_kind(*this, command.kind);
            break;
        case T::TabTo:
            set_kind_by_cycling(*this, command.kind);
            break;
        case T::SceneBreak:
            // In a screenplay this does the same as NewChapter, since both begin a new scene
            // there.
            if (letter)
                status = "Letters don't have scene breaks. Tab changes a line's part of the letter";
            else if (screenplay)
                new_scene(*this);
            else
                insert_scene_break(*this);
            break;
        case T::Bold:
            toggle_bold(*this);
            break;
        case T::Italic:
            // In a screenplay, italic and underline both lead to the same underlined emphasis, so
            // either command can undo the other. Elsewhere they are separate styles.
            if (screenplay)
                toggle_underlined_emphasis(*this);
            else
                toggle_emphasis(*this);
            break;
        case T::Underline:
            if (screenplay)
                toggle_underlined_emphasis(*this);
            else
                toggle_underline(*this);
            break;
        case T::SelectAll: {
            // The anchor sits at the start and the cursor at the end, so extending the selection
            // afterwards moves its end.
            const Position end = end_of_piece();
            anchor = Position{0, 0};
            set_cursor(end.paragraph, end.offset);
            break;
        }
        // Copy, cut, paste and the clips list.
        case T::Copy:
            copy_selection(*this, ScrapKind::Copied);
            break;
        case T::Cut:
            cut_selection(*this);
            break;
        case T::Paste:
            paste(*this);
            break;
        case T::Scrapbook:
            open_scrapbook();
            break;
        case T::ScrapMenu:
            show_scrapbook_clips_from_start(*this, std::nullopt);
            break;
        case T::PasteScrap:
            paste_paragraphs(*this, command.index);
            break;
        case T::ScrapsHereAll:
            // The list takes its scope from clips_scope and not from the call, so the scope must
            // be set before the list is shown. The two commands after this one follow the same
            // order.
            clips_scope = ClipsScope{ClipsScope::Kind::All, {}};
            show_scrapbook_clips(*this, std::nullopt);
            break;
        case T::ScrapDocs:
            clips_scope = ClipsScope{ClipsScope::Kind::Sources, {}};
            show_scrapbook_clips(*this, std::nullopt);
            break;
        case T::ScrapsFromDoc:
            // An index past the known sources gives an empty name, so the list is never read
            // outside its bounds.
            clips_scope =
                ClipsScope{ClipsScope::Kind::OnePiece, command.index < scrap_sources.size()
                                                           ? scrap_sources[command.index]
                                                           : std::string()};
            show_scrapbook_clips(*this, std::nullopt);
            break;
        case T::NextChapterNumbers:
            next_chapter_number_style();
            break;
        case T::QuickPaste:
            quick_paste();
            break;
        case T::ToggleShortcuts:
            shortcuts_shown = !shortcuts_shown;
            // Showing the shortcuts over a menu returns to the writing and clears both the menu
            // and the trail of menus behind it, so no old menu is left to go back to. Hiding them
            // leaves the screen alone.
            if (shortcuts_shown && screen.is<Screen::Menu>()) {
                screen = Screen::Writing{};
                menu.reset();
                menu_stack.clear();
            }
            break;
        case T::WastePaperFiles:
            show_waste_paper();
            break;
        case T::PutBack:
            put_back_piece(command.index);
            break;
        case T::ToggleDeleted:
            // The list is built again at once so that it follows the new setting. Its message is
            // dropped here, unlike in OpenMenu. TogglePosted works alike.
            show_deleted = !show_deleted;
            (void)writing_list();
            break;
        case T::TogglePosted:
            show_posted = !show_posted;
            (void)writing_list();
            break;
        case T::ReadPosted:
            open_posted_letter(command.index, menu_stack);
            break;
        case T::GrowSelection:
            extend_selection(*this, SelectionStep::SentenceRight);
            break;
        case T::MoveParagraphs:
            move_block(*this, command.up);
            break;
        case T::Find:
            dispatch::open_prompt(*this, FieldKind::Find, find_initial_text());
            break;
        case T::FindNext:
            find_next();
            break;
        case T::Replace:
            // Opens the first question only, for the text to look for, which starts out the same
            // as in Find. The replacement isn't asked for here.
            dispatch::open_prompt(*this, FieldKind::ReplaceFind, find_initial_text());
            break;
        case T::Undo:
            undo(*this);
            break;
        case T::Redo:
            redo(*this);
            break;
        case T::Save:
            run_save_command();
            break;
        case T::ExportPdf:
            // The exports share one operation and differ only in the format name they pass.
            start_export("pdf");
            break;
        case T::ExportDocx:
            start_export("docx");
            break;
        case T::ExportLatex:
            start_export("tex");
            break;
        case T::ExportFdx:
            start_export("fdx");
            break;
        case T::ExportFountain:
            start_export("fountain");
            break;
        case T::ExportText:
            start_export("txt");
            break;
        case T::ToggleDropCaps:
            dispatch::next_drop_caps(*this);
            break;
        case T::NextBreakOrnament:
        case T::NextChapterOrnament:
            // One operation serves both ornaments: true steps the one for chapters, false the one
            // for breaks.
            dispatch::next_ornament(*this, command.tag == T::NextChapterOrnament);
            break;
        case T::Versions:
            show_history();
            break;
        case T::RestoreVersion:
            restore_version(command.index);
            break;
        case T::VersionChoice:
            version_choices(command.index);
            break;
        case T::LookAtVersion:
            read_old_version(command.index);
            break;
        case T::CloudMenu:
            // A setting made up only of white space counts as no backup, just like one that isn't
            // there. The writer is then told where the work is kept instead of being shown the
            // setup.
            if (!settings.sync || trim_white_space(*settings.sync).empty())
                status =
                    "Everything is kept in your writing folder, and its earlier versions in "
                    "History";
            else
                show_backup_setup();
            break;
        case T::CloudPick:
            // The chosen remote is stored before the prompt opens, because the prompt asks only
            // for the folder. An index past the list changes nothing and opens no prompt.
            if (command.index < remotes.size()) {
                cloud_remote = remotes[command.index];
                dispatch::open_prompt(*this, FieldKind::CloudFolder, "quenwick");
            }
            break;
        case T::CloudOff:
            // Cleared in memory as well as in the written settings, so that CloudMenu sees the
            // change straight away and not only after the next start.
            settings.sync.reset();
            dispatch::write_setting(*this, "sync", "");
            status = "No longer backing up to the cloud. Your work is still saved here";
            break;
        case T::ToggleSceneNumbers: {
            // A piece with no such entry counts as off, and so does any value other than exactly
            // "on".
            const auto it = doc.metadata.find("scenenumbers");
            const bool on = it != doc.metadata.end() && it->second == "on";
            if (set_scene_numbers(on))
                status = on ? "Scene numbers off"
                            : "Scene numbers on: they print in both margins (Ctrl+L to see)";
            break;
        }
        case T::Submenu:
            dispatch::open_submenu(*this, command.submenu);
            break;
        case T::RestoreBackup:
            (void)restore_unsaved();
            break;
        case T::Help:
            screen = Screen::Help{};
            break;
        case T::Quit: {
            // Only a rescue that lets the window close quits; staying keeps the screen and the
            // message that says why.
            const Screen answer = letters_or_screen(rescue_unsaved_words());
            return answer.is<Screen::Closing>() ? DesktopAction::quit() : DesktopAction::none();
        }
    }
    // Reached by each case that breaks: its work is done or requested, and the desktop has nothing
    // to do for it now.
    return DesktopAction::none();
}

}  // namespace qw
