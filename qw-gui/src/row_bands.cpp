#include "qw/row_bands.hpp"

namespace qw {

std::size_t processor_count() {
    return std::thread::hardware_concurrency();
}

BandPlan band_plan(BandWork work, std::size_t processors, std::size_t height) {
    switch (work) {
        case BandWork::Stack: {
            if (processors <= 1) return {0, height};
            const std::size_t n = std::min<std::size_t>(processors, 4);
            return {n, (height + n - 1) / n};
        }
        case BandWork::PageTurn:
        case BandWork::Marbling:
        default: {
            const std::size_t n = std::clamp<std::size_t>(processors, 1, 8);
            return {n, height / n + 1};
        }
    }
}

}  // namespace qw
