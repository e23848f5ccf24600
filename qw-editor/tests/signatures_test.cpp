// Finding a correspondent's signature, the marks that put it on a letter, and the signed forms
// of a letter.
#include "qw/letters/signatures.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "app_fixture.hpp"
#include "letters_fixture.hpp"
#include "qw/app.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letter_names.hpp"
#include "qw/preset.hpp"
#include "qw/storage/shape_limits.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::doc_of;
using test::para;
using test::png_of;
using test::read_file;
using test::write_file;
using K = ParagraphKind;

// The tests write a picture and a table of heights into the signatures folder, turn the flag on
// with copy_of where they need it, and then look at the marks a letter carries. The name in a
// letter's Signature paragraph and the name it's signed by are kept apart on purpose: letter_doc
// ends with Ilvane whoever signs it.
class Signatures : public test::LettersTest {
  protected:
    // The sizes file is one table for every id, so a non-empty `sizes` replaces the whole of it,
    // and leaving it out keeps what an earlier call wrote. After store("corran", "corran\t3\n")
    // and store("ilvane"), corran is 3 lines high and ilvane, having no row, gets the default.
    void store(std::string_view id, std::string_view sizes = "") const {
        write_file(signatures() / (std::string(id) + ".png"), png_of(8, 8));
        if (!sizes.empty()) write_file(signatures() / "sizes", sizes);
    }
    // An absent key gives nullopt and not an empty string, so a mark that was never written can be
    // told from one written empty.
    static std::optional<std::string> meta(const Document& doc, const std::string& key) {
        const auto it = doc.metadata.find(key);
        if (it == doc.metadata.end()) return std::nullopt;
        return it->second;
    }
    // Built anew on every call, so a test can change one copy and compare it with an untouched
    // one.
    static Document letter_doc() {
        return doc_of("letter", {para(K::Body, "Dear you,"), para(K::Closing, "Yours,"),
                                 para(K::Signature, "Ilvane")});
    }
};

TEST_F(Signatures, HeightFromSizes) {
    // The first row with a usable height for the id wins, and a row that can't be used is passed
    // over without ending the search. In the sixth case 9, 0 and inf are passed over and 1 is
    // taken; in the last, 2.5 is taken at once and the 8 below it doesn't count. Spaces, a
    // no-break space and a carriage return around the number are ignored, but a space after the
    // key makes it another key.
    const std::pair<std::string_view, double> cases[] = {
        {"corran\tx\ncorran\t3\n", 3.0},
        {"", kDefaultSignatureLines},
        {"ilvane\t4\n", kDefaultSignatureLines},
        {"corran \t4\ncorran\n", kDefaultSignatureLines},  // the key is compared exactly
        {"corran\t 4\u00A0\r\n", 4.0},
        {"corran\t9\ncorran\t0\ncorran\tinf\ncorran\t1\n", 1.0},
        {"corran\t2.5\ncorran\t8\n", 2.5},
    };
    for (const auto& [sizes, height] : cases) {
        store("corran");
        // Written directly because store skips an empty `sizes`: the empty-table case would
        // otherwise still read the table of the case before it.
        write_file(signatures() / "sizes", sizes);
        const std::optional<SignaturePicture> picture = signature_for("corran");
        ASSERT_TRUE(picture) << sizes;
        EXPECT_EQ(picture->path, signatures() / "corran.png");
        // Exact comparison of doubles holds here, since 3, 4, 1 and 2.5 all have exact binary
        // forms.
        EXPECT_EQ(picture->height_lines, height) << sizes;
    }
    // The id is matched by case, so a name as a letter shows it has to be turned into its id
    // before the lookup.
    EXPECT_FALSE(signature_for("Corran"));
    EXPECT_FALSE(signature_for("someone"));
    EXPECT_FALSE(signature_for("ilvane"));  // no picture stored
    // A folder with the picture's name would get past a bare test of existence.
    fs::create_directories(signatures() / "ilvane.png");
    EXPECT_FALSE(signature_for("ilvane"));  // not a regular file
}

