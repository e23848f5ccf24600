#include "qw/import.hpp"

#include <fmt/core.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "qw/docx.hpp"
#include "qw/fdx.hpp"
#include "qw/fountain.hpp"
#include "qw/text.hpp"
#include "qw/text_format.hpp"
#include "unicode.hpp"

namespace qw {

namespace {

constexpr std::string_view ODT = "an OpenDocument file (.odt)";
constexpr std::string_view RTF = "a Rich Text file (.rtf)";
constexpr std::string_view DOC = "an older Word document (.doc)";
constexpr std::string_view PAGES = "a Pages document";

// The text routes hold some forty times a file's size while they read it, so a text file is
// bounded well below what would get the program killed; a Word package is held once, each of its
// parts capped, and may be larger.
constexpr std::uint64_t TEXT_BOUND = std::uint64_t{32} << 20;
constexpr std::uint64_t DOCX_BOUND = std::uint64_t{512} << 20;

// The system's own words for a failed read, as the text reader gives them.
std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path,
                                                   std::uint64_t bound) {
    std::expected<std::string, int> bytes = read_file_bounded(path, bound);
    if (!bytes && bytes.error() == EFBIG) {
        return std::unexpected(fmt::format("it's too large to bring in (over {} MB)", bound >> 20));
    }
    if (!bytes && (bytes.error() == not_a_regular_file || bytes.error() == EISDIR ||
                   bytes.error() == ENXIO)) {
        return std::unexpected(std::string("it isn't a text document"));
    }
    if (!bytes) return std::unexpected(std::generic_category().message(bytes.error()));
    return std::move(*bytes);
}

// Operating-system bytes as text, every ill-formed sequence shown as U+FFFD.
std::string lossy_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Utf8Char c = decode_utf8_at(bytes, i);
        if (c.code_point == replacement_character && !decode_utf8_strict(bytes.substr(i))) {
            append_utf8(out, replacement_character);
        } else {
            out.append(bytes.substr(i, c.bytes));
        }
        i += c.bytes;
    }
    return out;
}

std::string refusal(const std::filesystem::path& path, const std::string& shown,
                    std::string_view description) {
    const std::filesystem::path name = path.filename();
    const bool has_name = !name.empty() && name != "." && name != "..";
    return fmt::format(
        "{} is {}, which Quenwick can't read. Open it in Word, LibreOffice or Pages, save it "
        "as a Word document (.docx), then open that",
        has_name ? lossy_text(name.native()) : shown, description);
}

// The file's text as the text reader would give it: content that looks binary is refused.
std::expected<std::string, std::string> text_of(std::string_view bytes) {
    if (!looks_like_text(bytes)) return std::unexpected(std::string("it isn't a text document"));
    return decode_text(bytes);
}

std::expected<ImportedFile, std::string> bring_in(const std::filesystem::path& path,
                                                  const std::string& shown) {
    const auto failed = [&shown](const std::string& why) {
        return std::unexpected(fmt::format("{}: {}", shown, why));
    };
    // Tests on the name are byte tests on the end of the whole lower-cased path.
    const std::string key = uni::to_lower(shown);
    const auto named = [&key](std::string_view ending) { return key.ends_with(ending); };

    const auto read = read_bytes(path, named(".docx") ? DOCX_BOUND : TEXT_BOUND);
    if (!read) return failed(read.error());
    const std::string_view bytes = *read;

    // What the content says comes before what the name says.
    constexpr std::string_view opendocument = "application/vnd.oasis.opendoc";
    if (bytes.starts_with("PK") && bytes.size() >= opendocument.size() &&
        bytes.substr(0, 200).find(opendocument) != std::string_view::npos) {
        return std::unexpected(refusal(path, shown, ODT));
    }
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return std::unexpected(refusal(path, shown, DOC));
    }
    if (named(".odt")) return std::unexpected(refusal(path, shown, ODT));
    if (bytes.starts_with("{\\rtf")) return std::unexpected(refusal(path, shown, RTF));

    if (key.size() >= 4) {
        if (named(".rtf")) return std::unexpected(refusal(path, shown, RTF));
        if (named(".doc")) return std::unexpected(refusal(path, shown, DOC));
        if (named(".pages")) return std::unexpected(refusal(path, shown, PAGES));
        if (named(".docx")) {
            auto document = import_docx(bytes);
            if (!document) return failed(document.error());
            return ImportedFile{std::move(*document), {}};
        }
        if (named(".fdx")) {
            const auto text = text_of(bytes);
            if (!text) return failed(text.error());
            auto document = import_fdx(*text);
            if (!document) return failed(document.error());
            return ImportedFile{std::move(*document), {}};
        }
        if (named(".fountain") || named(".spmd")) {
            const auto text = text_of(bytes);
            if (!text) return failed(text.error());
            return import_fountain(*text);
        }
    }

    const auto text = text_of(bytes);
    if (!text) return failed(text.error());
    if (looks_like_screenplay(*text)) return import_fountain(*text);
    return ImportedFile{import_text(*text), {}};
}

}  // namespace

std::expected<ImportedFile, std::string> import_file(const std::filesystem::path& path) {
    const std::string shown = lossy_text(path.native());
    try {
        return bring_in(path, shown);
    } catch (const std::bad_alloc&) {
        return std::unexpected(fmt::format("{}: there isn't enough memory to bring it in", shown));
    }
}

std::expected<std::string, int> read_file_bounded(const std::filesystem::path& path,
                                                  std::uint64_t bound) {
    return read_file_bytes(path, bound);
}

}  // namespace qw
