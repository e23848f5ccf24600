#pragma once
// A painter whose marbled sheets for the piece are ready at once, in one colour, so no render
// runs beside a test.
#include <cstdint>
#include <memory>
#include <optional>

#include "qw/app.hpp"
#include "qw/marble.hpp"
#include "qw/painter.hpp"

namespace qw::test {

inline Painter painter_with_ready_sheets(App& app, bool no_animation) {
    Painter painter(24.0f, no_animation);
    painter.marble_job = [](std::uint64_t, std::uint32_t, std::shared_ptr<MarbleSlot> slot) {
        slot->fail();
    };
    if (const std::optional<std::uint64_t> seed = app.marbling_seed()) {
        const std::uint32_t height = marble_sheet_height(app.layout->width, app.layout->height);
        for (const std::uint64_t s : {*seed, *seed ^ second_marble_seed}) {
            auto slot = std::make_shared<MarbleSlot>();
            Frame sheet = *Frame::make(marble_sheet_width, height);
            sheet.fill({120, 40, 40, 255});
            slot->publish(std::move(sheet));
            painter.marble_jobs.push_back(MarbleJob{s, marble_sheet_width, height, slot});
        }
    }
    return painter;
}

}  // namespace qw::test
