#pragma once
// A drawn page picture and what it was drawn from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qw/frame.hpp"
#include "qw/typesetter.hpp"

namespace qw {

// Two keys are equal only when every field is. The laid-out paragraphs and the page list are
// held, not just their addresses, so a freed paragraph's address can never pass for it.
struct PageImageKey {
    std::vector<SharedParagraph> paragraphs;  // those the page shows, consecutive repeats removed
    SharedPages pages;
    std::size_t page_index = 0;
    std::uint32_t resolution = 0;  // the bits of the pixels per inch
    bool cropped = false;
    Rgb paper;

    bool operator==(const PageImageKey& other) const;
};

struct PageImage {
    PageImageKey key;
    Frame picture;
};

}  // namespace qw
