// Numbers in chapter and part headings: words, figures and Roman numerals, read with where they
// stand and how they are written, and written back.
#include "qw/tools/heading_numbers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <vector>

#include "qw/edit/chapters.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Kept in lower case, because the word before a number is lower-cased before it is looked up here.
constexpr std::array<std::string_view, 5> label_words = {"act", "part", "book", "chapter",
                                                         "episode"};

struct Word {
    std::size_t start = 0;
    std::size_t end = 0;  // after the trailing punctuation is stripped
};

// Positions are byte offsets into `text`. A word made only of stripped marks stays in the list as
// an empty one, so it still separates its neighbours: in "Chapter — 5" the 5 does not directly
// follow the label.
std::vector<Word> words_of(std::string_view text) {
    std::vector<Word> words;
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = none;  // where the word being read began
    auto close = [&](std::size_t begin, std::size_t end) {
        std::string_view w = text.substr(begin, end - begin);
        // Marks can stack in any order, so passes repeat until one strips nothing. "3.:" loses the
        // colon in the first pass and the full stop in the second.
        for (bool stripped = true; stripped && !w.empty();) {
            stripped = false;
            for (std::string_view mark : {",", ".", ":", ";", "\u2013", "\u2014"}) {
                if (w.ends_with(mark)) {
                    w.remove_suffix(mark.size());
                    stripped = true;
                }
            }
        }
        words.push_back({begin, begin + w.size()});
        start = none;
    };
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_white_space(c.code_point)) {
            if (start != none) close(start, i);
        } else if (start == none) {
            start = i;
        }
        i += c.bytes;
    }
    // A last word with no white space after it is closed here.
    if (start != none) close(start, text.size());
    return words;
}

// Tells a number from a word that merely opens a title. "Three: The Road" and "Three - The Road"
// pass, while "Three Blind Mice" fails because another word follows. After a label such as
// "Chapter" anything may follow.
bool ends_well(std::string_view text, std::size_t end, bool label_led) {
    if (label_led) return true;
    const std::string_view rest = text.substr(end);
    if (trim_white_space(rest).empty()) return true;
    if (std::string_view("):;,.").find(rest.front()) != std::string_view::npos) return true;
    const std::string_view trimmed = trim_white_space(rest);
    if (trimmed.starts_with("\u2013") || trimmed.starts_with("\u2014")) return true;
    return rest.starts_with(" - ");
}

bool is_lower_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= 170 && is_lowercase(c));
}

std::uint64_t roman_letter(char c) {
    // Setting this bit folds ASCII capitals to lower case, so both cases share the labels below.
    switch (c | 0x20) {
        case 'i':
            return 1;
        case 'v':
            return 5;
        case 'x':
            return 10;
        case 'l':
            return 50;
        case 'c':
            return 100;
        case 'd':
            return 500;
        case 'm':
            return 1000;
        default:
            return 0;
    }
}

std::optional<HeadingNumber> roman_at(std::string_view text, const Word& w, bool label_led,
                                      bool only_word) {
    const std::string_view word = text.substr(w.start, w.end - w.start);
    if (word.empty()) return {};
    const bool capitals =
        std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    // Without a label the numeral must be in capitals, and a single letter counts only when it is
    // the whole heading. So "I, Robot" has no number here, while "I" alone and "Chapter i" do.
    if (!((capitals && (word.size() > 1 || only_word)) || label_led)) return {};
    if (!ends_well(text, w.end, label_led)) return {};
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const std::uint64_t v = roman_letter(word[i]);
        if (v == 0) return {};
        const std::uint64_t next = i + 1 < word.size() ? roman_letter(word[i + 1]) : 0;
        if (next > v) {
            // The sum is unsigned and may wrap for a moment, which is well defined: "IV" takes 1
            // from 0, then adds 5 and arrives at 4.
            sum -= v;
        } else {
            sum += v;
        }
    }
    if (sum == 0) return {};
    std::string upper(word);
    for (char& c : upper) c = static_cast<char>(c & ~0x20);
    // Writing the value back admits only the standard spelling. "IIII" adds up to 4, which is
    // written "IV", so it is refused.
    if (roman_numeral(sum) != upper) return {};
    // Here 1 means all capitals and 0 anything else. This differs from word_case, where 0 means
    // mixed case, and heading_with_number_in_style converts between the two.
    return HeadingNumber{w.start, w.end, sum, NumberStyle::Roman, std::uint8_t(capitals ? 1 : 0)};
}

}  // namespace

