#include "qw/frame.hpp"

#include <algorithm>
#include <new>

#include "qw/fault.hpp"

namespace qw {

std::optional<Frame> Frame::make(std::uint32_t width, std::uint32_t height) {
    return make(width, height, Rgba{});
}

std::optional<Frame> Frame::make(std::uint32_t width, std::uint32_t height, Rgba fill) {
    if (width == 0 || height == 0 || width > max_frame_side || height > max_frame_side)
        return std::nullopt;
    try {
        return Frame(width, height,
                     std::vector<std::uint32_t>(std::size_t{width} * height, pack(fill)));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void Frame::fill(Rgba p) {
    std::fill(words_.begin(), words_.end(), pack(p));
}

Frame make_frame_or_fault(std::uint32_t width, std::uint32_t height, const char* message) {
    std::optional<Frame> frame = Frame::make(width, height);
    if (!frame) internal_fault(message);
    return std::move(*frame);
}

}  // namespace qw