// Streams made while this facet is in the global locale write 2.5 as 2,5.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(Signatures, MarksOnlyWithTheFlagAndAPicture) {
    store("corran", "corran\t3\n");
    store("ilvane");
    Document doc = letter_doc();
    // The picture is there, so it's the missing flag alone that keeps the marks away.
    add_signature_marks(doc, "corran");
    EXPECT_EQ(doc.metadata, letter_doc().metadata);  // the flag is off

    copy_of("letters", "Ann");
    add_signature_marks(doc, "someone");
    EXPECT_EQ(doc.metadata, letter_doc().metadata);

    // Whatever the locale, the height is written the same.
    const std::string c_numeric = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale answers null for a locale that isn't installed, so the loop stops at the first one
    // it can set; "C" is there on every system and ends it.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    // Both locales have to change: a locale built from a facet has no name, so making it global
    // can't be relied on to alter what the C functions use. The locale owns the facet and deletes
    // it; global hands back the one to restore.
    const std::locale before = std::locale::global(std::locale(std::locale(), new CommaDecimals));
    add_signature_marks(doc, "corran");
    EXPECT_EQ(meta(doc, "signature"), "3");
    EXPECT_EQ(meta(doc, "signature-of"), "corran");
    add_signature_marks(doc, "ilvane");
    // This is the height that would show a comma, as 3 has no decimals. The second call also
    // replaces both marks of the first.
    EXPECT_EQ(meta(doc, "signature"), "2.5");
    EXPECT_EQ(meta(doc, "signature-of"), "ilvane");
    std::locale::global(before);
    // Comes after the C++ locale is put back, because making a named locale global calls setlocale
    // for all categories and would overwrite this one. c_numeric is a string of its own since
    // later setlocale calls may reuse the buffer the first one returned.
    std::setlocale(LC_NUMERIC, c_numeric.c_str());
}

TEST_F(Signatures, ALetterFromTheServerBringsNoMarksOfItsOwn) {
    copy_of("letters", "Ilvane Rose");
    store("corran", "corran\t3\n");
    store("ilvane");
    Document sent = letter_doc();
    // The text claims another height, another signer and another sender, so each value expected
    // below must come from somewhere other than the text.
    sent.metadata["signature"] = "7";
    sent.metadata["signature-of"] = "ilvane";
    sent.metadata["from"] = "forged";
    // The second value is the sender's name, which becomes "from"; the third is the text that gets
    // parsed.
    const ReceivedLetter letter{"a-1", "Corran", sent.to_text()};

    const Document plain = received_letter_document(letter);
    EXPECT_FALSE(meta(plain, "signature"));
    EXPECT_FALSE(meta(plain, "signature-of"));
    EXPECT_EQ(meta(plain, "from"), "Corran");
    EXPECT_EQ(plain.paragraphs, sent.paragraphs);

    // The same letter again, now with marks made here: Corran becomes the id corran, whose row
    // gives 3, not the 7 the text asked for.
    const Document signed_by_sender = received_letter_signed(letter);
    EXPECT_EQ(meta(signed_by_sender, "signature-of"), "corran");
    EXPECT_EQ(meta(signed_by_sender, "signature"), "3");
    // The writer's own letter gets its marks the same way: Ilvane becomes ilvane, which has no
    // row, hence 2.5.
    const Document mine = signed_letter("Ilvane", letter_doc());
    EXPECT_EQ(meta(mine, "signature-of"), "ilvane");
    EXPECT_EQ(meta(mine, "signature"), "2.5");
    EXPECT_EQ(meta(mine, "from"), "Ilvane");

    // Shown, the picture is the sender's, its bytes ready for the painters.
    const App shown = App::from_doc(signed_by_sender);
    // The name line of this letter reads Ilvane, yet the owner is Corran: the sender decides, not
    // the name line.
    EXPECT_EQ(shown.signature_owner.kind, SignatureOwner::Kind::First);
    EXPECT_EQ(shown.signature_mark.kind, SignatureMark::Kind::PictureFile);
    const std::string png = png_of(8, 8);
    EXPECT_EQ(shown.signature_mark.picture, std::vector<unsigned char>(png.begin(), png.end()));
    // A preview (no "from") never takes a picture from a mark.
    Document preview = mine;
    // Both marks stay in the document; with "from" gone they aren't enough to bring up a picture.
    preview.metadata.erase("from");
    EXPECT_EQ(App::from_doc(preview).signature_mark.kind, SignatureMark::Kind::None);

    // An old poem comes up to date.
    const Document poem = received_letter_document({"p", "", "% preset: poetry\n{Right}Far off\n"});
    ASSERT_EQ(poem.paragraphs.size(), 1u);
    // Under the poetry preset the older Right tag is read as VerseRight.
    EXPECT_EQ(poem.paragraphs[0].kind, K::VerseRight);
}

