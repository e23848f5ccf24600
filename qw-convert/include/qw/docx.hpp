#pragma once
// Word documents (.docx): the writer and the reader, and the styles by which both tell the
// paragraph kinds.
#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

struct Preset;

enum class KindStyleGroup : std::uint8_t { Article, Screenplay, Letter, Poetry };

struct KindStyle {
    std::string_view style_id;
    ParagraphKind kind;
    std::string_view style_name;
    KindStyleGroup group;
};

// The Word styles of the kinds that have a style of their own; the writer stores them under
// these ids and names, the reader knows the kinds by the names.
inline constexpr std::array<KindStyle, 22> KIND_STYLES = {{
    {"Title", ParagraphKind::Headline, "Title", KindStyleGroup::Article},
    {"Subtitle", ParagraphKind::Standfirst, "Subtitle", KindStyleGroup::Article},
    {"Byline", ParagraphKind::Byline, "Byline", KindStyleGroup::Article},
    {"Crosshead", ParagraphKind::Crosshead, "Crosshead", KindStyleGroup::Article},
    {"IntenseQuote", ParagraphKind::PullQuote, "Intense Quote", KindStyleGroup::Article},
    {"SceneHeading", ParagraphKind::SceneHeading, "Scene Heading", KindStyleGroup::Screenplay},
    {"Action", ParagraphKind::Action, "Action", KindStyleGroup::Screenplay},
    {"Character", ParagraphKind::Character, "Character", KindStyleGroup::Screenplay},
    {"Parenthetical", ParagraphKind::Parenthetical, "Parenthetical", KindStyleGroup::Screenplay},
    {"Dialogue", ParagraphKind::Dialogue, "Dialogue", KindStyleGroup::Screenplay},
    {"Transition", ParagraphKind::Transition, "Transition", KindStyleGroup::Screenplay},
    {"SenderAddress", ParagraphKind::SenderAddress, "Sender Address", KindStyleGroup::Letter},
    {"Date", ParagraphKind::LetterDate, "Date", KindStyleGroup::Letter},
    {"InsideAddress", ParagraphKind::InsideAddress, "Inside Address", KindStyleGroup::Letter},
    {"Salutation", ParagraphKind::Salutation, "Salutation", KindStyleGroup::Letter},
    {"Closing", ParagraphKind::Closing, "Closing", KindStyleGroup::Letter},
    {"Signature", ParagraphKind::Signature, "Signature", KindStyleGroup::Letter},
    {"VerseCentred", ParagraphKind::VerseCentred, "Verse Centred", KindStyleGroup::Poetry},
    {"VerseRight", ParagraphKind::VerseRight, "Verse Right", KindStyleGroup::Poetry},
    {"VerseIndented", ParagraphKind::VerseIndented, "Verse Indented", KindStyleGroup::Poetry},
    {"ProsePoem", ParagraphKind::ProsePoem, "Prose Poem", KindStyleGroup::Poetry},
    {"Dedication", ParagraphKind::Dedication, "Dedication", KindStyleGroup::Poetry},
}};

// What import_docx says of bytes that are no Word document.
inline constexpr std::string_view NOT_A_DOCX = "it isn't a Word document (.docx)";
// What it says of a Word document whose text part is past the archive's entry cap.
inline constexpr std::string_view DOCX_PART_TOO_BIG =
    "it's too big to bring in (a part of it is over 64 MB)";

// What it says of a package whose parts are locked with a password; bringing a file in gives
// its own sentence for it.
inline constexpr std::string_view DOCX_PROTECTED = "it is protected by a password";

// The piece from a .docx file's bytes, or a short phrase saying why it could not be read.
std::expected<Document, std::string> import_docx(std::string_view bytes);

}  // namespace qw

namespace qw {

// The piece as a .docx file in the export preset, or the zip library's account of a failure.
std::expected<std::string, std::string> export_docx(const Document& document, const Preset& preset);

}  // namespace qw
