/*
 * Asks the writer for a file or folder, first through the desktop portal on the session bus, then
 * through the zenity program. Each way returns no value when it could not do the asking, which
 * sends show_file_dialog on to the next; an answer, even an empty one, ends the search. An answer
 * marked unavailable tells the caller to ask in some other way. The portal replies in two steps, a
 * quick reply to the call and later a Response signal, so portal_file_dialog listens for the
 * signal before it calls and then runs the bus until the signal has come.
 */
#include "qw/file_dialogs.hpp"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <random>

#include "qw/process.hpp"

namespace fs = std::filesystem;

namespace qw {

using namespace std::chrono_literals;

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";
// Each method call gives up after this: without a portal backend a call would wait 25 s.
constexpr std::uint64_t call_timeout_us = 5'000'000;

// Gives -1 for anything but a hex digit, which path_of_file_uri takes as a sign to keep the
// percent sign as it is.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// These small guards release their sd-bus object on every early return; a null pointer, as after a
// failed call, is left alone.
struct BusCloser {
    sd_bus* bus = nullptr;
    ~BusCloser() {
        if (bus != nullptr) sd_bus_flush_close_unref(bus);
    }
};

struct MessageUnref {
    sd_bus_message* m = nullptr;
    ~MessageUnref() {
        if (m != nullptr) sd_bus_message_unref(m);
    }
};

struct SlotUnref {
    sd_bus_slot* slot = nullptr;
    ~SlotUnref() {
        if (slot != nullptr) sd_bus_slot_unref(slot);
    }
};

// Filled in by on_response and read by the waiting loop. The code starts at 2, neither chosen nor
// cancelled, so a signal that can't be read leads on to the next way of asking.
struct ResponseState {
    bool arrived = false;
    std::uint32_t response = 2;
    std::vector<std::string> uris;
};

int on_response(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* state = static_cast<ResponseState*>(userdata);
    // Set before anything is read, so a malformed signal still ends the wait.
    state->arrived = true;
    std::uint32_t code = 2;
    if (sd_bus_message_read(m, "u", &code) < 0) return 0;
    state->response = code;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) return 0;
        // Of the result's named values only "uris" matters here. Each string is copied, because
        // sd-bus hands out pointers into the message.
        if (std::string_view(key) == "uris") {
            if (sd_bus_message_enter_container(m, 'v', "as") < 0) return 0;
            if (sd_bus_message_enter_container(m, 'a', "s") < 0) return 0;
            const char* uri = nullptr;
            while (sd_bus_message_read(m, "s", &uri) > 0) state->uris.emplace_back(uri);
            sd_bus_message_exit_container(m);
            sd_bus_message_exit_container(m);
        } else {
            // An entry can't be left while part of it is unread, so values that aren't wanted must
            // be skipped.
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    return 0;
}

// Whether the portal runs or can be started on demand.
bool portal_reachable(sd_bus* bus) {
    {
        const char* method = "NameHasOwner";
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", method, &error, &reply, "s",
                                         portal_name);
        sd_bus_error_free(&error);
        MessageUnref guard{reply};
        // An int and not a bool: sd-bus writes a D-Bus boolean through a pointer to int.
        int owned = 0;
        if (r >= 0 && sd_bus_message_read(reply, "b", &owned) >= 0 && owned) return true;
    }
    // Not running yet, but the bus may be able to start it when it is called.
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "ListActivatableNames", &error,
                                     &reply, "");
    sd_bus_error_free(&error);
    MessageUnref guard{reply};
    if (r < 0) return false;
    if (sd_bus_message_enter_container(reply, 'a', "s") < 0) return false;
    const char* name = nullptr;
    // The names point into the reply, which the guard keeps alive until the return.
    while (sd_bus_message_read(reply, "s", &name) > 0)
        if (std::string_view(name) == portal_name) return true;
    return false;
}