// What the server sent reaches the letter without its control characters, tabs and line feeds
// kept in the text; in the name they are spaces.
TEST_F(Signatures, ALetterFromTheServerLosesItsControlCharacters) {
    struct Case {
        const char* what;
        // A std::string, because one of the texts holds a NUL that a C string would end at.
        std::string sent, text;
    };
    // The length 15 carries the first text past its NUL to the final "!". Of an escape sequence
    // just the escape character goes, so "[2J" stays as ordinary text. C1 controls take two bytes
    // in UTF-8, C2 then 80 to 9F, and both must go; the curly quotes hold bytes from that same
    // range, so a filter that dropped single bytes would break them.
    const Case cases[] = {
        {"bell, escape sequence, NUL", std::string("Ri\ang \x1b[2Jout\0!", 15), "Ring [2Jout!"},
        {"backspace, form feed, vertical tab, DEL", "a\bb\fc\vd\x7f", "abcd"},
        {"C1 controls", "one\xc2\x85two\xc2\x9bthree\xc2\x80", "onetwothree"},
        {"carriage return", "Dear you,\r", "Dear you,"},
        {"tab kept", "a\tb", "a\tb"},
        {"accents and quotes kept", "caf\u00e9 \u201cyes\u201d", "caf\u00e9 \u201cyes\u201d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(letter_text_without_controls(c.sent), c.text) << c.what;
        const Document doc =
            received_letter_document({"a-1", "x", "% preset: letter\n" + c.sent + "\n"});
        // One paragraph also shows that the form feed, vertical tab, carriage return and C1
        // characters didn't break the line.
        ASSERT_EQ(doc.paragraphs.size(), 1u) << c.what;
        EXPECT_EQ(doc.paragraphs[0].text(), c.text) << c.what;
    }
    const Document named = received_letter_document(
        {"a-2", std::string("Ilvane\x1b[2J\xc2\x90\tRose\nSmith\0", 24), "Hello\n"});
    EXPECT_EQ(meta(named, "from"), "Ilvane[2J Rose Smith");
    // Lines break where they did.
    EXPECT_EQ(received_letter_document({"a-3", "x", "One\nTwo\n"}).paragraphs.size(), 2u);
}

// A letter past what a piece may hold is not laid out: it says why, as opening a piece would.
TEST_F(Signatures, ALetterPastWhatAPieceHoldsSaysSoInstead) {
    // One line feed past the limit: 100,001 empty lines.
    const std::string many(largest_piece_paragraphs + 1, '\n');
    // Enough bytes for 10,000 lines of line_bytes_at_least each, and 40 more to land past the
    // limit.
    const std::string long_line(largest_paragraph_lines * line_bytes_at_least + 40, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"% preset: letter\n" + many,
         "This letter can't be shown: it has more than 100,000 paragraphs, more than a piece "
         "can hold"},
        {long_line + "\n",
         "This letter can't be shown: it has a paragraph of more than 10,000 lines, more than a "
         "piece can hold"},
    };
    for (const auto& [text, why] : cases) {
        const Document doc = received_letter_document({"big", "Ilvane", text});
        ASSERT_EQ(doc.paragraphs.size(), 1u);
        EXPECT_EQ(doc.paragraphs[0].text(), why);
        EXPECT_EQ(meta(doc, "from"), "Ilvane");
        // The second text has no preset line, so the notice takes the letter preset by itself.
        EXPECT_EQ(meta(doc, "preset"), "letter");
    }
    const std::string at_limit(largest_piece_paragraphs, '\n');
    // The limit itself is allowed. The notice has a single paragraph, so more than one means the
    // letter was really read.
    EXPECT_GT(letter_within_piece_limits(at_limit).paragraphs.size(), 1u);
}

TEST_F(Signatures, OnCorransCopyTheMarksSwap) {
    // The flag here also names whose copy this is. The signer still follows the name handed in, so
    // Ilvane is now the one who writes and Corran the one who signs at home.
    copy_of("letters:corran", nullptr);
    store("corran");
    store("ilvane");
    const ReceivedLetter letter{"a", "Ilvane", letter_doc().to_text()};
    EXPECT_EQ(meta(received_letter_signed(letter), "signature-of"), "ilvane");
    EXPECT_EQ(meta(signed_letter("Corran", letter_doc()), "signature-of"), "corran");
}

