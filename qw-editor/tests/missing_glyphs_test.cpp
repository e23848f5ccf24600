// Characters the preset's faces lack print as boxes; the status line says so when a piece first
// holds them.
#include "qw/view/missing_glyphs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "qw/edit/typing.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::write_file;

class MissingGlyphs : public test::PieceTest {
  protected:
    // What a key does first: the status line is cleared.
    static void key(App& app, char32_t c) {
        app.status.reset();
        type_character(app, c);
    }
};

TEST_F(MissingGlyphs, OpeningAPieceThatHoldsThemSaysSo) {
    const fs::path piece = writing / "Letters home.qw";
    write_file(piece, "She wrote \xE4\xB8\xAD\xE6\x96\x87 on the card.\n");
    App app = open(piece);
    EXPECT_EQ(app.status, missing_glyphs_notice);
    // More of them, where the piece had them already: nothing more is said.
    key(app, U'x');
    key(app, U'\u4E2D');
    EXPECT_FALSE(app.status);
}

TEST_F(MissingGlyphs, TheFirstSuchCharacterTypedSaysSoOnce) {
    const fs::path piece = writing / "Plain.qw";
    // Latin, Greek and Cyrillic have faces.
    write_file(piece, "Plain words, \xCE\xB1\xCE\xB2\xCE\xB3 and \xD0\xB4\xD0\xB0.\n");
    App app = open(piece);
    EXPECT_FALSE(app.status);
    key(app, U'e');
    EXPECT_FALSE(app.status);
    key(app, U'\U0001F600');
    EXPECT_EQ(app.status, missing_glyphs_notice);
    key(app, U'\u0639');
    EXPECT_FALSE(app.status);
    // Typed again at the start of a piece that holds them already: nothing is said.
    app.set_cursor(0, 0);
    key(app, U'\u4E2D');
    EXPECT_FALSE(app.status);
}

TEST_F(MissingGlyphs, AMessageAtOpeningComesFirst) {
    const fs::path piece = writing / "Locked.qw";
    write_file(piece, "Words and \xE4\xB8\xAD.\n");
    ::chmod(piece.c_str(), 0444);
    App app = open(piece);
    ASSERT_TRUE(app.read_only_file);
    EXPECT_NE(app.status, missing_glyphs_notice);
}

}  // namespace
}  // namespace qw