int append_options(sd_bus_message* m, const FileDialog& dialog, const std::string& token) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r < 0) return r;
    if ((r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str())) < 0) return r;
    if ((r = sd_bus_message_append(m, "{sv}", "modal", "b", 1)) < 0) return r;
    if (dialog.kind == FileDialog::Kind::OpenFolder)
        if ((r = sd_bus_message_append(m, "{sv}", "directory", "b", 1)) < 0) return r;
    if (dialog.kind == FileDialog::Kind::SaveFile && !dialog.file_name.empty())
        if ((r = sd_bus_message_append(m, "{sv}", "current_name", "s",
                                       dialog.file_name.c_str())) < 0)
            return r;
    if (!dialog.folder.empty()) {
        // A byte array ending in NUL.
        const std::string folder = dialog.folder.string();
        // An entry with a variant value is built by hand: open the entry, write the key, open the
        // variant with its type, write the value, then close both from the inside out.
        if ((r = sd_bus_message_open_container(m, 'e', "sv")) < 0) return r;
        if ((r = sd_bus_message_append(m, "s", "current_folder")) < 0) return r;
        if ((r = sd_bus_message_open_container(m, 'v', "ay")) < 0) return r;
        if ((r = sd_bus_message_append_array(m, 'y', folder.c_str(), folder.size() + 1)) < 0)
            return r;
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
    }
    if (!dialog.filter_name.empty() && !dialog.extensions.empty()) {
        if ((r = sd_bus_message_open_container(m, 'e', "sv")) < 0) return r;
        if ((r = sd_bus_message_append(m, "s", "filters")) < 0) return r;
        if ((r = sd_bus_message_open_container(m, 'v', "a(sa(us))")) < 0) return r;
        if ((r = sd_bus_message_open_container(m, 'a', "(sa(us))")) < 0) return r;
        if ((r = sd_bus_message_open_container(m, 'r', "sa(us)")) < 0) return r;
        if ((r = sd_bus_message_append(m, "s", dialog.filter_name.c_str())) < 0) return r;
        if ((r = sd_bus_message_open_container(m, 'a', "(us)")) < 0) return r;
        for (const std::string& ext : dialog.extensions) {
            const std::string glob = "*." + ext;
            if ((r = sd_bus_message_append(m, "(us)", 0u, glob.c_str())) < 0) return r;
        }
        for (int i = 0; i < 4; ++i)
            if ((r = sd_bus_message_close_container(m)) < 0) return r;
    }
    return sd_bus_message_close_container(m);
}

// Eight hex digits after a fixed word give only letters and digits, which a bus object path
// allows.
std::string random_token() {
    std::random_device device;
    return fmt::format("quenwick{:08x}", device());
}

}  // namespace

std::optional<fs::path> path_of_file_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (!uri.starts_with(scheme)) return std::nullopt;
    uri.remove_prefix(scheme.size());
    // "file://host/path": only the local host is ours.
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    uri.remove_prefix(slash);
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Both digits must be there and be hex; otherwise the percent sign stays as plain text, so
        // "50%" at the end comes through unchanged.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const int hi = hex_value(uri[i + 1]);
            const int lo = hex_value(uri[i + 2]);
            if (hi >= 0 && lo >= 0) {
                path.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        path.push_back(uri[i]);
    }
    // A NUL, which "%00" can produce, would cut the path short when it is handed to the system.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return fs::path(path);
}

// No value means the portal could not be used or did not finish properly. An empty answer means
// that the writer cancelled, and that must not open a second dialog.
std::optional<DialogAnswer> portal_file_dialog(const FileDialog& dialog) {
    BusCloser bus;
    if (sd_bus_open_user(&bus.bus) < 0) return std::nullopt;
    sd_bus_set_method_call_timeout(bus.bus, call_timeout_us);
    if (!portal_reachable(bus.bus)) return std::nullopt;

    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus.bus, &unique) < 0 || unique == nullptr) return std::nullopt;
    // The portal builds the request's path from the caller's bus name without the colon and with
    // dots as underscores, so :1.42 becomes 1_42. The path has to match exactly or the signal is
    // missed.
    std::string sender = unique[0] == ':' ? unique + 1 : unique;
    for (char& c : sender)
        if (c == '.') c = '_';
    const std::string token = random_token();
    const std::string request_path =
        fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);

    // The answer's match goes in before the call, so a quick answer is not missed.
    ResponseState state;
    // Declared after the bus and the state, so it is destroyed first and the callback can't run
    // with a state that is gone.
    SlotUnref slot;
    if (sd_bus_match_signal(bus.bus, &slot.slot, portal_name, request_path.c_str(),
                            "org.freedesktop.portal.Request", "Response", on_response,
                            &state) < 0)
        return std::nullopt;

    sd_bus_message* call = nullptr;
    // Choosing a folder also goes through OpenFile; the "directory" option makes the difference.
    const char* method = dialog.kind == FileDialog::Kind::SaveFile ? "SaveFile" : "OpenFile";
    if (sd_bus_message_new_method_call(bus.bus, &call, portal_name, portal_path, chooser_interface,
                                       method) < 0)
        return std::nullopt;
    MessageUnref call_guard{call};
    if (sd_bus_message_append(call, "ss", "", dialog.title.c_str()) < 0) return std::nullopt;
    if (append_options(call, dialog, token) < 0) return std::nullopt;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const auto shown = std::chrono::steady_clock::now();
    // This waits only for the quick reply. A Response that arrives meanwhile is queued, and
    // on_response runs from sd_bus_process below.
    const int r = sd_bus_call(bus.bus, call, call_timeout_us, &error, &reply);
    sd_bus_error_free(&error);
    MessageUnref reply_guard{reply};
    if (r < 0) return std::nullopt;

    // The writer may take minutes: no time-out here.
    while (!state.arrived) {
        const int p = sd_bus_process(bus.bus, nullptr);
        if (p < 0) return std::nullopt;
        // Something was handled, perhaps the answer, so look again before sleeping; waiting
        // happens only when nothing is left to process.
        if (p > 0) continue;
        if (sd_bus_wait(bus.bus, UINT64_MAX) < 0) return std::nullopt;
    }
    // The writer cancelled. Any other code but 0 gives no value, and zenity is tried.
    if (state.response == 1) return DialogAnswer{};
    if (state.response != 0) return std::nullopt;
    // The first URI that names a local path wins; the rest are ignored.
    for (const std::string& uri : state.uris)
        if (std::optional<fs::path> path = path_of_file_uri(uri)) return DialogAnswer{path, false};
    // An empty answer at once: nobody was asked.
    if (std::chrono::steady_clock::now() - shown < 250ms) return DialogAnswer{std::nullopt, true};
    return DialogAnswer{};
}

