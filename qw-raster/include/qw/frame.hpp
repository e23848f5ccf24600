#pragma once
// The picture of one screen, or of a page: premultiplied RGBA, rows top to bottom, 4 × width bytes
// a row. The pixels are kept in the rasteriser's own word order (one native 32-bit word a pixel,
// alpha in the top byte, then red, green, blue), so drawing and presenting need no conversion;
// code that reads or writes channels goes through the accessors here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace qw {

// An opaque colour of bytes.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// One premultiplied pixel.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    bool operator==(const Rgba&) const = default;
};

// A rasteriser colour: channels from 0 to 1, not premultiplied.
struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static constexpr Colour of(Rgb c, float alpha = 1) {
        return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha};
    }
};

// The largest side the rasteriser draws on.
inline constexpr std::uint32_t max_frame_side = 32767;

// The allocator of a frame's words: a word made without a value is left unset, so that a frame
// that will be written whole is not cleared first; a word made from a value gets it.
template <class T>
struct FrameWordAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = FrameWordAllocator<U>;
    };
    FrameWordAllocator() = default;
    template <class U>
    FrameWordAllocator(const FrameWordAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

class Frame {
  public:
    // A new, fully transparent frame; none for a side of 0, a side beyond max_frame_side, or
    // memory that cannot be had.
    static std::optional<Frame> make(std::uint32_t width, std::uint32_t height);
    // The same, every pixel `fill` (one pass over the memory, not two).
    static std::optional<Frame> make(std::uint32_t width, std::uint32_t height, Rgba fill);
    // The same with the pixels left unset, for a caller that writes every one of them before the
    // frame is read: the memory is then gone over once, by the writing.
    static std::optional<Frame> make_for_overwrite(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t stride_bytes() const { return std::size_t{width_} * 4; }

    std::uint32_t* row(std::uint32_t y) { return words_.data() + std::size_t{y} * width_; }
    const std::uint32_t* row(std::uint32_t y) const {
        return words_.data() + std::size_t{y} * width_;
    }
    std::span<std::uint32_t> words() { return words_; }
    std::span<const std::uint32_t> words() const { return words_; }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words_.data()); }
    const unsigned char* bytes() const {
        return reinterpret_cast<const unsigned char*>(words_.data());
    }

    Rgba pixel(std::uint32_t x, std::uint32_t y) const { return unpack(row(y)[x]); }
    void set_pixel(std::uint32_t x, std::uint32_t y, Rgba p) { row(y)[x] = pack(p); }
    void fill(Rgba p);

    static constexpr std::uint32_t pack(Rgba p) {
        return std::uint32_t{p.a} << 24 | std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 |
               std::uint32_t{p.b};
    }
    static constexpr Rgba unpack(std::uint32_t w) { return {red(w), green(w), blue(w), alpha(w)}; }
    static constexpr std::uint8_t alpha(std::uint32_t w) { return w >> 24 & 0xff; }
    static constexpr std::uint8_t red(std::uint32_t w) { return w >> 16 & 0xff; }
    static constexpr std::uint8_t green(std::uint32_t w) { return w >> 8 & 0xff; }
    static constexpr std::uint8_t blue(std::uint32_t w) { return w & 0xff; }
    static constexpr std::uint32_t opaque(Rgb c) { return pack({c.r, c.g, c.b, 255}); }

    bool operator==(const Frame&) const = default;

  private:
    using Words = std::vector<std::uint32_t, FrameWordAllocator<std::uint32_t>>;

    Frame(std::uint32_t width, std::uint32_t height, Words words)
        : width_(width), height_(height), words_(std::move(words)) {}
    // A frame every word of which is `word`, or unset without one.
    static std::optional<Frame> made(std::uint32_t width, std::uint32_t height,
                                     std::optional<std::uint32_t> word);

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    Words words_;
};

// A frame that must exist: its absence is an internal fault with `message`.
Frame make_frame_or_fault(std::uint32_t width, std::uint32_t height, const char* message);
// The same with the pixels left unset (Frame::make_for_overwrite).
Frame make_frame_for_overwrite_or_fault(std::uint32_t width, std::uint32_t height,
                                        const char* message);

}  // namespace qw
