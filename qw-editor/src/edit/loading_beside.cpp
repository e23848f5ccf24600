/*
 * Hands the measuring of a family's four faces, and the loading of the hyphenation patterns, to
 * threads the caller owns, whose destruction waits for the work because a jthread joins.
 */
#include "qw/edit/loading_beside.hpp"

#include "qw/font.hpp"
#include "qw/hyphen.hpp"

namespace qw {

std::vector<std::jthread> load_faces_beside(FontFamily family) {
    // Holds at most four threads; a face for which `beside` gives none is left out.
    std::vector<std::jthread> loading;
    for (const bool bold : {false, true})
        for (const bool italic : {false, true})
            if (std::optional<std::jthread> thread =
                    beside([key = FontKey{family, bold, italic}] { (void)units_per_em(key); }))
                loading.push_back(std::move(*thread));
    return loading;
}

std::optional<std::jthread> load_hyphenation_beside() {
    return beside([] { (void)load_hyphenation_patterns(); });
}

}  // namespace qw