// Builds the command as separate arguments, so spaces and quotes in titles or names need no
// escaping.
std::vector<std::string> zenity_arguments(const FileDialog& dialog) {
    std::vector<std::string> args{"zenity", "--file-selection", "--title=" + dialog.title};
    if (dialog.kind == FileDialog::Kind::OpenFolder) args.push_back("--directory");
    if (dialog.kind == FileDialog::Kind::SaveFile) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (!dialog.folder.empty() || !dialog.file_name.empty()) {
        fs::path start = dialog.folder;
        if (dialog.kind == FileDialog::Kind::SaveFile && !dialog.file_name.empty())
            start /= dialog.file_name;
        std::string text = start.string();
        // The closing slash makes zenity start inside the folder instead of selecting it in its
        // parent. When saving, the last part is meant to be the proposed file name.
        if (dialog.kind != FileDialog::Kind::SaveFile && !text.empty() && text.back() != '/')
            text.push_back('/');
        args.push_back("--filename=" + text);
    }
    if (!dialog.filter_name.empty() && !dialog.extensions.empty()) {
        // With the name "Writing" and the extensions docx and fdx this comes to "Writing | *.docx
        // *.fdx".
        std::string filter = dialog.filter_name + " |";
        for (const std::string& ext : dialog.extensions) filter += " *." + ext;
        args.push_back("--file-filter=" + filter);
    }
    return args;
}

// Reads the choice from zenity's output, and tells a cancel from a failure by the exit code: 1 is
// a cancel, any other code but 0 gives no value.
std::optional<DialogAnswer> zenity_file_dialog(const FileDialog& dialog) {
    ChildCommand command;
    command.argv = zenity_arguments(dialog);
    command.out = ChildStream{ChildOutput::Capture};
    command.err = ChildStream{ChildOutput::Discard};
    const auto shown = std::chrono::steady_clock::now();
    std::expected<ChildResult, std::string> result = run_child(command);
    if (!result || !result->exited) return std::nullopt;
    if (result->exit_code == 1) return DialogAnswer{};
    if (result->exit_code != 0) return std::nullopt;
    // Zenity ends the path with a line break, which is not part of the name.
    std::string path = result->out;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (!path.empty()) return DialogAnswer{fs::path(path), false};
    // Success without a path in under a quarter of a second is too quick for a person, so it
    // counts as unavailable, as with the portal.
    if (std::chrono::steady_clock::now() - shown < 250ms) return DialogAnswer{std::nullopt, true};
    return DialogAnswer{};
}

// Always gives an answer; when neither way could ask, it is marked unavailable so the caller can
// fall back.
DialogAnswer show_file_dialog(const FileDialog& dialog) {
    if (std::optional<DialogAnswer> answer = portal_file_dialog(dialog)) return *answer;
    if (std::optional<DialogAnswer> answer = zenity_file_dialog(dialog)) return *answer;
    return DialogAnswer{std::nullopt, true};
}

}  // namespace qw