TEST_F(Signatures, TheSampleLetter) {
    copy_of("letters", "Ilvane Rose");
    store("corran");
    // The name is compared without regard to case or outer spaces. The second name is a
    // correspondent with a stored picture, so marks would be possible if the first name didn't
    // settle the matter.
    Document sample =
        doc_of("letter", {para(K::Body, "Hello"), para(K::Signature, " quenwick MAKERS "),
                          para(K::Signature, "Corran")});
    EXPECT_TRUE(is_sample_letter(sample));
    const Document received = received_letter_signed({"s", "Quenwick Makers", sample.to_text()});
    EXPECT_FALSE(meta(received, "signature"));
    EXPECT_FALSE(meta(received, "signature-of"));
    const App shown = App::from_doc(received);
    EXPECT_EQ(shown.signature_owner.kind, SignatureOwner::Kind::Sample);
    EXPECT_EQ(shown.signature_mark.kind, SignatureMark::Kind::Sample);

    // Three near misses: part of the name, the name in a Body paragraph, and the name in a second
    // Signature paragraph, since the first one decides.
    EXPECT_FALSE(is_sample_letter(doc_of("letter", {para(K::Signature, "Quenwick")})));
    EXPECT_FALSE(is_sample_letter(doc_of("letter", {para(K::Body, "Quenwick Makers")})));
    EXPECT_FALSE(is_sample_letter(
        doc_of("letter", {para(K::Signature, "Ann"), para(K::Signature, "Quenwick Makers")})));
}

TEST_F(Signatures, WhoASignatureNames) {
    // The first word is compared whole, without case or outer spaces, so "corran smith" matches
    // and "Corranx" doesn't. The answer is an index: 0 for corran, 1 for ilvane.
    EXPECT_EQ(correspondent_of_signature("corran smith"), 0);
    EXPECT_EQ(correspondent_of_signature(" ILVANE"), 1);
    EXPECT_EQ(correspondent_of_signature("Corranx"), std::nullopt);
    EXPECT_EQ(correspondent_of_signature("Ann"), std::nullopt);
}

TEST_F(Signatures, WithTheFlagOffASignedLetterIsTheReceivedOne) {
    store("corran");
    store("ilvane");
    const Document piece = letter_doc();
    const Document signed_form = signed_letter("Ann", piece);
    // Whole documents are compared, so the metadata and the paragraphs must agree, not just the
    // absence of marks.
    EXPECT_EQ(signed_form, received_letter_document({"", "Ann", piece.to_text()}));
    EXPECT_FALSE(meta(signed_form, "signature"));
}

// The name's line on the typeset page.
Length name_line_y(const App& app) {
    // Each placed line points into app.doc.paragraphs by index, so the layout must belong to the
    // document as it stands; the test runs after_edit before every call.
    for (const Page& page : *app.layout->pages)
        for (const PlacedLine& placed : page.lines)
            if (app.doc.paragraphs[placed.paragraph].kind == K::Signature) return placed.y;
    // The ASSERT macros return without a value and can't be used in a function that answers one,
    // so the failure is recorded and the test goes on with 0.
    ADD_FAILURE() << "no name line";
    return 0;
}

TEST_F(Signatures, TheLetterBeingWrittenMakesRoomForItsPicture) {
    copy_of("letters:corran", nullptr);
    const fs::path piece = writing / "To Ilvane.qw";
    write_file(piece, letter_doc().to_text());
    App app(Document::parse(read_file(piece)), piece);
    app.after_edit();
    const Length by_hand = name_line_y(app);  // the preset's own room to sign in ink

    // With a picture the room above the name follows the picture's height.
    std::vector<Length> ys;
    for (const char* sizes : {"corran\t2\n", "corran\t4\n"}) {
        // Changing the table alone moves nothing; the new height shows once after_edit has laid
        // the page out again.
        store("corran", sizes);
        app.after_edit();
        ys.push_back(name_line_y(app));
        // The room is made in the layout alone. The document stays without marks, which is why
        // none can reach the saved file.
        EXPECT_FALSE(app.doc.metadata.contains("signature"));
        EXPECT_FALSE(app.doc.metadata.contains("signature-of"));
    }
    const Length spacing = line_spacing(app.preset().style(K::Body));
    // Heights are counted in lines of body text: going from 2 to 4 moves the name down by two body
    // line spacings.
    EXPECT_EQ(ys[1] - ys[0], 2 * spacing);
    EXPECT_NE(ys[0], by_hand);

    // Nothing was typed, so the piece is marked as changed by hand for the save.
    app.modified = true;
    ASSERT_TRUE(app.save_piece(SaveOptions{}));
    const std::string saved = read_file(piece);
    // Both keys begin with this word, so one search covers them.
    EXPECT_EQ(saved.find("signature"), std::string::npos) << saved;
}

}  // namespace
}  // namespace qw
