/*
 * Pins down how version texts are read, ordered and written back, which update channel a setting
 * names, and how an update's state is worded for the writer. The tables are walked with
 * expectations that don't stop the test, so one wrong row doesn't hide the rows after it. Version
 * texts go through the parser before they are compared, so the ordering checks lean on parsing
 * being right.
 */
#include "qw/update/semantic_version.hpp"

#include <gtest/gtest.h>

#include "qw/update/update_services.hpp"
#include "qw/update/update_status.hpp"

namespace qw {
namespace {

// A text that doesn't parse is recorded as a failure and replaced by a default version, so the
// calling test goes on instead of reading an empty optional. Pass it texts meant to be valid;
// rejections are tested on the parser itself.
SemanticVersion v(std::string_view text) {
    const std::optional<SemanticVersion> parsed = parse_semantic_version(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemanticVersion{});
}

// Both orderings tell how `a` stands to `b`: "1.29.1+b1" against "1.29.1" is equal by precedence
// but greater in the update order.
struct OrderCase {
    std::string_view a;
    std::string_view b;
    std::strong_ordering precedence;
    std::strong_ordering update;
};

TEST(SemanticVersions, PrecedenceIgnoresTheBuildAndTheUpdateOrderComparesItLast) {
    using std::strong_ordering;
    const OrderCase cases[] = {
        {"1.0.3-beta.1", "1.0.3", strong_ordering::less, strong_ordering::less},
        {"1.29.0-beta.2", "1.29.0-beta.10", strong_ordering::less, strong_ordering::less},
        {"1.29.1+b1", "1.29.1", strong_ordering::equal, strong_ordering::greater},
        // Alphanumeric build identifiers compare as text.
        {"1.29.1+b2", "1.29.1+b10", strong_ordering::equal, strong_ordering::greater},
        // Numeric ones as numbers, below words; a longer list that begins with the other wins.
        {"1.29.1+2", "1.29.1+10", strong_ordering::equal, strong_ordering::less},
        {"1.29.1+10", "1.29.1+a", strong_ordering::equal, strong_ordering::less},
        {"1.29.1+b.1", "1.29.1+b", strong_ordering::equal, strong_ordering::greater},
        {"1.29.1+b.1", "1.29.1+b.1", strong_ordering::equal, strong_ordering::equal},
        // The build never outweighs the pre-release or the numbers.
        {"1.29.1-rc.1+zzz", "1.29.1", strong_ordering::less, strong_ordering::less},
        {"1.29.1+zzz", "1.29.2", strong_ordering::less, strong_ordering::less},
        {"2.0.0", "1.99.99+9", strong_ordering::greater, strong_ordering::greater},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(compare_versions(v(c.a), v(c.b)), c.precedence) << c.a << " vs " << c.b;
        EXPECT_EQ(compare_update_order(v(c.a), v(c.b)), c.update) << c.a << " vs " << c.b;
        // Both orders are antisymmetric.
        EXPECT_EQ(compare_update_order(v(c.b), v(c.a)), 0 <=> c.update) << c.b << " vs " << c.a;
    }
}

TEST(SemanticVersions, KeepTheBuildIdentifiersAndWriteThemBack) {
    const SemanticVersion built = v("1.0.0-rc.1+exp.sha.5114f85");
    EXPECT_EQ(built.pre, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(built.build, (std::vector<std::string>{"exp", "sha", "5114f85"}));
    EXPECT_EQ(version_text(built), "1.0.0-rc.1+exp.sha.5114f85");
    EXPECT_EQ(version_text(v("1.29.1")), "1.29.1");
    // Each text breaks one rule: a missing third number, nothing after the plus, an empty word
    // between two dots, a number too large for a signed 64-bit integer, and a letter where a
    // number belongs.
    for (std::string_view bad :
         {"1.2", "1.2.3+", "1.2.3+a..b", "99999999999999999999.0.0", "1.2.x"})
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    // The reasons a list's version line fails with.
    const std::pair<std::string_view, std::string_view> reasons[] = {
        {"1.2", "\"1.2\" isn't a version: it needs three numbers, as in 1.2.3"},
        {"01.2.3",
         "\"01.2.3\" isn't a version: its three numbers must be whole numbers without "
         "leading zeros"},
        {"1.2.3-",
         "\"1.2.3-\" isn't a version: after \"-\" it needs words of letters, digits "
         "and \"-\" between dots, numbers without leading zeros"},
        {"1.2.3+a..b",
         "\"1.2.3+a..b\" isn't a version: after \"+\" it needs words of letters, "
         "digits and \"-\" between dots"},
    };
    // The whole reason is compared, so a change of its wording has to be made in this table too.
    for (const auto& [text, reason] : reasons)
        EXPECT_EQ(parse_semantic_version_or_reason(text).error(), reason);
    EXPECT_EQ(parse_semantic_version_or_reason("1.2.3-rc.1").value(), v("1.2.3-rc.1"));
}

TEST(UpdateChannels, TheSettingNamesTheChannel) {
    // The setting is matched exactly, case included: "on" gives the stable channel, while "On" and
    // "beta" give no channel at all.
    EXPECT_EQ(channel_of_setting("betas"), UpdateChannel::Beta);
    EXPECT_EQ(channel_of_setting("on"), UpdateChannel::Stable);
    EXPECT_EQ(channel_of_setting(""), UpdateChannel::Stable);
    for (std::string_view off : {"off", "On", "beta", "yes"})
        EXPECT_EQ(channel_of_setting(off), std::nullopt) << off;
    // Only the stable channel says the running version is newer, in the update order.
    EXPECT_TRUE(running_is_newer(false, "1.29.1+b2", "1.29.1"));
    // The minor number decides before the pre-release is looked at, so 1.30.0-beta.1 is above
    // 1.29.1. The same pair gives false once the first argument, the beta flag, is true.
    EXPECT_TRUE(running_is_newer(false, "1.30.0-beta.1", "1.29.1"));
    EXPECT_FALSE(running_is_newer(true, "1.30.0-beta.1", "1.29.1"));
    EXPECT_FALSE(running_is_newer(true, "1.30.0", "1.29.1"));
    EXPECT_FALSE(running_is_newer(false, "1.29.1", "1.29.1"));
    EXPECT_FALSE(running_is_newer(false, "1.29.1", "not a version"));
}

TEST(UpdateStatusTexts, EachStateWordedForTheWriter) {
    // The fraction is shown as a whole percentage, rounded and not cut off: 0.456 gives 46 and
    // 0.004 gives 0. With 0.425 the half goes up, to 43.
    const std::pair<UpdateStatus, std::string_view> cases[] = {
        {UpdateStatus{}, "Not looked yet"},
        {UpdateStatus{UpdateStatus::Looking{}}, "Looking for a new version…"},
        {UpdateStatus{UpdateStatus::UpToDate{"1.29.1"}}, "Up to date (1.29.1)"},
        {UpdateStatus{UpdateStatus::BetaNewer{"1.30.0-beta.1"}},
         "This beta (1.30.0-beta.1) is newer than the approved one: choose betas, above, for the "
         "next"},
        {UpdateStatus{UpdateStatus::Getting{"1.30.0", 0.425f}}, "Getting 1.30.0… 43%"},
        {UpdateStatus{UpdateStatus::Getting{"9.0.0", 0.456f}}, "Getting 9.0.0… 46%"},
        {UpdateStatus{UpdateStatus::Getting{"9.0.0", 0.004f}}, "Getting 9.0.0… 0%"},
        {UpdateStatus{UpdateStatus::Ready{"1.30.0"}}, "Restart into 1.30.0"},
        {UpdateStatus{UpdateStatus::Message{"Please download 2.0 by hand"}},
         "Please download 2.0 by hand"},
        {UpdateStatus{UpdateStatus::Offline{}}, "Couldn't reach the website just now"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(update_status_text(status), text);
}

}  // namespace
}  // namespace qw
