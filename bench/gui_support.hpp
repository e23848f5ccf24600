#pragma once
// What the painters' benchmarks share: the novel as a bound book, and a painter whose marbled
// endpapers are ready before anything is timed.
#include <chrono>
#include <optional>
#include <thread>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/painter.hpp"
#include "qw/paper.hpp"

namespace qw::bench {

// The novel in Demy, with a title, chapters and marbled endpapers.
inline App& novel_book() {
    static App* app = [] {
        use_scratch_home();
        Document doc = novel("demy", true);
        doc.metadata["title"] = "Pride and Prejudice";
        return new App(std::move(doc), std::nullopt);
    }();
    return *app;
}

// The novel's opening, a dozen paragraphs, as a letter.
inline App& novel_letter() {
    static App* app = [] {
        use_scratch_home();
        Document doc = novel("letter");
        doc.paragraphs.resize(12);
        return new App(App::from_doc(std::move(doc)));
    }();
    return *app;
}

// Draws the book at the index until both marbled sheets have come (rendered on their own
// threads, which would otherwise run beside the timing).
inline void wait_for_endpapers(Painter& painter, App& app, std::size_t index, std::uint32_t width,
                               std::uint32_t height) {
    do {
        Frame f = take_frame(painter, width, height);
        draw_paper(painter, f, app, index, 2, static_cast<float>(width),
                   static_cast<float>(height));
        painter.keep_frame(std::move(f));
        if (painter.marble_pending) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (painter.marble_pending);
}

}  // namespace qw::bench
