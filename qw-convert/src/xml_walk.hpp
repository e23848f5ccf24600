#pragma once
// A pull-style walk over an XML text: start, empty and end tags with their qualified names,
// text exactly as written, and character and entity references as events of their own. Comments,
// processing instructions, declarations and CDATA sections are passed over; no DTD is ever read.
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qw/xml_text.hpp"

namespace qw {

enum class XmlEventType { Start, Empty, End, Text, Reference };

struct XmlEvent {
    XmlEventType type;
    std::string_view name;  // the element's qualified name, or the reference's name
    std::string_view text;  // Text only
    pugi::xml_node node;    // elements only

    bool opens(std::string_view element) const {
        return (type == XmlEventType::Start || type == XmlEventType::Empty) && name == element;
    }
    bool starts(std::string_view element) const {
        return type == XmlEventType::Start && name == element;
    }
    bool ends(std::string_view element) const {
        return type == XmlEventType::End && name == element;
    }
    // The attribute's value with its references resolved; none when the attribute is missing.
    std::optional<std::string> attribute(const char* attribute_name) const;
};

class XmlWalk {
  public:
    // Parses the whole text, which must outlive the walk.
    static XmlWalk parse(std::string_view text);

    // The reader's description of the first fault when the text is not well-formed.
    const std::optional<std::string>& error() const { return error_; }

    // Calls `on_event` for every event in document order, up to the first fault; stops early
    // when it returns false.
    template <typename F>
    void walk(F&& on_event) const;

  private:
    std::ptrdiff_t offset_of(pugi::xml_node node) const;
    bool is_self_closing(pugi::xml_node node) const;
    bool tag_complete(pugi::xml_node node) const;
    bool before_fault(pugi::xml_node node) const;
    bool closed(pugi::xml_node node) const;
    void find_unclosed();
    template <typename F>
    bool text_events(std::string_view text, F& on_event) const;

    std::shared_ptr<pugi::xml_document> document_;
    std::string_view source_;
    std::optional<std::string> error_;
    std::size_t fault_ = 0;
    std::vector<pugi::xml_node> unclosed_;  // elements still open when the fault came
    std::unordered_map<pugi::xml_node_struct*, std::ptrdiff_t> renamed_offsets_;
};

template <typename F>
bool XmlWalk::text_events(std::string_view text, F& on_event) const {
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::size_t semi = amp == std::string_view::npos ? amp : text.find(';', amp);
        if (amp == std::string_view::npos || semi == std::string_view::npos) {
            return on_event(XmlEvent{XmlEventType::Text, {}, text, {}});
        }
        if (amp > 0 && !on_event(XmlEvent{XmlEventType::Text, {}, text.substr(0, amp), {}})) {
            return false;
        }
        if (!on_event(
                XmlEvent{XmlEventType::Reference, text.substr(amp + 1, semi - amp - 1), {}, {}})) {
            return false;
        }
        text.remove_prefix(semi + 1);
    }
    return true;
}

template <typename F>
void XmlWalk::walk(F&& on_event) const {
    // Iterative, so a deeply nested file cannot exhaust the stack.
    pugi::xml_node node = document_->first_child();
    while (node) {
        bool descend = false;
        if (!before_fault(node)) {
            // The tree past a fault is the parser's guess; a streaming reader never saw it.
        } else if (node.type() == pugi::node_element) {
            const std::string_view name = node.name();
            if (node.first_child()) {
                if (!on_event(XmlEvent{XmlEventType::Start, name, {}, node})) return;
                descend = true;
            } else if (is_self_closing(node)) {
                if (!on_event(XmlEvent{XmlEventType::Empty, name, {}, node})) return;
            } else {
                if (!on_event(XmlEvent{XmlEventType::Start, name, {}, node})) return;
                if (closed(node) && !on_event(XmlEvent{XmlEventType::End, name, {}, node})) return;
            }
        } else if (node.type() == pugi::node_pcdata) {
            if (!text_events(node.value(), on_event)) return;
        }
        if (descend) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (!node || node.type() == pugi::node_document) return;
            if (closed(node) && !on_event(XmlEvent{XmlEventType::End, node.name(), {}, node}))
                return;
        }
        if (node) node = node.next_sibling();
    }
}

}  // namespace qw
