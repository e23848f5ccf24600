/*
 * Turns raw file bytes into UTF-8 text, and that text into a Document and back. read_text_file
 * joins the reading steps: bytes within a size limit, a check that they look like text, then
 * decoding as UTF-16 or as UTF-8 with a fallback byte by byte. Document::parse takes the leading
 * "%" lines as metadata and hands the remaining lines to parse_paragraph_line; to_text writes the
 * same form, escaping what the parser would take for markup, so a change to one side must be
 * matched in the other. migrate_verse_markers works on an already parsed Document whose format is
 * below 2.
 */
#include "qw/text_format.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "qw/unicode.hpp"

namespace qw {

namespace {

// The 32 characters Windows-1252 gives the bytes 80 to 9F; its five holes keep their own value.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// looks_like_text searches no further than this for a zero byte. One that lies later doesn't make
// the file binary; decode_utf8_lenient turns it into U+FFFD.
constexpr std::size_t binary_probe_bytes = 8192;

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

enum class Utf16Order { None, Little, Big };

// Goes by the byte-order mark alone. UTF-16 without a mark gives None, and the zero bytes of its
// ASCII characters then make looks_like_text refuse it.
Utf16Order utf16_order(std::string_view bytes) {
    if (starts_with_bytes(bytes, "\xFF\xFE")) return Utf16Order::Little;
    if (starts_with_bytes(bytes, "\xFE\xFF")) return Utf16Order::Big;
    return Utf16Order::None;
}

// The 16-bit units after the byte-order mark; an odd last byte is left out.
std::vector<char16_t> utf16_units(std::string_view bytes, Utf16Order order) {
    std::vector<char16_t> units;
    // Needs an order other than None from utf16_order: that means at least two bytes are there,
    // and without them the unsigned subtraction would wrap to a huge size.
    units.reserve((bytes.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // For the bytes FF FE 41 00 the pair at i = 2 is a = 0x41, b = 0x00, which gives 0x0041 in
        // little order; big order would give 0x4100.
        units.push_back(order == Utf16Order::Little ? static_cast<char16_t>(a | (b << 8))
                                                    : static_cast<char16_t>((a << 8) | b));
    }
    return units;
}

// High and low halves have separate ranges, so one unit alone tells which half it is, or that it
// is neither.
bool is_high_surrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Doesn't fail on bad input: half of a pair without its partner, and a zero unit, each become
// U+FFFD, and decoding goes on with the next unit.
std::string decode_utf16(std::string_view bytes, Utf16Order order) {
    const std::vector<char16_t> units = utf16_units(bytes, order);
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            // Each half carries ten bits. For D83D DE00: 0x3D << 10 is 0xF400, plus 0x10000 is
            // 0x1F400, plus 0x200 is U+1F600.
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            append_utf8(out, cp);
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u) || u == 0) {
            append_utf8(out, replacement_character);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

// Plain range tests, so the locale has no say and the bytes of a non-ASCII character fail.
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The one "{" of a body paragraph written bare: "{Note}" and the like at the very start, so
// such a line reads as the writer sees it. Names of kinds and style marks are never bare.
bool bare_opening_brace(const Paragraph& p) {
    if (p.kind != ParagraphKind::Body || p.runs.empty()) return false;
    // Looks at the first run only. A name split over two runs has no "}" here, so its brace is
    // escaped, which reads back just the same.
    const std::string_view first = p.runs.front().text;
    if (first.empty() || first.front() != '{') return false;
    const std::size_t close = first.find('}');
    if (close == std::string_view::npos || close < 2) return false;
    const std::string_view letters = first.substr(1, close - 1);
    // The capital is what keeps "{b}" and "{/b}" out: written bare they would be read as style
    // marks.
    if (letters.front() < 'A' || letters.front() > 'Z') return false;
    for (char c : letters) {
        if (!is_ascii_letter(c)) return false;
    }
    return !kind_from_name(letters).has_value();
}

// A zero byte would make the file read as binary: every U+0000 is written as U+FFFD.
constexpr std::string_view written_for_zero = "\xEF\xBF\xBD";

// A line break cannot live inside one line of the format: a line feed, with a carriage return
// directly before it, is written as one space. A lone carriage return stays.
void append_one_line(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            out += written_for_zero;
        } else if (c == '\n') {
            out.push_back(' ');
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(c);
        }
    }
}

// Writes just the difference between two styles, so bold to italic gives "{/b}{i}". The marks
// needn't nest, because parse_paragraph_line keeps a separate flag for each.
void write_marks(std::string& out, const Run& from, const Run& to) {
    if (from.bold && !to.bold) out += "{/b}";
    if (from.italic && !to.italic) out += "{/i}";
    if (from.underline && !to.underline) out += "{/u}";
    if (!from.bold && to.bold) out += "{b}";
    if (!from.italic && to.italic) out += "{i}";
    if (!from.underline && to.underline) out += "{u}";
}

// Writes one line that parse_paragraph_line can read: the kind's name in braces if it has one,
// then the runs with marks between them, then marks that close whatever is still on.
void write_paragraph(std::string& out, const Paragraph& p) {
    if (auto name = kind_name(p.kind)) {
        out.push_back('{');
        out += *name;
        out.push_back('}');
    }
    const bool bare_brace = bare_opening_brace(p);
    bool first_char = true;
    Run previous;  // all flags off at the start of a line
    for (std::size_t r = 0; r < p.runs.size(); ++r) {
        const Run& run = p.runs[r];
        write_marks(out, previous, run);
        const std::string_view text = run.text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // Start means the first character of the whole paragraph, not of each run; empty runs
            // before it don't count.
            const bool at_start = first_char;
            first_char = false;
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '{':
                    if (!(at_start && bare_brace)) out.push_back('\\');
                    out.push_back('{');
                    break;
                case '%':
                    // Document::parse takes lines at the top that begin with "%" as metadata, so a
                    // body line must not begin with a bare one. Other kinds that have a name start
                    // with "{" and need no escape.
                    if (at_start && p.kind == ParagraphKind::Body) out.push_back('\\');
                    out.push_back('%');
                    break;
                case '\n':
                    out.push_back(' ');
                    break;
                case '\0':
                    out += written_for_zero;
                    break;
                case '\r': {
                    // A carriage return before a line feed, even one in the next run, goes
                    // with it into the one space.
                    bool before_lf = false;
                    if (i + 1 < text.size()) {
                        before_lf = text[i + 1] == '\n';
                    } else {
                        for (std::size_t n = r + 1; n < p.runs.size(); ++n) {
                            // Empty runs write no text, so the search passes over them. Runs
                            // "a\r", "" and "\nb" of one style come out as "a b": the carriage
                            // return is dropped here and the line feed writes the space.
                            if (p.runs[n].text.empty()) continue;
                            before_lf = p.runs[n].text.front() == '\n';
                            break;
                        }
                    }
                    if (!before_lf) out.push_back('\r');
                    break;
                }
                default:
                    out.push_back(c);
            }
        }
        previous = run;
    }
    // The parser starts each line with all flags off, so styles are closed here and not carried
    // into the next paragraph.
    write_marks(out, previous, Run{});
    // A reader takes a carriage return just before the line feed as part of the line's end: one
    // that ends the paragraph gets a second, so that it reads back.
    if (!out.empty() && out.back() == '\r') out.push_back('\r');
    out.push_back('\n');
}

