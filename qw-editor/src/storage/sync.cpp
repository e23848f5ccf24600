// After a save: git and the writer's sync command in one background shell. The save waits only
// for git's answer about the work tree.
#include "qw/storage/sync.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include "qw/app.hpp"
#include "qw/process.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// Bounds how long a save can be held up by a git that does not answer.
constexpr std::chrono::seconds kAskGitFor{10};

}  // namespace

// Nothing is special to the shell between single quotes except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text
// gives '', which is still one argument.
std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

// Puts the shell parameter $1 where the template says {file}, never the path itself. It follows
// the shell's quoting as it goes so that the path stays one word in each setting: cp {file} /b
// becomes cp "$1" /b.
std::string sync_command_text(std::string_view sync_template) {
    enum class Quote : unsigned char { None, Single, Double };
    constexpr std::string_view placeholder = "{file}";
    Quote quote = Quote::None;
    std::string out;
    for (std::size_t i = 0; i < sync_template.size();) {
        if (sync_template.substr(i).starts_with(placeholder)) {
            switch (quote) {
                case Quote::None:
                    out += "\"$1\"";
                    break;
                case Quote::Double:
                    out += "$1";
                    break;
                case Quote::Single:
                    // The shell expands nothing between single quotes, so this closes them, adds
                    // the parameter in double quotes and opens them again. The template's '{file}'
                    // turns into ''"$1"'', and the state rightly stays Single.
                    out += "'\"$1\"'";
                    break;
            }
            i += placeholder.size();
            continue;
        }
        const char c = sync_template[i];
        // A backslash and the character after it are copied as a pair, so an escaped quote does
        // not change the state. Between single quotes a backslash is an ordinary character, and
        // one at the very end is copied alone.
        if (c == '\\' && quote != Quote::Single && i + 1 < sync_template.size()) {
            out.append(sync_template.substr(i, 2));
            i += 2;
            continue;
        }
        // A quote mark inside the other kind of quotes is plain text, so the apostrophe in "it's"
        // opens nothing.
        if (c == '\'' && quote != Quote::Double)
            quote = quote == Quote::Single ? Quote::None : Quote::Single;
        else if (c == '"' && quote != Quote::Single)
            quote = quote == Quote::Double ? Quote::None : Quote::Double;
        out += c;
        ++i;
    }
    return out;
}

// The && chain stops at the first failure, so a commit that fails, as when nothing changed, pushes
// nothing. Naming the file after -- keeps other staged work out of the commit. The name has no
// folder, so the shell must run in the piece's own. The closing "; " lets a sync command follow
// and run whatever git did.
std::string git_commit_text(std::string_view file_name, std::size_t words) {
    const std::string file = shell_quote(file_name);
    const std::string message =
        shell_quote(fmt::format("quenwick: {} ({} words)", file_name, words));
    return fmt::format(
        "git add -- {0} && git commit -q -m {1} -- {0} && if [ -n \"$(git remote)\" ]; then git "
        "push -q; fi; ",
        file, message);
}

// Git looks for a repository in the parent folders too, so a piece can lie inside a much larger
// work tree. Only one whose top is the piece's folder or the writing folder gets commits. The
// caller passes canonical paths, so links do not upset the comparison.
bool commits_in(const fs::path& top, const fs::path& piece_folder, const fs::path& writing_folder) {
    return paths_equal(top, piece_folder) || paths_equal(top, writing_folder);
}

