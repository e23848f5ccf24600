/*
 * Makes frames and fills them. Every way of making one ends in Frame::made, which alone checks the
 * sides and turns a failed allocation into an empty result; the fault variants then turn that into
 * an internal fault.
 */
#include "qw/frame.hpp"

#include <algorithm>
#include <new>

#include "qw/fault.hpp"

namespace qw {

std::optional<Frame> Frame::make(std::uint32_t width, std::uint32_t height) {
    return make(width, height, Rgba{});
}

std::optional<Frame> Frame::made(std::uint32_t width, std::uint32_t height,
                                 std::optional<std::uint32_t> word) {
    if (width == 0 || height == 0 || width > max_frame_side || height > max_frame_side)
        return std::nullopt;
    // Widened before multiplying; the largest frame has 32767 × 32767 = 1073676289 words.
    const std::size_t count = std::size_t{width} * height;
    try {
        // The count alone makes the vector use the allocator's construct without a value, which
        // leaves the words unset.
        return Frame(width, height, word ? Words(count, *word) : Words(count));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<Frame> Frame::make(std::uint32_t width, std::uint32_t height, Rgba fill) {
    return made(width, height, pack(fill));
}

std::optional<Frame> Frame::make_for_overwrite(std::uint32_t width, std::uint32_t height) {
    return made(width, height, std::nullopt);
}

void Frame::fill(Rgba p) {
    std::fill(words_.begin(), words_.end(), pack(p));
}

namespace {

Frame frame_or_fault(std::optional<Frame> frame, const char* message) {
    // The dereference below relies on internal_fault not returning.
    if (!frame) internal_fault(message);
    return std::move(*frame);
}

}  // namespace

Frame make_frame_or_fault(std::uint32_t width, std::uint32_t height, const char* message) {
    return frame_or_fault(Frame::make(width, height), message);
}

Frame make_frame_for_overwrite_or_fault(std::uint32_t width, std::uint32_t height,
                                        const char* message) {
    return frame_or_fault(Frame::make_for_overwrite(width, height), message);
}

}  // namespace qw