// Takes digits with at most one "+" before them: "+2" gives 2, while "", "-1", "2a" and
// "4294967296", one past the largest value, give nullopt.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

constexpr std::string_view not_text = "it isn't a text document";

// Opened without blocking, so a FIFO with no writer answers at once; only a regular file is read
// (a device such as /dev/zero would never end). With `largest`, the size on record decides before
// anything is read, and a file that grows while read stops one byte past the limit.
std::expected<std::string, int> read_bytes_within(const std::filesystem::path& path,
                                                  std::optional<std::uint64_t> largest,
                                                  std::uint64_t& size_seen) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(errno);
    // The error number comes in by value, so it is read from errno before close() can change it.
    // From here until the final close, each early return has to go through this to release the
    // descriptor.
    const auto fail = [fd](int err) -> std::expected<std::string, int> {
        ::close(fd);
        return std::unexpected(err);
    };
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file checked is the file read even
    // if the path is replaced in between.
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(not_a_regular_file);
    // Regular files never block; reads go on as usual from here.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const auto size = static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
    if (largest && size > *largest) {
        // Set only where EFBIG is returned for passing the limit; on other results the caller's
        // value stays as it was.
        size_seen = size;
        return fail(EFBIG);
    }
    // The one extra byte is what shows that the limit was passed. With a limit of 10, most is 11:
    // a 10-byte file ends by itself, and one that has grown to 12 stops at 11 and is refused
    // below.
    const std::uint64_t most = largest ? *largest + 1 : UINT64_MAX;
    std::string bytes;
    // The size on record is only a hint for the reserve. A file that reports 0, as many under
    // /proc do, is still read to its end.
    if (size > 0) bytes.reserve(static_cast<std::size_t>(std::min(size, most)));
    char buffer[65536];
    while (bytes.size() < most) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, most - bytes.size()));
        const ssize_t n = ::read(fd, buffer, want);
        if (n == 0) break;
        if (n < 0) {
            // A signal came before any data was read; nothing is lost, so the read is tried again.
            if (errno == EINTR) continue;
            return fail(errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (largest && bytes.size() > *largest) {
        size_seen = bytes.size();
        return std::unexpected(EFBIG);
    }
    return bytes;
}

}  // namespace

