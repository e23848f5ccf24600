#include "xml_walk.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <unordered_map>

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

namespace {

// The prefixes the readers match names by, for the namespaces they read.
struct KnownNamespace {
    std::string_view uri;
    const char* prefix;
};
constexpr KnownNamespace KNOWN_NAMESPACES[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
    {"urn:schemas-microsoft-com:vml", "v"},
    {"urn:schemas-microsoft-com:office:office", "o"},
    {"http://www.w3.org/XML/1998/namespace", "xml"},
};

const char* known_prefix(std::string_view uri) {
    for (const KnownNamespace& n : KNOWN_NAMESPACES)
        if (n.uri == uri) return n.prefix;
    return nullptr;
}

struct Binding {
    std::string_view prefix;  // empty for the default namespace
    std::string_view uri;
};

// The name with the prefix its namespace is known by, when that differs from the one written;
// none otherwise. Unprefixed attributes are in no namespace.
std::optional<std::string> canonical_name(std::string_view name, const std::vector<Binding>& scope,
                                          bool attribute) {
    const std::size_t colon = name.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? "" : name.substr(0, colon);
    if (prefix == "xmlns" || (attribute && prefix.empty()) || prefix == "xml") return std::nullopt;
    for (auto b = scope.rbegin(); b != scope.rend(); ++b) {
        if (b->prefix != prefix) continue;
        const char* known = known_prefix(b->uri);
        if (known == nullptr || known == prefix) return std::nullopt;
        const std::string_view local =
            colon == std::string_view::npos ? name : name.substr(colon + 1);
        return fmt::format("{}:{}", known, local);
    }
    return std::nullopt;
}

bool declares(std::string_view attribute) {
    return attribute == "xmlns" || attribute.starts_with("xmlns:");
}

// Names are matched as written, prefix included: a part that binds the namespaces to other
// prefixes (or to none) has its names rewritten to the usual ones first. A part that uses the
// usual prefixes, as nearly all do, is looked at once and left alone.
void use_known_prefixes(pugi::xml_document& document,
                        std::unordered_map<pugi::xml_node_struct*, std::ptrdiff_t>& offsets) {
    bool other = false;
    for (pugi::xml_node n = document.first_child(); n && !other;) {
        if (n.type() == pugi::node_element) {
            for (pugi::xml_attribute a : n.attributes()) {
                const std::string_view name = a.name();
                if (!declares(name)) continue;
                const char* known = known_prefix(a.value());
                const std::string_view prefix =
                    name == "xmlns" ? std::string_view() : name.substr(6);
                if (known != nullptr && prefix != known) other = true;
            }
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling()) n = n.parent();
        if (n) n = n.next_sibling();
    }
    if (!other) return;

    std::vector<Binding> scope;
    std::vector<std::size_t> marks;  // the scope's size when each open element was entered
    pugi::xml_node n = document.first_child();
    while (n) {
        bool descend = false;
        if (n.type() == pugi::node_element) {
            marks.push_back(scope.size());
            for (pugi::xml_attribute a : n.attributes()) {
                const std::string_view name = a.name();
                if (declares(name))
                    scope.push_back(
                        {name == "xmlns" ? std::string_view() : name.substr(6), a.value()});
            }
            if (auto renamed = canonical_name(n.name(), scope, false)) {
                // A renamed node no longer knows where it stood in the text.
                offsets.emplace(n.internal_object(), n.offset_debug());
                n.set_name(renamed->c_str());
            }
            for (pugi::xml_attribute a : n.attributes()) {
                if (auto renamed = canonical_name(a.name(), scope, true))
                    a.set_name(renamed->c_str());
            }
            descend = n.first_child() != nullptr;
            if (!descend) {
                scope.resize(marks.back());
                marks.pop_back();
            }
        }
        if (descend) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            if (n && n.type() == pugi::node_element && !marks.empty()) {
                scope.resize(marks.back());
                marks.pop_back();
            }
        }
        if (n) n = n.next_sibling();
    }
}

}  // namespace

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
    use_known_prefixes(*walk.document_, walk.renamed_offsets_);
    return walk;
}

std::ptrdiff_t XmlWalk::offset_of(pugi::xml_node node) const {
    if (!renamed_offsets_.empty()) {
        const auto it = renamed_offsets_.find(node.internal_object());
        if (it != renamed_offsets_.end()) return it->second;
    }
    return node.offset_debug();
}

bool XmlWalk::before_fault(pugi::xml_node node) const {
    if (!error_) return true;
    const std::ptrdiff_t offset = offset_of(node);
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
    const auto from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, offset_of(path.back())));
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
    const std::ptrdiff_t offset = offset_of(node);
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
    const std::ptrdiff_t offset = offset_of(node);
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
