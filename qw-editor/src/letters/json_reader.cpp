// The lenient reader of the letters server's JSON.
#include "qw/letters/json_reader.hpp"

#include "qw/unicode.hpp"

namespace qw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Up to four characters as a hexadecimal number; a leading "+" reads, a "-" does not.
std::optional<char32_t> read_hex4(JsonCursor& cursor) {
    std::u32string digits;
    // The characters are taken before they are judged, and only the end of the text makes them
    // fewer than four.
    for (int i = 0; i < 4 && !cursor.at_end(); ++i) digits += cursor.next();
    std::u32string_view rest = digits;
    // The sign uses up one of the four places, so "+041" reads as 0x41.
    if (!rest.empty() && rest.front() == U'+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    char32_t value = 0;
    for (char32_t c : rest) {
        char32_t digit = 0;
        if (c >= U'0' && c <= U'9')
            digit = c - U'0';
        else if (c >= U'a' && c <= U'f')
            digit = c - U'a' + 10;
        else if (c >= U'A' && c <= U'F')
            digit = c - U'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// After "\u": the character, with a following low half when the number is a high surrogate.
// What the surrogate check reads and cannot use is dropped.
std::optional<char32_t> read_code_escape(JsonCursor& cursor) {
    const std::optional<char32_t> high = read_hex4(cursor);
    if (!high) return std::nullopt;
    if (*high >= 0xD800 && *high <= 0xDBFF) {
        char32_t first = 0;
        char32_t second = 0;
        if (!cursor.at_end()) first = cursor.next();
        if (first == U'\\' && !cursor.at_end()) second = cursor.next();
        if (first == U'\\' && second == U'u') {
            const std::optional<char32_t> low = read_hex4(cursor);
            if (!low) return std::nullopt;
            // Ten bits come from each half: D83D then DE00 gives 0x10000 + 0x3D * 0x400 + 0x200,
            // which is 0x1F600. Only the low ten bits of the second number are used, so the result
            // cannot pass 0x10FFFF.
            return 0x10000 + (*high - 0xD800) * 0x400 + (*low & 0x3FF);
        }
    }
    // A high surrogate without its partner goes back as it is; read_json_string turns it into the
    // replacement character.
    return *high;
}

void skip_white_space(JsonCursor& cursor) {
    while (!cursor.at_end() && is_white_space(cursor.peek())) cursor.next();
}

}  // namespace

// Both peek and next decode at the current place, so callers ask at_end first.
char32_t JsonCursor::peek() const {
    return decode_utf8_at(text, at).code_point;
}

char32_t JsonCursor::next() {
    const Utf8Char c = decode_utf8_at(text, at);
    at += c.bytes;
    return c.code_point;
}

// The cursor must stand on the opening quote and ends just past the closing one. Text that runs
// out before that quote gives nothing, not a partial string.
std::optional<std::string> read_json_string(JsonCursor& cursor) {
    if (cursor.at_end() || cursor.peek() != U'"') return std::nullopt;
    cursor.next();
    std::string out;
    while (true) {
        if (cursor.at_end()) return std::nullopt;
        const char32_t c = cursor.next();
        if (c == U'"') return out;
        if (c != U'\\') {
            append_utf8(out, c);
            continue;
        }
        if (cursor.at_end()) return std::nullopt;
        const char32_t e = cursor.next();
        switch (e) {
            case U'b':
                out += '\b';
                break;
            case U'f':
                out += '\f';
                break;
            case U'n':
                out += '\n';
                break;
            case U'r':
                out += '\r';
                break;
            case U't':
                out += '\t';
                break;
            case U'u': {
                const std::optional<char32_t> code = read_code_escape(cursor);
                if (!code) return std::nullopt;
                // Surrogates are not characters and have no valid UTF-8 form.
                const bool scalar = *code <= 0x10FFFF && !(*code >= 0xD800 && *code <= 0xDFFF);
                append_utf8(out, scalar ? *code : kReplacement);
                break;
            }
            default:
                // Any other escaped character stands for itself. This covers the quote, the
                // backslash and the slash, and lets "\q" read as "q".
                append_utf8(out, e);
        }
    }
}

// Reads up to the first "}" met where a key could stand; whatever follows it is ignored.
std::optional<std::vector<JsonMember>> read_json_object(std::string_view text) {
    JsonCursor cursor{trim_white_space(text)};
    if (cursor.at_end() || cursor.next() != U'{') return std::nullopt;
    std::vector<JsonMember> members;
    while (true) {
        skip_white_space(cursor);
        if (cursor.at_end()) return std::nullopt;
        const char32_t c = cursor.peek();
        // Commas are skipped wherever a key could start, so leading, doubled and trailing ones do
        // no harm, and a missing one between two members is not noticed.
        if (c == U',') {
            cursor.next();
            continue;
        }
        if (c == U'}') return members;
        std::optional<std::string> key = read_json_string(cursor);
        if (!key) return std::nullopt;
        skip_white_space(cursor);
        if (cursor.at_end() || cursor.next() != U':') return std::nullopt;
        skip_white_space(cursor);
        if (cursor.at_end()) return std::nullopt;
        // The value stays empty unless a string follows, so a number or a word keeps its key but
        // has no text.
        JsonMember member{std::move(*key), std::nullopt};
        const char32_t start = cursor.peek();
        if (start == U'"') {
            member.value = read_json_string(cursor);
            if (!member.value) return std::nullopt;
        } else if (start != U',' && start != U'}') {
            // Numbers, words, arrays and objects are passed over up to the next "," or "}".
            while (!cursor.at_end() && cursor.peek() != U',' && cursor.peek() != U'}')
                cursor.next();
            // The "," or "}" that ended the skipping is left for the next turn of the loop.
            if (cursor.at_end()) return std::nullopt;
        }
        members.push_back(std::move(member));
    }
}

// With a repeated key the first member wins. The pointer leads into `members` and lasts only as
// long as that list is left alone.
const JsonMember* first_json_member(const std::vector<JsonMember>& members, std::string_view key) {
    for (const JsonMember& member : members)
        if (member.key == key) return &member;
    return nullptr;
}

// Null means the key is missing or its first member is not a string; a later string under the same
// key is not looked for.
const std::string* first_json_string(const std::vector<JsonMember>& members, std::string_view key) {
    const JsonMember* member = first_json_member(members, key);
    return member && member->value ? &*member->value : nullptr;
}

}  // namespace qw
