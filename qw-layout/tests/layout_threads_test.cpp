// The novel laid out from nothing on one thread and on eight, with the caches the threads share
// empty at the start: the same lines and pages, byte for byte, as each paragraph set alone with
// every word shaped and hyphenated afresh.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "layout_fixtures.hpp"
#include "novel_texts.hpp"
#include "qw/layout.hpp"
#include "qw/shared_caches.hpp"
#include "qw/typesetter.hpp"

namespace qw {
namespace {

std::shared_ptr<const PageLayout> from_nothing(const Document& document, const Preset& preset,
                                               std::size_t threads) {
    clear_shared_shape_cache();
    clear_shared_hyphen_cache();
    Typesetter typesetter(preset);
    typesetter.layout_threads = threads;
    return typesetter.paginate(document);
}

TEST(LayoutThreads, TheNovelFromNothingIsTheSameOnOneThreadAndOnEight) {
    for (const Document& document :
         {testing::novel_book(QW_NOVEL_PATH), testing::novel_script(QW_NOVEL_PATH)}) {
        const Preset& preset = testing::preset_named(document.metadata.at("preset"));
        SCOPED_TRACE(std::string(preset.id));
        const auto one = from_nothing(document, preset, 1);
        const auto eight = from_nothing(document, preset, 8);
        ASSERT_TRUE(testing::same_layout(*one, *eight));
        EXPECT_EQ(testing::dump_pages(*one), testing::dump_pages(*eight));

        // Each paragraph alone, in the style the piece gave it, owing nothing to the caches.
        const Length measure = preset_measure(preset);
        for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
            clear_shared_shape_cache();
            clear_shared_hyphen_cache();
            const LaidParagraph& laid = *eight->paragraphs[i];
            ASSERT_EQ(layout_page_paragraph(document.paragraphs[i], laid.style, preset.features,
                                            measure),
                      laid.lines)
                << "paragraph " << i;
        }
    }
}

}  // namespace
}  // namespace qw