// Takes valid UTF-8 as it is and reads a byte that doesn't fit as one Windows-1252 character, so
// mixed input keeps its good parts. "caf" followed by a lone E9 ends in U+00E9. Zero bytes become
// U+FFFD.
std::string decode_utf8_lenient(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] == '\0') {
            append_utf8(out, replacement_character);
            ++i;
            continue;
        }
        if (auto c = decode_utf8_strict(bytes.substr(i))) {
            out.append(bytes.substr(i, c->bytes));
            i += c->bytes;
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Outside 80 to 9F, Windows-1252 agrees with the code points of the same number, so the
        // byte itself is passed on.
        append_utf8(out, b >= 0x80 && b <= 0x9F ? char32_t(windows_1252_high[b - 0x80]) : b);
        // Moves on by a single byte, so a valid character that starts right after the bad byte is
        // still found.
        ++i;
    }
    return out;
}

// The views point into text, which must outlive them. A final line feed opens no further line:
// "a\n" gives one line, "\n\n" two empty ones, and "" none. Only a carriage return directly before
// a line feed is cut, and only one.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }
    return lines;
}

std::expected<std::string, int> read_file_bytes(const std::filesystem::path& path,
                                                std::optional<std::uint64_t> largest) {
    std::uint64_t size_seen = 0;
    return read_bytes_within(path, largest, size_seen);
}

// Divides first and adds after, since adding megabyte - 1 beforehand could overflow near the top
// of the range.
std::uint64_t megabytes_rounded_up(std::uint64_t bytes) {
    constexpr std::uint64_t megabyte = 1024 * 1024;
    return bytes / megabyte + (bytes % megabyte != 0 ? 1 : 0);
}

// The error is a phrase for the user, not a code. Both a file that isn't regular and one whose
// bytes look binary give the same one.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       std::optional<std::uint64_t> largest) {
    std::uint64_t size_seen = 0;
    std::expected<std::string, int> read = read_bytes_within(path, largest, size_seen);
    if (!read) {
        // open() itself fails with ENXIO for some things that aren't files, such as a Unix socket,
        // before fstat can tell their type.
        if (read.error() == not_a_regular_file || read.error() == ENXIO)
            return std::unexpected(std::string(not_text));
        // The size is rounded up and the limit down, so the two figures can't come out equal: with
        // a limit of 1048576 bytes, a file of 1048577 reads as 2 MB against 1 MB.
        if (read.error() == EFBIG && largest)
            return std::unexpected(fmt::format(
                "it's {} MB, more than the {} MB a piece can hold, so it's left as it is",
                megabytes_rounded_up(size_seen), *largest / (1024 * 1024)));
        return std::unexpected(std::generic_category().message(read.error()));
    }
    const std::string& bytes = *read;
    if (!looks_like_text(bytes)) return std::unexpected(std::string(not_text));
    return decode_text(bytes);
}

