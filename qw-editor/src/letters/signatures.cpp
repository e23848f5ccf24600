// Finding a correspondent's signature and putting it on a letter.
#include "qw/letters/signatures.hpp"

#include <fmt/format.h>

#include <charconv>
#include <system_error>

#include "qw/analytics/flags.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letter_names.hpp"
#include "qw/ornament.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/shape_limits.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Finds a correspondent's signature picture in the data folder and marks letters with its height
// and owner, and turns letter text into a Document fit to show. A received letter goes through
// received_letter_document, which cleans the text, checks its limits, parses it and drops
// signature marks that came with it; only then does add_signature_marks put on the marks chosen
// here. signed_letter sends the writer's own piece through the same steps, so both kinds of letter
// end in the same form.
bool is_correspondent_id(std::string_view id) {
    for (const Correspondent& c : CORRESPONDENTS)
        if (c.id == id) return true;
    return false;
}

// The shortest decimal form, the same under every locale: 2.5 as "2.5", 3 as "3".
std::string shortest_decimal(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 hold it. to_chars writes no
    // terminator, hence the string built from the two pointers.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("2.5");
}

const Paragraph* first_signature(const Document& doc) {
    for (const Paragraph& p : doc.paragraphs)
        if (p.kind == ParagraphKind::Signature) return &p;
    return nullptr;
}

}  // namespace

std::optional<std::filesystem::path> signatures_dir() {
    const std::optional<std::filesystem::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "signatures";
}

std::optional<SignaturePicture> signature_for(std::string_view correspondent_id) {
    // The id becomes part of a file name below, so only one listed in CORRESPONDENTS gets that
    // far.
    if (!is_correspondent_id(correspondent_id)) return std::nullopt;
    const std::optional<std::filesystem::path> dir = signatures_dir();
    if (!dir) return std::nullopt;
    SignaturePicture picture{*dir / (std::string(correspondent_id) + ".png"),
                             kDefaultSignatureLines};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(picture.path, ec)) return std::nullopt;
    const std::expected<std::string, int> sizes = read_utf8_file(*dir / "sizes");
    if (sizes) {
        // Each line is an id, a tab and a height. The first line for this id whose height
        // signature_lines accepts wins; one it turns down is passed over, so a later line for the
        // same id can still count. Without a usable line the default height stays.
        for (std::string_view line : split_lines(*sizes)) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos || line.substr(0, tab) != correspondent_id) continue;
            if (const std::optional<double> lines = signature_lines(line.substr(tab + 1))) {
                picture.height_lines = *lines;
                break;
            }
        }
    }
    return picture;
}

// Without the flag or a picture the metadata stays as it was, so a caller can tell whether the
// marks went on by looking for "signature", as App::sign_letter does.
void add_signature_marks(Document& letter, std::string_view correspondent_id) {
    if (!flag_enabled("letters") && !flag_variant("letters")) return;
    const std::optional<SignaturePicture> picture = signature_for(correspondent_id);
    if (!picture) return;
    letter.metadata["signature"] = shortest_decimal(picture->height_lines);
    letter.metadata["signature-of"] = std::string(correspondent_id);
}

Document received_letter_document(const ReceivedLetter& letter) {
    const std::string text = letter_text_without_controls(letter.text);
    Document doc = letter_within_piece_limits(text);
    doc.migrate_verse_markers();
    // The text can carry metadata of its own. These two are erased after parsing, so a signature
    // shows only if add_signature_marks adds it later; "from" is simply overwritten.
    doc.metadata.erase("signature");
    doc.metadata.erase("signature-of");
    doc.metadata["from"] = letter_name_without_controls(letter.from);
    return doc;
}

Document letter_within_piece_limits(std::string_view text) {
    // Measured on the raw text, before anything is parsed. The size is looked at only when the
    // shape fits, so the first reason found is the one the letter gives.
    std::expected<void, std::string> fits = shape_fits(text_shape(text, true));
    if (fits && text.size() > largest_piece_bytes)
        fits = std::unexpected(fmt::format("it's {} MB, more than the {} MB a piece can hold",
                                           megabytes_rounded_up(text.size()),
                                           largest_piece_bytes / (1024 * 1024)));
    if (fits) return Document::parse(text);
    // Laid out, it would hold the window up and fill the memory: the letter says why instead.
    Document doc;
    doc.metadata["preset"] = "letter";
    doc.paragraphs.push_back(
        Paragraph::make(ParagraphKind::Body, "This letter can't be shown: " + fits.error()));
    return doc;
}

Document received_letter_signed(const ReceivedLetter& letter) {
    Document doc = received_letter_document(letter);
    if (!is_sample_letter(doc))
        add_signature_marks(doc, other_correspondent(Settings::load().author).id);
    return doc;
}

Document signed_letter(std::string_view sender, const Document& piece) {
    // The piece goes out to text and back, under the same cleaning and limits as a letter from the
    // server. It has no id, so that field stays empty.
    Document doc =
        received_letter_document(ReceivedLetter{{}, std::string(sender), piece.to_text()});
    add_signature_marks(doc, own_correspondent(Settings::load().author).id);
    return doc;
}

bool is_sample_letter(const Document& letter) {
    // Only the first Signature paragraph counts, compared without regard to ASCII case or the
    // white space around it. A letter with no signature is no sample.
    const Paragraph* signature = first_signature(letter);
    return signature &&
           ascii_lower(trim_white_space(signature->text())) == ascii_lower(kSampleSender);
}

std::optional<int> correspondent_of_signature(std::string_view signature) {
    // The result is a row in CORRESPONDENTS; the first row whose id is the signature's first word
    // wins.
    for (std::size_t row = 0; row < CORRESPONDENTS.size(); ++row)
        if (first_word_is(signature, CORRESPONDENTS[row].id)) return static_cast<int>(row);
    return std::nullopt;
}

}  // namespace qw
