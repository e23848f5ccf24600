/*
 * Parses, orders and prints versions such as 1.2.3-rc.1+5. Parsing cuts the text from its end:
 * build metadata first, then the pre-release, then the three numbers, and the first part that
 * breaks a rule gives the reason for refusal. There are two orders: `compare_versions` ignores
 * build metadata, and `compare_update_order` uses it to break ties. Both rely on the identifier
 * lists being free of empty entries, as the parser leaves them.
 */
#include "qw/update/semantic_version.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <tuple>

namespace qw {
namespace {

// An empty text passes too, so `version_number` and `identifiers` rule that out beforehand.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits without a leading zero that fit in 64 bits.
std::optional<std::uint64_t> version_number(std::string_view digits) {
    if (digits.empty() || !all_digits(digits)) return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number past 64 bits, such as 18446744073709551616, is reported through `ec` and refused
    // rather than wrapped.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated identifiers, none empty; numeric ones without leading zeros when `numeric_rule`.
std::optional<std::vector<std::string>> identifiers(std::string_view text, bool numeric_rule) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = text.find('.', from);
        const std::string_view id =
            text.substr(from, dot == std::string_view::npos ? dot : dot - from);
        // An empty text or a dot at either end yields an empty identifier, so "1.2.3-" and
        // "1.2.3-a..b" are both refused.
        if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char))
            return std::nullopt;
        // "0" and "01a" pass, but "01" doesn't.
        if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
        out.emplace_back(id);
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    return out;
}

// Identifier lists as pre-release identifiers compare: numbers numerically and below words,
// words in ASCII order, and a list before a longer one it begins.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const std::string& x = a[i];
        const std::string& y = b[i];
        const bool xn = all_digits(x);
        const bool yn = all_digits(y);
        std::strong_ordering c = std::strong_ordering::equal;
        if (xn && yn) {
            // Without leading zeros a longer number is the larger; numbers in build metadata may
            // carry them, so those are set aside first.
            const std::string_view xs =
                std::string_view(x).substr(std::min(x.find_first_not_of('0'), x.size()));
            // For a text of zeros alone the search finds nothing, and `min` turns that into the
            // full length: "0" and "000" both become empty and so equal.
            const std::string_view ys =
                std::string_view(y).substr(std::min(y.find_first_not_of('0'), y.size()));
            // Comparing digits as text keeps numbers of any length exact, since identifiers aren't
            // bound to 64 bits. "10" beats "9" by length, and "12" beats "11" by its digits.
            c = xs.size() != ys.size() ? xs.size() <=> ys.size() : xs <=> ys;
        } else if (xn != yn) {
            c = xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            c = x <=> y;
        }
        if (c != 0) return c;
    }
    // Reached when the shared identifiers are all equal: "alpha" comes before "alpha.1".
    return a.size() <=> b.size();
}

// An empty list adds nothing, not even the lead character.
void append_joined(std::string& out, char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out += i == 0 ? lead : '.';
        out += ids[i];
    }
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version_or_reason(
    std::string_view text) {
    // `text` shrinks as parts are cut off, while the message has to quote all of it.
    const std::string_view whole = text;
    const auto refuse = [&](std::string_view why) {
        return std::unexpected(fmt::format("\"{}\" isn't a version: {}", whole, why));
    };
    SemanticVersion v;
    // The plus must be looked for before the dash, because build metadata may hold dashes:
    // "1.2.3+a-b" has no pre-release.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        auto build = identifiers(text.substr(plus + 1), false);
        if (!build)
            return refuse("after \"+\" it needs words of letters, digits and \"-\" between dots");
        v.build = std::move(*build);
        text = text.substr(0, plus);
    }
    // Only the first dash separates, and later ones belong to the identifiers: "1.0.0-x-y" has the
    // single identifier "x-y".
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        auto pre = identifiers(text.substr(dash + 1), true);
        if (!pre)
            return refuse(
                "after \"-\" it needs words of letters, digits and \"-\" between dots, numbers "
                "without leading zeros");
        v.pre = std::move(*pre);
        text = text.substr(0, dash);
    }
    const std::size_t a = text.find('.');
    const std::size_t b = a == std::string_view::npos ? a : text.find('.', a + 1);
    if (b == std::string_view::npos) return refuse("it needs three numbers, as in 1.2.3");
    const auto major = version_number(text.substr(0, a));
    const auto minor = version_number(text.substr(a + 1, b - a - 1));
    const auto patch = version_number(text.substr(b + 1));
    if (!major || !minor || !patch)
        return refuse("its three numbers must be whole numbers without leading zeros");
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    std::expected<SemanticVersion, std::string> parsed = parse_semantic_version_or_reason(text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

// Versions that differ only in build metadata come out equal here.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        c != 0)
        return c;
    // A release ranks above its pre-releases.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    return compare_identifiers(a.pre, b.pre);
}

// `install_release` skips a version that isn't above the installed one in this order. 1.0.0+2
// therefore replaces 1.0.0+1, and a version without build metadata ranks below the same one with
// it.
std::strong_ordering compare_update_order(const SemanticVersion& a, const SemanticVersion& b) {
    if (const std::strong_ordering c = compare_versions(a, b); c != 0) return c;
    return compare_identifiers(a.build, b.build);
}

// A parsed version prints as the very text it came from, because the parser refuses leading zeros
// in the three numbers and keeps identifiers as written.
std::string version_text(const SemanticVersion& v) {
    std::string out =
        std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.patch);
    append_joined(out, '-', v.pre);
    append_joined(out, '+', v.build);
    return out;
}

}  // namespace qw