const std::unordered_map<std::string, std::uint64_t>& number_words_map() {
    // Built on first use and never torn down, so no thread meets it half gone at exit.
    static const auto* map = [] {
        auto* m = new std::unordered_map<std::string, std::uint64_t>;
        for (std::uint64_t n = 1; n <= 999; ++n) {
            std::string key = ascii_lower(*number_in_words(n));
            // Hyphens become spaces in the keys, and parse_heading_number does the same to the
            // heading, so "Twenty-One" and "twenty one" reach the same entry.
            std::replace(key.begin(), key.end(), '-', ' ');
            m->emplace(std::move(key), n);
        }
        return m;
    }();
    return *map;
}

// Gives 1 when there is no lower-case letter, 2 when the first character is one, and 0 otherwise:
// "THREE" is 1, "three" is 2 and "Three" is 0. Empty text gives 1.
std::uint8_t word_case(std::string_view text) {
    bool any_lower = false;
    for (std::size_t i = 0; i < text.size() && !any_lower;) {
        const Utf8Char c = decode_utf8_at(text, i);
        any_lower = is_lower_letter(c.code_point);
        i += c.bytes;
    }
    if (!any_lower) return 1;
    return is_lower_letter(decode_utf8_at(text, 0).code_point) ? 2 : 0;
}

