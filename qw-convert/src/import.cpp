#include "qw/import.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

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

// The file's name as the sentences about it give it.
std::string name_of(const std::filesystem::path& path, const std::string& shown) {
    const std::filesystem::path name = path.filename();
    const bool has_name = !name.empty() && name != "." && name != "..";
    return has_name ? lossy_text(name.native()) : shown;
}

std::string refusal(const std::filesystem::path& path, const std::string& shown,
                    std::string_view description) {
    return fmt::format(
        "{} is {}, which Quenwick can't read. Open it in Word, LibreOffice or Pages, save it "
        "as a Word document (.docx), then open that",
        name_of(path, shown), description);
}

std::string protected_by_password(const std::filesystem::path& path, const std::string& shown) {
    return fmt::format("{} is protected by a password: save it without one, then bring that in",
                       name_of(path, shown));
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Whether a compound file's directory holds the two streams a password-protected Word package
// is kept in. Its directory sectors are followed through the allocation table the header
// lists; a file too damaged to follow is taken for an older Word document.
bool is_encrypted_package(std::string_view bytes) {
    constexpr std::size_t header = 512;
    if (bytes.size() < header) return false;
    const std::uint32_t shift = little_endian(bytes, 30, 2);
    if (shift != 9 && shift != 12) return false;
    const std::size_t sector = std::size_t{1} << shift;
    const auto sector_at = [&](std::uint32_t index) -> std::optional<std::string_view> {
        const std::uint64_t start = (std::uint64_t{index} + 1) * sector;
        if (start + sector > bytes.size()) return std::nullopt;
        return bytes.substr(static_cast<std::size_t>(start), sector);
    };
    // The allocation table's sectors named in the header: enough for any directory of files up
    // to some seven megabytes of 512-byte sectors, and the directory comes early.
    std::vector<std::uint32_t> table_sectors;
    for (std::size_t i = 0; i < 109; ++i) {
        const std::uint32_t s = little_endian(bytes, 76 + 4 * i, 4);
        if (s >= 0xFFFFFFFA) break;
        table_sectors.push_back(s);
    }
    const std::size_t per_sector = sector / 4;
    const auto next_sector = [&](std::uint32_t s) -> std::optional<std::uint32_t> {
        const std::size_t table = s / per_sector;
        if (table >= table_sectors.size()) return std::nullopt;
        const auto data = sector_at(table_sectors[table]);
        if (!data) return std::nullopt;
        return little_endian(*data, (s % per_sector) * 4, 4);
    };
    const auto utf16 = [](std::string_view ascii) {
        std::string out;
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    const std::string info = utf16("EncryptionInfo");
    const std::string package = utf16("EncryptedPackage");
    bool has_info = false, has_package = false;
    std::optional<std::uint32_t> s = little_endian(bytes, 48, 4);
    for (int steps = 0; s && *s < 0xFFFFFFFA && steps < 4096; ++steps) {
        const auto data = sector_at(*s);
        if (!data) break;
        for (std::size_t entry = 0; entry + 128 <= data->size(); entry += 128) {
            const std::size_t length = little_endian(*data, entry + 64, 2);
            if (length < 2 || length > 64) continue;
            const std::string_view name = data->substr(entry, length - 2);
            has_info = has_info || name == info;
            has_package = has_package || name == package;
        }
        if (has_info && has_package) return true;
        s = next_sector(*s);
    }
    return false;
}

// Whether the text holds anything but white space and control characters.
bool holds_something(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

constexpr std::string_view NOTHING_TO_BRING_IN = "Quenwick found no text in it to bring in";

// The file's text as the text reader would give it: content that looks binary is refused.
std::expected<std::string, std::string> text_of(std::string_view bytes) {
    if (!looks_like_text(bytes)) return std::unexpected(std::string("it isn't a text document"));
    return decode_text(bytes);
}

std::expected<ImportedFile, std::string> read_in(const std::filesystem::path& path,
                                                 const std::string& shown,
                                                 std::string& bytes_read) {
    const auto failed = [&shown](const std::string& why) {
        return std::unexpected(fmt::format("{}: {}", shown, why));
    };
    // Tests on the name are byte tests on the end of the whole lower-cased path.
    const std::string key = uni::to_lower(shown);
    const auto named = [&key](std::string_view ending) { return key.ends_with(ending); };

    auto read = read_bytes(path, named(".docx") ? DOCX_BOUND : TEXT_BOUND);
    if (!read) return failed(read.error());
    bytes_read = std::move(*read);
    const std::string_view bytes = bytes_read;

    // What the content says comes before what the name says.
    constexpr std::string_view opendocument = "application/vnd.oasis.opendoc";
    if (bytes.starts_with("PK") && bytes.size() >= opendocument.size() &&
        bytes.substr(0, 200).find(opendocument) != std::string_view::npos) {
        return std::unexpected(refusal(path, shown, ODT));
    }
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // Word keeps a package locked with a password inside a compound file of its own.
        if (is_encrypted_package(bytes)) return std::unexpected(protected_by_password(path, shown));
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
            if (!document && document.error() == DOCX_PROTECTED) {
                return std::unexpected(protected_by_password(path, shown));
            }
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

// A file that holds something but gives no paragraph says so, rather than opening as an empty
// piece the writer would take for a lost one.
std::expected<ImportedFile, std::string> bring_in(const std::filesystem::path& path,
                                                  const std::string& shown) {
    std::string bytes;
    auto imported = read_in(path, shown, bytes);
    if (imported && imported->document.paragraphs.empty() && imported->extras.empty() &&
        holds_something(bytes)) {
        return std::unexpected(fmt::format("{}: {}", shown, NOTHING_TO_BRING_IN));
    }
    return imported;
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
