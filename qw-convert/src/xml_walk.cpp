#include "xml_walk.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "qw/unicode.hpp"

namespace qw {

std::optional<std::string> XmlEvent::attribute(const char* attribute_name) const {
    const pugi::xml_attribute a = node.attribute(attribute_name);
    if (!a) return std::nullopt;
    const std::string_view raw = a.value();
    std::string out;
    std::size_t at = 0;
    while (at < raw.size()) {
        const std::size_t amp = raw.find('&', at);
        const std::size_t semi = amp == std::string_view::npos ? amp : raw.find(';', amp);
        if (semi == std::string_view::npos) break;
        out.append(raw.substr(at, amp - at));
        out += resolve_entity(raw.substr(amp + 1, semi - amp - 1));
        at = semi + 1;
    }
    out.append(raw.substr(std::min(at, raw.size())));
    return out;
}

XmlWalk XmlWalk::parse(std::string_view text) {
    XmlWalk walk;
    walk.document_ = std::make_shared<pugi::xml_document>();
    walk.source_ = text;
    // White-space-only text is kept (some writers put the spaces between words in runs of
    // their own) and references stay in the text for the reader to resolve.
    const unsigned options = pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result =
        walk.document_->load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!result) {
        walk.error_ = fmt::format("{} (at byte {})", result.description(), result.offset);
        walk.fault_ = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, result.offset));
        walk.find_unclosed();
    }
    return walk;
}

bool XmlWalk::before_fault(pugi::xml_node node) const {
    if (!error_) return true;
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0 || static_cast<std::size_t>(offset) >= fault_) return false;
    return node.type() != pugi::node_element || tag_complete(node);
}

bool XmlWalk::closed(pugi::xml_node node) const {
    return std::find(unclosed_.begin(), unclosed_.end(), node) == unclosed_.end();
}

// A parse that fails leaves the tree read so far. Its last elements, one inside the other, may
// still be open: as many of the innermost as there are end tags before the fault were closed.
void XmlWalk::find_unclosed() {
    std::vector<pugi::xml_node> path;
    pugi::xml_node n = *document_;
    while (true) {
        pugi::xml_node last;
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) {
            if (c.type() == pugi::node_element) {
                last = c;
                break;
            }
        }
        // An element whose start tag the fault cut off was never opened.
        if (!last || !before_fault(last)) break;
        path.push_back(last);
        n = last;
    }
    if (path.empty()) return;
    std::size_t closes = 0;
    const auto from =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, path.back().offset_debug()));
    for (std::size_t at = source_.find("</", from); at != std::string_view::npos && at + 2 < fault_;
         at = source_.find("</", at + 2)) {
        ++closes;
    }
    // The end tags of the innermost element's own children are not the path's.
    const pugi::xml_node inner = path.back();
    for (pugi::xml_node d = inner.first_child(); d && d != inner;) {
        if (d.type() == pugi::node_element && before_fault(d) && !is_self_closing(d) && closes > 0)
            --closes;
        if (d.first_child()) {
            d = d.first_child();
            continue;
        }
        while (d != inner && !d.next_sibling()) d = d.parent();
        if (d != inner) d = d.next_sibling();
    }
    const std::size_t open = path.size() - std::min(closes, path.size());
    unclosed_.assign(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(open));
}

bool XmlWalk::tag_complete(pugi::xml_node node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0) return false;
    char quote = 0;
    // At the end of the text the fault may be reported at the last tag's own ">".
    for (std::size_t i = static_cast<std::size_t>(offset); i < source_.size() && i <= fault_; ++i) {
        const char c = source_[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return true;
        }
    }
    return false;
}

bool XmlWalk::is_self_closing(pugi::xml_node node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0 || static_cast<std::size_t>(offset) >= source_.size()) return false;
    // The tag was well-formed: pass quoted attribute values, then look before its ">".
    char quote = 0;
    for (std::size_t i = static_cast<std::size_t>(offset); i < source_.size(); ++i) {
        const char c = source_[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i > 0 && source_[i - 1] == '/';
        }
    }
    return false;
}

}  // namespace qw
