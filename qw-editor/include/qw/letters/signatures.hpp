#pragma once
// The correspondents' handwritten signatures: where a picture and its height are found, the two
// marks that put one on a letter, and the signed forms of a letter.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

struct ReceivedLetter;

// A correspondent's signature picture in the data folder.
struct SignaturePicture {
    std::filesystem::path path;
    double height_lines = 0.0;
};

// The room a signature takes when "sizes" names none.
inline constexpr double kDefaultSignatureLines = 2.5;
// The sender of the sample letter every copy can receive.
inline constexpr std::string_view kSampleSender = "Quenwick Makers";

// The "signatures" folder of the data folder.
std::optional<std::filesystem::path> signatures_dir();

// The correspondent's stored picture with its height; none for any other id or when no picture
// is stored.
std::optional<SignaturePicture> signature_for(std::string_view correspondent_id);

// Puts "signature" and "signature-of" for the correspondent into the metadata, when the
// "letters" flag is on and the correspondent has a picture here.
void add_signature_marks(Document& letter, std::string_view correspondent_id);

// The letter as a piece, without any marks of its own and with "from" set to its sender.
Document received_letter_document(const ReceivedLetter& letter);
// The same, signed by the other correspondent unless it is the sample letter.
Document received_letter_signed(const ReceivedLetter& letter);
// The piece as the other correspondent's copy will build it once posted, signed by this copy.
Document signed_letter(std::string_view sender, const Document& piece);

// Whether the letter is the sample letter every copy can receive.
bool is_sample_letter(const Document& letter);

// Which correspondent a signature names by first name (case ignored): 0 the first, 1 the
// second; none for anyone else.
std::optional<int> correspondent_of_signature(std::string_view signature);

}  // namespace qw
