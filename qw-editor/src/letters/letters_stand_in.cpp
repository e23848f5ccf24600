// Stand-ins until letters are written, posted and answered: no letter is previewed, posted,
// answered or read again.
#include <sys/stat.h>

#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/storage/folders.hpp"
#include "qw/text_format.hpp"
#include "qw/view/last_version.hpp"
#include "qw/whatsnew/whats_new.hpp"
#include "qw/unicode.hpp"

namespace qw {

bool App::can_post_letter() const {
    return preset().letter && copy_is_correspondent(settings.author) && !is_home;
}

std::pair<bool, std::size_t> App::new_letter_preset() const {
    return {false, 4};
}

void App::your_letters_entry(qw::Menu&) const {}

void App::preview_letter() {}

// Until letters are loaded and shown at start-up, the version step keeps the version and opens
// What's new when another version ran here last.
void App::set_version(std::string_view running) {
    set_running_version(running);
    const std::optional<std::string> last = last_version_text();
    if (last && *last != running) show_in_reader(whats_new_since(*last, running));
}

DesktopAction App::post_letter() {
    return DesktopAction::none();
}

void App::open_posted_letter(std::size_t, std::vector<qw::Menu>) {}

std::optional<DesktopAction> App::reply_to_letter(const KeyEvent&) {
    return std::nullopt;
}

DesktopAction App::letter_preview_key(const KeyEvent&) {
    return DesktopAction::none();
}

DesktopAction App::answered_letter_key(const KeyEvent&) {
    return DesktopAction::none();
}

void App::turn_letter_page(bool) {}

void App::return_from_letter() {}

std::optional<std::string> App::letter_view_line() const {
    return std::nullopt;
}

App::ArrivalClock App::arrival_clock() const {
    return arrival_hold;
}

std::optional<Letter> App::letter_being_answered() const {
    return std::nullopt;
}

}  // namespace qw

// Posted letters are filed and dated by the letters themselves; until then a posted letter is
// read with no posted day and its date never reads.
namespace qw {

std::vector<std::filesystem::path> letter_folders(const App& app) {
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path own = app.folder_of_piece();
    std::error_code ec;
    std::filesystem::create_directories(own, ec);
    folders.push_back(own);
    folders.push_back(app.writing_dir());
    folders.insert(folders.end(), app.settings.earlier.begin(), app.settings.earlier.end());
    std::vector<std::filesystem::path> kept;
    for (std::filesystem::path& folder : folders)
        if (kept.empty() || !paths_equal(kept.back(), folder)) kept.push_back(std::move(folder));
    return kept;
}

std::optional<PostedLetter> read_posted_letter(const std::filesystem::path& path) {
    std::expected<std::string, std::string> text = read_text_file(path);
    if (!text) return std::nullopt;
    PostedLetter letter;
    letter.path = path;
    letter.doc = Document::parse(*text);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        letter.modified_seconds = st.st_mtim.tv_sec;
        letter.modified_nanos = st.st_mtim.tv_nsec;
    }
    return letter;
}

std::pair<std::string, std::optional<std::string>> posted_to_and_when(
    const Document& letter, const std::optional<std::string>& writer) {
    if (auto it = letter.metadata.find("posted-to"); it != letter.metadata.end())
        if (std::string_view to = trim_white_space(it->second); !to.empty())
            return {std::string(to), std::nullopt};
    return {other_correspondent_name(writer), std::nullopt};
}

}  // namespace qw
