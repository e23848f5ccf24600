#pragma once
// The one semantic-version parser, with its two orders: precedence (build metadata ignored),
// which the release notes and What's new use, and the update order, which compares the build
// identifiers last and decides what counts as newer for the updater.
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // the pre-release identifiers; empty for a release
    std::vector<std::string> build;  // the build identifiers after "+"
    // Equal in every field, the build identifiers included (unlike compare_versions).
    bool operator==(const SemanticVersion&) const = default;
};

// "1.29.1", "2.0.0-rc.1+build.5"; for anything else a sentence that says what is wrong with it.
std::expected<SemanticVersion, std::string> parse_semantic_version_or_reason(std::string_view text);
// The same, when the reason doesn't matter.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: build metadata ignored, a pre-release before its release.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// The update order: precedence first, then the build identifiers one by one as pre-release
// identifiers compare, a shorter list before a longer one it begins (so none comes first).
std::strong_ordering compare_update_order(const SemanticVersion& a, const SemanticVersion& b);

// The version as it is written: "1.2.3-rc.1+b5".
std::string version_text(const SemanticVersion& v);

}  // namespace qw