// Keeps a version first, then builds one shell script with git ahead of the sync command. The text
// returned, such as "version kept, committed to git, syncing", is empty when nothing was done. Its
// git and sync words are added before the script runs, so they tell what was set going, not how it
// ended.
std::string keep_version_and_sync(const fs::path& piece, std::string_view text,
                                  const Settings& settings, bool wait, SaveOptions options,
                                  std::string* version_failure) {
    std::vector<std::string_view> words;
    if (keep_save_version(piece, text, settings, options, version_failure))
        words.push_back("version kept");

    // A bare file name has an empty parent path, which is no use as a working directory, so "."
    // stands in.
    const fs::path folder = piece.parent_path().empty() ? fs::path(".") : piece.parent_path();
    std::string shell;
    if (options.git_commit && settings.git) {
        ChildCommand ask;
        ask.argv = {"git", "rev-parse", "--show-toplevel"};
        ask.working_dir = folder;
        ask.timeout = kAskGitFor;
        std::expected<ChildResult, std::string> top = run_child(ask);
        if (top && top->ok()) {
            // Git ends its answer with a line break, which has to be trimmed off before the text
            // can serve as a path.
            const fs::path top_folder =
                canonical_path(std::string(trim_white_space(utf8_lossy(top->out))));
            if (commits_in(top_folder, canonical_path(folder),
                           canonical_path(qw::writing_dir(settings)))) {
                shell += git_commit_text(
                    path_text(piece.filename()),
                    options.words ? *options.words : Document::parse(text).word_count());
                words.push_back("committed to git");
            }
        }
    }
    if (options.run_sync && settings.sync && !settings.sync->empty()) {
        shell += sync_command_text(*settings.sync);
        words.push_back("syncing");
    }

    if (!shell.empty()) {
        // With sh -c, the argument after the script becomes $0 and the next one $1. The second
        // "sh" fills $0, so the path lands in the $1 that sync_command_text writes.
        ChildCommand run;
        // The path goes in as a parameter, never as shell text: a piece's name can come from
        // outside.
        run.argv = {"sh", "-c", shell, "sh", path_text(canonical_path(piece))};
        run.working_dir = folder;
        // No one can answer a prompt from this shell, so git and ssh are told to fail instead of
        // waiting for a password.
        run.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"GIT_SSH_COMMAND", "ssh -o BatchMode=yes"}};
        run.out = ChildStream{ChildOutput::Discard};
        run.err = ChildStream{ChildOutput::Discard};
        // A commit or push cut short by the quit that follows a save would be lost.
        run.life = ChildLife::FinishesBeforeQuit;
        // Output is discarded unless there is a data folder, where it is added to sync.log. An
        // error in making the folder is not acted on here.
        if (std::optional<fs::path> data = data_dir()) {
            std::error_code ec;
            fs::create_directories(*data, ec);
            run.out = run.err = ChildStream{ChildOutput::AppendTo, *data / "sync.log"};
        }
        if (wait) {
            // Waiting only makes the call last until the shell ends: its exit status is dropped,
            // as is a failure to start.
            if (std::expected<pid_t, std::string> pid = spawn_child(run)) (void)wait_child(*pid);
        } else {
            (void)start_child(run);
        }
    }

    std::string joined;
    for (std::string_view w : words) {
        if (!joined.empty()) joined += ", ";
        joined += w;
    }
    return joined;
}

// Runs rclone, or the program QW_RCLONE names, and waits up to 20 seconds for its list. A failure
// gives the same empty list as having no remotes, and show_backup_setup then offers the setup help
// for both.
std::vector<std::string> rclone_remotes() {
    const char* program = std::getenv("QW_RCLONE");
    ChildCommand list;
    list.argv = {program ? program : "rclone", "listremotes"};
    list.timeout = std::chrono::seconds(20);
    std::vector<std::string> remotes;
    std::expected<ChildResult, std::string> listed = run_child(list);
    if (!listed || !listed->ok()) return remotes;
    for (std::string_view line : split_lines(listed->out)) {
        std::string_view trimmed = trim_white_space(line);
        if (!trimmed.empty()) remotes.emplace_back(trimmed);
    }
    return remotes;
}

std::string rclone_sync_command(std::string_view destination) {
    // Only a destination made wholly of these characters goes in bare: drive:Book stays as it is,
    // while drive:My Book becomes 'drive:My Book'. An empty one is quoted too, so rclone still
    // gets an argument. The doubled braces leave a literal {file} for sync_command_text to fill in
    // later.
    const bool plain = !destination.empty() &&
                       destination.find_first_not_of(
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.:/") ==
                           std::string_view::npos;
    return fmt::format("rclone copy {{file}} {}",
                       plain ? std::string(destination) : shell_quote(destination));
}

// The list is kept in the remotes member because each CloudPick command carries only an index into
// it. Changing that member while the menu is open would make a row pick another remote than the
// one it names.
void App::show_backup_setup() {
    remotes = rclone_remotes();
    std::vector<MenuEntry> rows;
    if (settings.sync)
        rows.push_back(MenuEntry("Stop backing up", "", Command::plain(Command::Tag::CloudOff))
                           .with_help(fmt::format("Now: {}. Your work stays saved here either way.",
                                                  *settings.sync)));
    for (std::size_t i = 0; i < remotes.size(); ++i)
        rows.push_back(
            MenuEntry(fmt::format("Back up to {}", remotes[i]), "",
                      Command::with_index(Command::Tag::CloudPick, i))
                .with_help(fmt::format("After you save (and every few minutes while you write), a "
                                       "copy goes to a folder in {}. You'll be asked which folder.",
                                       remotes[i])));
    if (remotes.empty())
        rows.push_back(
            MenuEntry("How to set it up", "", Command::plain(Command::Tag::CloudMenu))
                .with_help("Quenwick sends copies with rclone, which knows Google Drive, Dropbox, "
                           "OneDrive and many more. Install it (rclone.org), run “rclone config” "
                           "once in a terminal to connect your account, then come back here and "
                           "choose it."));
    install_menu(qw::Menu{"Back up to the cloud", std::move(rows), 0, {}});
}

}  // namespace qw