std::string roman_numeral(std::uint64_t value) {
    static constexpr std::pair<std::uint64_t, std::string_view> pairs[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string out;
    // Takes the largest value that still fits, with the subtractive pairs in the table: 1994
    // becomes M, CM, XC, IV. Zero gives an empty string, and above 3999 the M's simply repeat.
    for (const auto& [v, letters] : pairs) {
        while (value >= v) {
            out += letters;
            value -= v;
        }
    }
    return out;
}

// A number is looked for only in the first word and directly after a label word. In each place
// figures are tried first, then number words, then a Roman numeral.
std::optional<HeadingNumber> parse_heading_number(std::string_view text) {
    const std::vector<Word> words = words_of(text);
    for (std::size_t j = 0; j < words.size(); ++j) {
        bool label_led = false;
        if (j > 0) {
            const Word& before = words[j - 1];
            const std::string lower =
                ascii_lower(text.substr(before.start, before.end - before.start));
            label_led =
                std::find(label_words.begin(), label_words.end(), lower) != label_words.end();
            if (!label_led) continue;
        }
        const Word& w = words[j];
        const std::string_view word = text.substr(w.start, w.end - w.start);
        if (!word.empty() &&
            std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            std::uint64_t value = 0;
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (ec != std::errc() || ptr != word.data() + word.size() ||
                !ends_well(text, w.end, label_led)) {
                // A figure that is too large or badly followed ends the whole search, so "3 Men,
                // Part 2" yields nothing rather than the 2.
                return {};
            }
            return HeadingNumber{w.start, w.end, value, NumberStyle::Figures, 0};
        }
        // The longest span is tried first, so that "Chapter Twenty One" reads as 21 and not as 20.
        // There is at least one word left at j, so n starts at 1 or more.
        for (std::size_t n = std::min<std::size_t>(6, words.size() - j); n >= 1; --n) {
            const std::size_t end = words[j + n - 1].end;
            // Only the last word's trailing marks are outside the span. "Twenty, One" keeps its
            // comma and is not found as 21.
            const std::string_view span = text.substr(w.start, end - w.start);
            std::string key = ascii_lower(span);
            std::replace(key.begin(), key.end(), '-', ' ');
            const auto found = number_words_map().find(key);
            if (found != number_words_map().end() && ends_well(text, end, label_led)) {
                const bool hyphen = span.find('-') != std::string_view::npos;
                return HeadingNumber{w.start, end, found->second,
                                     hyphen ? NumberStyle::HyphenatedWords : NumberStyle::Words,
                                     word_case(span)};
            }
        }
        if (auto roman = roman_at(text, w, label_led, words.size() == 1)) return roman;
        // A label followed by something other than a number also ends the search: "Part of Chapter
        // 3" stops at "of".
        if (label_led) return {};
    }
    return {};
}

// Figures and Roman numerals can write any value given, while words depend on number_in_words and
// may give none. For Roman, any case but 1 comes out in small letters; for words, 0 keeps the
// capitals number_in_words uses.
std::optional<std::string> number_text(NumberStyle style, std::uint8_t letter_case,
                                       std::uint64_t value) {
    switch (style) {
        case NumberStyle::Figures:
            return fmt::format("{}", value);
        case NumberStyle::Roman: {
            std::string out = roman_numeral(value);
            return letter_case == 1 ? out : ascii_lower(out);
        }
        case NumberStyle::Words:
        case NumberStyle::HyphenatedWords:
            break;
    }
    auto words = number_in_words(value);
    if (!words) return {};
    if (style == NumberStyle::Words) std::replace(words->begin(), words->end(), '-', ' ');
    if (letter_case == 2) return ascii_lower(*words);
    if (letter_case == 1) {
        for (char& c : *words)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return words;
}

std::optional<std::string> next_chapter_heading(std::string_view text) {
    const auto number = parse_heading_number(text);
    // A number past 64 bits can't be written: no next heading rather than one that wraps to 0.
    if (!number || number->value == UINT64_MAX) return {};
    const auto next = number_text(number->style, number->letter_case, number->value + 1);
    if (!next) return {};
    // Whatever follows the old number is dropped, since it belongs to that chapter: "Chapter 3:
    // The Road" leads to "Chapter 4".
    return std::string(text.substr(0, number->start)) + *next;
}

namespace {

// Replaces just the number and keeps the text on both sides. Writing 12 into "Chapter 3: The Road"
// gives "Chapter 12: The Road". `number` must have been parsed from this same `text`, as its
// offsets are used unchecked.
std::optional<std::string> with_number_written(std::string_view text, const HeadingNumber& number,
                                               NumberStyle style, std::uint8_t letter_case,
                                               std::uint64_t value) {
    const auto written = number_text(style, letter_case, value);
    if (!written) return {};
    return std::string(text.substr(0, number.start)) + *written +
           std::string(text.substr(number.end));
}

}  // namespace

std::optional<std::string> heading_with_number(std::string_view text, std::uint64_t value) {
    const auto number = parse_heading_number(text);
    if (!number) return {};
    return with_number_written(text, *number, number->style, number->letter_case, value);
}

std::optional<std::string> heading_with_number_in_style(std::string_view text, std::uint64_t value,
                                                        std::optional<std::string_view> style) {
    const auto number = parse_heading_number(text);
    if (!number) return {};
    // The case the heading is written in: a figure takes it from the words before it.
    std::uint8_t c = number->letter_case;
    if (number->style == NumberStyle::Figures) {
        // "CHAPTER 3" turned to words becomes "CHAPTER THREE" and "chapter 3" becomes "chapter
        // three". A heading that is only a figure has nothing before it, which word_case reads as
        // capitals.
        c = word_case(text.substr(0, number->start));
    } else if (number->style == NumberStyle::Roman) {
        // A Roman 0 has to become 2 here, or a small "iv" would turn into "Four" instead of
        // "four".
        c = number->letter_case == 1 ? 1 : 2;
    }
    if (style == "words")
        return with_number_written(text, *number, NumberStyle::HyphenatedWords, c, value);
    // Mixed case has no Roman form of its own, so 0 becomes capitals: "Chapter Three" turns into
    // "Chapter III".
    if (style == "Roman")
        return with_number_written(text, *number, NumberStyle::Roman, c == 2 ? 2 : 1, value);
    if (style == "figures")
        return with_number_written(text, *number, NumberStyle::Figures, 0, value);
    // With no style, or one not named above, the number keeps the style and case it was read with.
    return with_number_written(text, *number, number->style, number->letter_case, value);
}

}  // namespace qw