bool looks_like_text(std::string_view bytes) {
    // Must come before the search for zero bytes, because UTF-16 text is full of them.
    if (utf16_order(bytes) != Utf16Order::None) return true;
    if (bytes.size() >= 4) {
        static constexpr std::array<std::string_view, 6> signatures = {
            std::string_view("PK\x03\x04", 4),
            "%PDF",
            "\x89PNG",
            "\xFF\xD8\xFF",
            "GIF8",
            "\xD0\xCF\x11\xE0",
        };
        for (std::string_view sig : signatures) {
            if (starts_with_bytes(bytes, sig)) return false;
        }
    }
    // The one signature shorter than four bytes can also be the whole input, which the size test
    // above passes over.
    if (bytes == "\xFF\xD8\xFF") return false;
    const std::string_view probe = bytes.substr(0, binary_probe_bytes);
    return probe.find('\0') == std::string_view::npos;
}

// A UTF-16 mark decides first; a UTF-8 mark is removed so that it doesn't become the first
// character of the text.
std::string decode_text(std::string_view bytes) {
    if (const Utf16Order order = utf16_order(bytes); order != Utf16Order::None) {
        return decode_utf16(bytes, order);
    }
    if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return decode_utf8_lenient(bytes);
}

// Tells whether decode_utf16 would have to drop an odd byte or replace half a pair. Input without
// a UTF-16 mark gives true, as the question doesn't arise.
bool utf16_is_well_formed(std::string_view bytes) {
    const Utf16Order order = utf16_order(bytes);
    if (order == Utf16Order::None) return true;
    if (bytes.size() % 2 != 0) return false;
    const std::vector<char16_t> units = utf16_units(bytes, order);
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The low half of a good pair is skipped below, so one met here has no high half before
        // it.
        if (is_low_surrogate(units[i])) return false;
        if (is_high_surrogate(units[i])) {
            if (i + 1 >= units.size() || !is_low_surrogate(units[i + 1])) return false;
            ++i;
        }
    }
    return true;
}

// Moves the gathered text into runs under the given style and leaves pending empty. Text in the
// same style as the last run joins it, so "a{b}{/b}c" becomes the single run "ac".
void push_run(std::vector<Run>& runs, std::string& pending, bool bold, bool italic,
              bool underline) {
    if (pending.empty()) return;
    const Run style{{}, bold, italic, underline};
    if (!runs.empty() && runs.back().same_style(style)) {
        runs.back().text += pending;
    } else {
        runs.push_back(Run{std::move(pending), bold, italic, underline});
    }
    // A moved-from string holds an unspecified value; the caller goes on appending to it, so it
    // has to be emptied.
    pending.clear();
}

Paragraph parse_paragraph_line(std::string_view line) {
    Paragraph p;
    std::string_view content = line;
    if (!line.empty() && line.front() == '{') {
        const std::size_t close = line.find('}');
        if (close != std::string_view::npos) {
            // An unknown name leaves content at the whole line, so "{Note} x" keeps its braces as
            // text. An escaped "\{" never gets here, since the line then starts with a backslash.
            if (auto kind = kind_from_name(line.substr(1, close - 1))) {
                p.kind = *kind;
                content = line.substr(close + 1);
            }
        }
    }

    bool bold = false, italic = false, underline = false;
    std::string pending;
    for (std::size_t i = 0; i < content.size();) {
        const char c = content[i];
        if (c == '\\') {
            if (i + 1 >= content.size()) break;  // a dangling backslash vanishes
            // Takes the whole character after the backslash, not one byte, so an escaped
            // multi-byte character isn't cut in two.
            const std::size_t n = decode_utf8_at(content, i + 1).bytes;
            pending.append(content.substr(i + 1, n));
            i += 1 + n;
            continue;
        }
        if (c == '{') {
            const std::size_t close = content.find('}', i + 1);
            if (close != std::string_view::npos) {
                std::string_view mark = content.substr(i + 1, close - i - 1);
                const bool closing = !mark.empty() && mark.front() == '/';
                if (closing) mark.remove_prefix(1);
                bool* flag = nullptr;
                if (mark == "b") flag = &bold;
                if (mark == "i") flag = &italic;
                if (mark == "u") flag = &underline;
                if (flag != nullptr) {
                    // The text so far belongs to the old style, so it is pushed before the flag
                    // changes.
                    push_run(p.runs, pending, bold, italic, underline);
                    *flag = !closing;
                    i = close + 1;
                    continue;
                }
            }
            // Only the brace is taken as text and reading resumes right after it, so a mark
            // further in still counts: in "{x{b}" the first "}" closes no known mark, yet "{b}"
            // then turns bold on.
            pending.push_back('{');
            ++i;
            continue;
        }
        const std::size_t n = decode_utf8_at(content, i).bytes;
        pending.append(content.substr(i, n));
        i += n;
    }
    push_run(p.runs, pending, bold, italic, underline);
    return p;
}

