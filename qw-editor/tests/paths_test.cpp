// File names from titles, shell words, typed folders, "~" paths and the folder checks.
#include "qw/tools/paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "qw/app.hpp"
#include "test_home.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

// Appends the text byte for byte, so a letter of two bytes can be repeated, which std::string(n,
// c) can't do. Zero times gives an empty string.
std::string repeat(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

TEST(FileStemForTitle, Cases) {
    std::string spaced_100;
    while (spaced_100.size() < 100) spaced_100 += "word ";
    spaced_100.resize(100);
    const std::string cut_at = spaced_100.substr(0, 80);
    // Twenty "word " make exactly 100 characters. The first 80 hold sixteen of them and end in a
    // space, so rfind finds index 79 and the expected stem is 79 characters long, with no space at
    // its end.
    const std::string expected_spaced = cut_at.substr(0, cut_at.rfind(' '));
    const struct {
        std::string title;
        std::string stem;
    } cases[] = {
        {" My Story.qw ", "My Story"},
        {"a.qw.qw", "a"},
        {"What? No!", "What- No!"},
        {"...hidden", "hidden"},
        {"\"Quoted\"", "Quoted"},
        {"", "Untitled"},
        {"...", "Untitled"},
        {". " + std::string(100, 'a'), "Untitled"},
        {spaced_100, expected_spaced},
        {std::string(100, 'x'), std::string(80, 'x')},
        {"Ch. 1: Arrival", "Ch. 1- Arrival"},
        {"a/b:c", "a-b-c"},
        {"tab\there", "tab-here"},
        // Characters, not bytes: 81 two-byte letters keep 80 of them.
        {repeat("é", 81), repeat("é", 80)},
    };
    // The case of ". " and 100 letters expects "Untitled" because a cut at the only space leaves
    // just the dot, and a name of dots alone counts as empty.
    for (const auto& c : cases) EXPECT_EQ(file_stem_for_title(c.title), c.stem) << c.title;
}

TEST(ForbiddenCharacters, ReplacedOneForOneAndListedInOrder) {
    // The k after \x01 isn't a hex digit, so the escape ends there and the control character
    // stands alone. It and \x7f each become one hyphen, like the punctuation.
    EXPECT_EQ(replace_forbidden_characters("a/b\\c:d*e?f\"g<h>i|j\x01k\x7f"),
              "a-b-c-d-e-f-g-h-i-j-k-");
    // U+0085 is a control character that takes two bytes in UTF-8, yet it gives one hyphen, while
    // é is kept.
    EXPECT_EQ(replace_forbidden_characters("é\u0085x"), "é-x");
    // The colon is listed twice, once for each place it stands, and the control character isn't
    // listed although the replacement above does change one.
    EXPECT_EQ(forbidden_characters_in("a:b/c:\x01"), (std::vector<char32_t>{U':', U'/', U':'}));
}

TEST(QuoteForShell, Cases) {
    EXPECT_EQ(quote_for_shell("Remote:Backups/Writing"), "Remote:Backups/Writing");
    EXPECT_EQ(quote_for_shell("drive:Écrits_2-1.0"), "drive:Écrits_2-1.0");
    EXPECT_EQ(quote_for_shell("My Writing"), "'My Writing'");
    // Nothing can be escaped inside single quotes, so the quoting closes, adds \' and opens again:
    // 'Ann' then \' then 's'.
    EXPECT_EQ(quote_for_shell("Ann's"), "'Ann'\\''s'");
    EXPECT_EQ(quote_for_shell("a;rm -rf x"), "'a;rm -rf x'");
    EXPECT_EQ(quote_for_shell("$(x)"), "'$(x)'");
}

class TypedFolders : public test::TestHome {};

TEST_F(TypedFolders, ResolveTypedFolder) {
    EXPECT_EQ(resolve_typed_folder("~/Documents"), home / "Documents");
    EXPECT_EQ(resolve_typed_folder("~\\Documents"), home / "Documents");
    // A bare name is taken from the home folder, not from the current directory.
    EXPECT_EQ(resolve_typed_folder("Documents"), home / "Documents");
    EXPECT_EQ(resolve_typed_folder("\"/media/usb\""), fs::path("/media/usb"));
    // Both layers of quotes have to go before the "~" is at the front and can be expanded.
    EXPECT_EQ(resolve_typed_folder("'\"~/x\"'"), home / "x");
    EXPECT_EQ(resolve_typed_folder("~"), home);
}

TEST_F(TypedFolders, TildePathByWholeComponents) {
    EXPECT_EQ(tilde_path(home), "~");
    EXPECT_EQ(tilde_path(home / "Writing"), "~/Writing");
    EXPECT_EQ(tilde_path(root / "elsewhere"), (root / "elsewhere").string());
    ::setenv("HOME", "/home/ann", 1);
    // "/home/anna/x" starts with the text "/home/ann" but isn't inside that folder. A plain text
    // prefix would turn it into "~a/x".
    EXPECT_EQ(tilde_path("/home/anna/x"), "/home/anna/x");
    EXPECT_EQ(tilde_path("/home/ann/"), "~");
    ::setenv("HOME", "/home/ann/", 1);
    // A slash at the end of HOME must not stop the match or leave a doubled slash after the "~".
    EXPECT_EQ(tilde_path("/home/ann/Writing"), "~/Writing");
    EXPECT_EQ(tilde_path("/home/ann"), "~");
}

TEST_F(TypedFolders, FolderCheckMessages) {
    const fs::path file = home / "notes.txt";
    test::write_file(file, "x");
    EXPECT_EQ(folder_check_message(file, "copy", "Somewhere else (⇥)"),
              "“notes.txt” is a file, not a folder, so your copy can't go there. Somewhere else "
              "(⇥)");
    EXPECT_EQ(test::read_file(file), "x");
    // The parent is a regular file, so no folder can be made below it. The message names only the
    // last part of the path and ends with the caller's own advice.
    EXPECT_EQ(folder_check_message(file / "below", "novel", "Type another place, or Back (Esc)"),
              "Quenwick couldn't make a folder “below” there. Type another place, or Back (Esc)");
    // A file system that takes no new files.
    EXPECT_EQ(folder_check_message("/proc", "novel", "Choose another in Settings, under Kept in."),
              "Quenwick isn't allowed to write in “proc”. Choose another in Settings, under Kept "
              "in.");
    const fs::path fresh = home / "a" / "b";
    // No message means the folder will do. Neither "a" nor "a/b" was there before, so the check
    // itself makes the whole chain.
    EXPECT_EQ(folder_check_message(fresh, "novel", "x"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_FALSE(fs::exists(fresh / ".quenwick-can-write"));
    // A marker of the writer's own is neither taken over nor removed.
    test::write_file(fresh / ".quenwick-can-write", "mine");
    EXPECT_EQ(folder_check_message(fresh, "novel", "x"), std::nullopt);
    EXPECT_EQ(test::read_file(fresh / ".quenwick-can-write"), "mine");
}

TEST_F(TypedFolders, WritabilityMakesTheFolderAndLeavesNoMarker) {
    const fs::path folder = home / "new" / "Writing";
    // Asking is enough to make the folder: nothing in the test creates "new" or "Writing"
    // beforehand.
    EXPECT_TRUE(writing_folder_is_writable(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder / ".quenwick-can-write"));
    EXPECT_EQ(writing_folder_in(home), home / "Writing");
}

TEST_F(TypedFolders, PieceFolderIsMade) {
    ::setenv("QW_WRITING_DIR", (home / "Writing").c_str(), 1);
    // The variable is set before the App is built, so it's in place whether it is read now or when
    // the folder is asked for.
    App app = App::home();
    const fs::path folder = app.piece_folder_made();
    EXPECT_EQ(folder, home / "Writing");
    EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace qw
