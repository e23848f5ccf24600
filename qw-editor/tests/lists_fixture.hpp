#pragma once
// Folders of pieces for the Your writing, waste-paper and History tests: pieces written with a
// chosen modification time, and a live process that holds a piece's lock.
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qw/process.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/text.hpp"
#include "writing_fixture.hpp"

namespace qw::test {

// 14:05:09 UTC on Friday 3 January 2025, and ten minutes later.
inline constexpr std::int64_t kAt1405 = 1735913109;
inline constexpr std::int64_t kPinnedNow = kAt1405 + 600;

inline void set_mtime(const std::filesystem::path& file, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A piece of body paragraphs, with a title when given.
inline std::string piece_text(std::vector<std::string_view> paragraphs,
                              std::string_view title = {}) {
    Document doc;
    for (std::string_view p : paragraphs)
        doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, p));
    if (!title.empty()) doc.metadata["title"] = std::string(title);
    return doc.to_text();
}

class ListsTest : public PieceTest {
  protected:
    void TearDown() override {
        for (pid_t pid : holders) {
            ::kill(pid, SIGKILL);
            wait_child(pid);
        }
        PieceTest::TearDown();
    }

    // Writes the piece, its time `age` seconds before now.
    std::filesystem::path piece(const std::filesystem::path& file, std::string_view text,
                                std::int64_t age = 0) {
        write_file(file, text);
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        set_mtime(file, now.time_since_epoch().count() - age);
        return file;
    }

    // A live process other than this one holds the piece's lock.
    void hold_elsewhere(const std::filesystem::path& file) {
        ChildCommand sleep;
        sleep.argv = {"sleep", "60"};
        auto pid = spawn_child(sleep);
        ASSERT_TRUE(pid);
        holders.push_back(*pid);
        const auto started = process_start_time_utc(*pid);
        ASSERT_TRUE(started);
        const auto lock = open_lock_path(file);
        ASSERT_TRUE(lock);
        write_file(*lock,
                   fmt::format("{}\n{}\n{}\n7\n", *pid, path_text(absolute_path(file)), *started));
        ASSERT_TRUE(is_open_elsewhere(file));
    }

    static std::vector<const MenuEntry*> rows_of(const App& app, Command::Tag tag) {
        std::vector<const MenuEntry*> out;
        for (const MenuEntry& row : app.menu->entries)
            if (row.command.tag == tag) out.push_back(&row);
        return out;
    }

    static std::size_t index_of(const App& app, const std::filesystem::path& file) {
        for (std::size_t i = 0; i < app.list_paths.size(); ++i)
            if (paths_equal(app.list_paths[i], file)) return i;
        ADD_FAILURE() << "not listed: " << file;
        return 0;
    }

    std::vector<pid_t> holders;
};

}  // namespace qw::test