// Metadata ends at the first line that doesn't start with "%", even an empty one; later "%" lines
// are paragraphs. When a key comes twice, the last value stands.
Document Document::parse(std::string_view text) {
    if (starts_with_bytes(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    Document doc;
    const std::vector<std::string_view> lines = split_lines(text);
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line.front() != '%') break;
        const std::size_t colon = line.find(':', 1);
        // A "%" line without a colon is skipped and kept nowhere, so to_text won't write it again.
        if (colon == std::string_view::npos) continue;
        const std::string_view key = trim_white_space(line.substr(1, colon - 1));
        // Only the first colon divides: "% title: a: b" gives the key "title" and the value "a:
        // b".
        const std::string_view value = trim_white_space(line.substr(colon + 1));
        doc.metadata.insert_or_assign(std::string(key), std::string(value));
    }
    doc.paragraphs.reserve(lines.size() - i);
    for (; i < lines.size(); ++i) doc.paragraphs.push_back(parse_paragraph_line(lines[i]));
    return doc;
}

std::string Document::to_text() const {
    const std::uint32_t v = format_version();
    Metadata written;
    const Metadata* header = &metadata;
    // Up to version 2 the number written follows verse_mode(), not the stored value: 2 when it
    // returns 2, otherwise 1, and then only if there was an entry. The change is made in a copy,
    // since this method is const. Higher versions keep their header untouched.
    if (v <= 2) {
        if (verse_mode() == 2) {
            written = metadata;
            written.insert_or_assign("format", "2");
            header = &written;
        } else if (metadata.contains("format")) {
            written = metadata;
            written.insert_or_assign("format", "1");
            header = &written;
        }
    }

    std::string out;
    for (const auto& [key, value] : *header) {
        out += "% ";
        append_one_line(out, key);
        out += ": ";
        append_one_line(out, value);
        out.push_back('\n');
    }
    for (const Paragraph& p : paragraphs) write_paragraph(out, p);
    return out;
}

// A missing, malformed or overflowing entry counts as version 1, which also makes the document
// open to migrate_verse_markers.
std::uint32_t Document::format_version() const {
    const auto it = metadata.find("format");
    if (it == metadata.end()) return 1;
    return parse_u32(trim_white_space(it->second)).value_or(1);
}

// Returns true when it has changed the document, if only its format entry. That entry is set to 2
// at the end, so a second call returns false and does nothing.
bool Document::migrate_verse_markers() {
    if (format_version() >= 2) return false;

    const auto preset = metadata.find("preset");
    if (preset != metadata.end() && preset->second == "poetry") {
        static constexpr std::array<std::pair<std::string_view, ParagraphKind>, 5> markers = {{
            {"{Centred}", ParagraphKind::VerseCentred},
            {"{Right}", ParagraphKind::VerseRight},
            {"{Indented}", ParagraphKind::VerseIndented},
            {"{Prose}", ParagraphKind::ProsePoem},
            {"{Dedication}", ParagraphKind::Dedication},
        }};
        for (Paragraph& p : paragraphs) {
            if (p.kind != ParagraphKind::Body || p.runs.empty()) continue;
            const std::string_view first = p.runs.front().text;
            for (const auto& [marker, kind] : markers) {
                if (first.starts_with(marker)) {
                    // This changes the text that first points into, so first must not be used
                    // afterwards; the break leaves the loop before the next marker would be
                    // compared with it.
                    p.delete_range(0, marker.size());
                    p.kind = kind;
                    break;
                }
            }
        }
    }

    const auto verse = metadata.find("verse");
    // Has to follow the marker pass, which looks only at Body paragraphs: run earlier, this would
    // turn them all to VerseCentred and leave a "{Right}" standing in the text. Paragraphs without
    // runs stay Body.
    if (verse != metadata.end() && verse->second == "centred") {
        for (Paragraph& p : paragraphs) {
            if (p.kind == ParagraphKind::Body && !p.runs.empty())
                p.kind = ParagraphKind::VerseCentred;
        }
        metadata.erase(verse);
    }

    metadata.insert_or_assign("format", "2");
    return true;
}

}  // namespace qw
