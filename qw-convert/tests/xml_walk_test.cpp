/*
 * Feeds small inputs to XmlWalk and compares what its callback receives. The events helper writes
 * each event back in a tag-like notation, adding " !" when the walk reports an error; the
 * attribute test reads a value inside the callback instead.
 */
#include "xml_walk.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

std::string events(std::string_view xml) {
    const XmlWalk walk = XmlWalk::parse(xml);
    std::string out;
    walk.walk([&](const XmlEvent& e) {
        switch (e.type) {
            case XmlEventType::Start:
                out += "<" + std::string(e.name) + ">";
                break;
            case XmlEventType::Empty:
                out += "<" + std::string(e.name) + "/>";
                break;
            case XmlEventType::End:
                out += "</" + std::string(e.name) + ">";
                break;
            case XmlEventType::Text:
                // The brackets make text that is only white space visible.
                out += "[" + std::string(e.text) + "]";
                break;
            case XmlEventType::Reference:
                out += "&" + std::string(e.name) + ";";
                break;
        }
        return true;
    });
    if (walk.error()) out += " !";
    return out;
}

TEST(XmlWalk, EventsAsWritten) {
    struct Case {
        std::string xml;
        std::string expected;
    };
    // Attributes are not printed, so the quoted "/>" in the first case shows only that it did not
    // end the tag early.
    const Case cases[] = {
        {"<a><b/><b></b><c x='/>'/></a>", "<a><b/><b></b><c/></a>"},
        {"<a> <b>x &amp; y&#33;</b> </a>", "<a>[ ]<b>[x ]&amp;[ y]&#33;</b>[ ]</a>"},
        {"<a><!-- note --><?pi x?><![CDATA[cdata]]>t</a>", "<a>[t]</a>"},
        {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", "<a>&e;</a>"},
        {"<a>\r\n</a>", "<a>[\r\n]</a>"},
        // Up to the fault only: open elements get no end, a cut-off tag no start.
        {"<a><b>t</b></c>", "<a><b>[t]</b> !"},
        {"<a>\n<b></b></a></x>", "<a>[\n]<b></b></a> !"},
        {"<a><b>text</b><d x=\"1", "<a><b>[text]</b> !"},
        {"<a><b>", "<a><b> !"},
    };
    for (const auto& c : cases) EXPECT_EQ(events(c.xml), c.expected) << c.xml;
}

TEST(XmlWalk, AttributesResolveTheirReferences) {
    const XmlWalk walk = XmlWalk::parse("<a v=\"x &amp; &#x42; &nope; &\"/>");
    std::optional<std::string> value;
    walk.walk([&](const XmlEvent& e) {
        value = e.attribute("v");
        return false;
    });
    // Hex 42 is "B"; the unknown &nope; vanishes but leaves the spaces on both sides, and the bare
    // ampersand stays.
    EXPECT_EQ(value, "x & B  &");
}

}  // namespace
}  // namespace qw
