#pragma once
// The scrapbook screen's tests: an App 60 columns wide whose store has entry files in the
// temporary data folder, the wall clock pinned and the time zone UTC.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/storage/files.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/scrapview.hpp"

namespace qw::test {

// Wednesday 10 June 2026, 12:00 UTC.
inline constexpr std::int64_t kPinnedNow = 1781092800;
inline std::int64_t pinned_seconds = kPinnedNow;

inline std::chrono::system_clock::time_point read_pinned_wall() {
    return std::chrono::system_clock::time_point{} + std::chrono::seconds(pinned_seconds);
}

// A one-paragraph entry (each line of `text` a paragraph) taken `minutes_ago`.
inline ScrapbookEntry scrap(std::string_view text, ScrapKind kind, std::int64_t minutes_ago,
                            std::string from = "Novel.qw", std::string place = "") {
    ScrapbookEntry e;
    std::size_t at = 0;
    while (true) {
        const std::size_t nl = text.find('\n', at);
        e.passage.push_back(Paragraph::make(ParagraphKind::Body, text.substr(at, nl - at)));
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    e.kind = kind;
    e.when = static_cast<std::uint64_t>(kPinnedNow - minutes_ago * 60);
    e.from = std::move(from);
    e.place = std::move(place);
    return e;
}

class ScrapbookScreenTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        pinned_seconds = kPinnedNow;
        wall = set_wall_clock(&read_pinned_wall);
    }
    void TearDown() override {
        inject_atomic_write_failure(AtomicWriteStep::None, 0);
        set_wall_clock(wall);
        app.reset();
        EditorTest::TearDown();
    }

    // The App on "Novel.qw" in the writing folder (or unsaved), 60 columns wide, its store
    // holding the entries, each written to its file.
    App& make(std::vector<ScrapbookEntry> entries, std::vector<Paragraph> paragraphs = {},
              bool saved = true, std::string_view preset = "") {
        if (paragraphs.empty()) paragraphs.push_back(body("The piece itself."));
        // Each App starts on an empty scrapbook folder: the screen reads every file there.
        app.reset();
        std::filesystem::remove_all(data / "scrapbook");
        Document doc;
        doc.paragraphs = std::move(paragraphs);
        if (!preset.empty()) doc.metadata["preset"] = std::string(preset);
        std::optional<std::filesystem::path> path;
        if (saved) {
            std::filesystem::create_directories(writing);
            path = writing / "Novel.qw";
            write_file(*path, doc.to_text());
        }
        app.emplace(std::move(doc), path);
        app->chars_per_line = 60;
        app->scrapbook.entries.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            app->scrapbook.entries.push_back(std::move(entries[i]));
            (void)app->scrapbook.save_entry(i);
        }
        return *app;
    }

    std::filesystem::path folder() const { return *app->scrapbook.folder; }
    ScrapbookScreen& screen() { return *app->scrapbook_screen; }
    std::vector<ScrapbookRow> rows() {
        return scrapbook_rows(screen(), app->file_name(), heading_titles(*app));
    }
    // The texts of the list rows (after the three header rows) down to the filler.
    std::vector<std::string> list(std::size_t height = 30) {
        const View view = scrapbook_view(*app, height);
        std::vector<std::string> out;
        for (std::size_t i = 3; i < view.rows.size() && view.rows[i].kind != RowKind::Quiet; ++i)
            out.push_back(view.rows[i].text());
        return out;
    }
    void key(std::string_view mods, Key k) {
        handle_scrapbook_key(*app, KeyEvent{k, mods.find("Ctrl") != std::string_view::npos,
                                            mods.find("Alt") != std::string_view::npos, false});
    }
    void key(Key::Tag tag, std::string_view mods = "") { key(mods, Key::plain(tag)); }
    void type(std::string_view text) {
        for (const char c : text) key("", Key::typed(static_cast<unsigned char>(c)));
    }

    std::optional<App> app;
    WallClock wall = nullptr;
};

}  // namespace qw::test
