// Building and dropping the editor state.
#include "qw/app.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "qw/analytics/usage_switch.hpp"
#include "qw/edit/running_version.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/requests.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/tools/numbering.hpp"
#include "qw/unicode.hpp"
#include "qw/view/measure.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// A missing preset entry and an unknown preset name both end at the default preset, so callers get
// a usable reference in either case.
const Preset& preset_named_in(const Metadata& metadata) {
    if (auto it = metadata.find("preset"); it != metadata.end())
        if (const Preset* p = Preset::by_name(it->second)) return *p;
    return default_preset();
}

// An empty piece starts on the kind its preset opens with.
Document with_first_paragraph(Document doc) {
    const Preset& preset = preset_named_in(doc.metadata);
    // The App constructor reads paragraph 0 without checking, so a document must leave here with
    // at least one paragraph.
    if (doc.paragraphs.empty()) doc.paragraphs.push_back(Paragraph{});
    // Only a lone Body paragraph without runs is changed. Text, or a kind already chosen, is left
    // as it was found.
    if (doc.paragraphs.size() == 1 && doc.paragraphs[0].runs.empty() &&
        doc.paragraphs[0].kind == ParagraphKind::Body) {
        if (preset.screenplay)
            doc.paragraphs[0].kind = ParagraphKind::SceneHeading;
        else if (preset.letter)
            doc.paragraphs[0].kind = ParagraphKind::SenderAddress;
    }
    return doc;
}

// The trimmed text of the first Signature paragraph, if there is one.
std::optional<std::string> first_signature_text(const Document& doc) {
    // The first Signature paragraph ends the search even when it is blank, which gives an empty
    // string rather than no value.
    for (const Paragraph& p : doc.paragraphs)
        if (p.kind == ParagraphKind::Signature) return std::string(trim_white_space(p.text()));
    return std::nullopt;
}

}  // namespace

// The contact line is compared for MetaContact fields only. Two fields of another kind are equal
// even if their contact lines differ.
bool Screen::Field::operator==(const Field& other) const {
    if (kind != other.kind) return false;
    if (kind == FieldKind::MetaContact && contact_line != other.contact_line) return false;
    return field.text == other.field.text && field.cursor == other.field.cursor &&
           field.anchor == other.field.anchor && field.scroll == other.field.scroll;
}

Screen restore_saved_screen(std::unique_ptr<Screen> saved, Screen fallback) {
    if (saved) return std::move(*saved);
    return fallback;
}

// Moving a std::optional leaves the source holding a moved-from value. Exchanging it for nullopt
// empties the source, so its destructor can't release the lock that now belongs here.
HeldPieceLock::HeldPieceLock(HeldPieceLock&& other) noexcept
    : std::optional<PieceLock>(
          std::exchange(static_cast<std::optional<PieceLock>&>(other), std::nullopt)) {}

// The lock already held is released before the new one is taken over, and the self-check keeps an
// object from releasing its own lock and ending up empty.
HeldPieceLock& HeldPieceLock::operator=(HeldPieceLock&& other) noexcept {
    if (this != &other) {
        release();
        static_cast<std::optional<PieceLock>&>(*this) =
            std::exchange(static_cast<std::optional<PieceLock>&>(other), std::nullopt);
    }
    return *this;
}

HeldPieceLock::~HeldPieceLock() {
    release();
}

// Empties the holder before the lock is given up, so a second call, such as the destructor's after
// an explicit release, does nothing. A lock without a path or with token 0 is dropped without
// touching any file.
void HeldPieceLock::release() {
    if (!has_value()) return;
    PieceLock lock = std::move(**this);
    reset();
    if (lock.path && lock.token != 0) release_open_lock(*lock.path, lock.token);
}

// The first paragraph is settled before pagination, so the pages already show the kind the preset
// opens with. The layout is made before the typesetter is moved into the result.
LaidOutPiece LaidOutPiece::of(Document document) {
    Document doc = with_first_paragraph(std::move(document));
    Typesetter typesetter(preset_named_in(doc.metadata));
    std::shared_ptr<const PageLayout> layout = typesetter.paginate(doc);
    return LaidOutPiece{std::move(doc), std::move(typesetter), std::move(layout)};
}

App::App(Document document, std::optional<fs::path> piece_path)
    : App(LaidOutPiece::of(std::move(document)), std::move(piece_path)) {}

// The document, typesetter and layout arrive together from LaidOutPiece::of, so the pages match
// the paragraphs from the start.
App::App(LaidOutPiece piece, std::optional<fs::path> piece_path)
    : doc(std::move(piece.doc)),
      path(std::move(piece_path)),
      typesetter(std::move(piece.typesetter)),
      layout(std::move(piece.layout)),
      scrapbook(Scrapbook::load()),
      macro_table(MacroStore::load()),
      settings(Settings::load()) {
    numbering = chapter_numbering_mode(doc);
    chars_per_line = qw::chars_per_line(preset());
    // A clock that can't be read gives a creation time of 0.
    created = static_cast<std::uint64_t>(unix_seconds_now().value_or(0));
    usage_switch().store(settings.usage);
    eink = std::getenv("QW_EINK") != nullptr;
    version = running_version();
    menu_version = menu_version_now();
    build_rows();
    word_total = word_count();
    // Typing carries on in the style of the first run. Paragraph 0 is sure to exist because
    // with_first_paragraph adds one to an empty document.
    if (!doc.paragraphs[0].runs.empty()) {
        const Run& first = doc.paragraphs[0].runs[0];
        typing_style = {first.bold, first.italic, first.underline};
    }
}

App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;

App::~App() {
    piece_lock.release();
}

// Builds the state for showing a letter or a preview. What it needs from the metadata and the
// signature text is read first, because the document is then moved into the App.
App App::from_doc(Document document) {
    const bool from = document.metadata.contains("from");
    const bool sample = from && is_sample_letter(document);
    // The sample's metadata is changed here, before the App takes the document, and without
    // "signature-of" the lookup below finds nothing for it.
    if (sample) {
        document.metadata.erase("signature-of");
        document.metadata["signature"] = "3";
    }
    std::optional<std::string> signature_of;
    if (auto it = document.metadata.find("signature-of"); it != document.metadata.end())
        signature_of = it->second;
    std::optional<std::string> signer = first_signature_text(document);

    App app(std::move(document), std::nullopt);
    app.saves_settings = false;
    app.screen = Screen::Page{0};
    if (sample) {
        app.signature_owner.kind = SignatureOwner::Kind::Sample;
        app.signature_mark.kind = SignatureMark::Kind::Sample;
    } else if (from) {
        // An id that belongs to neither correspondent leaves both the owner and the mark at their
        // defaults.
        if (signature_of) {
            if (std::optional<SignaturePicture> picture = signature_for(*signature_of)) {
                const bool first = *signature_of == CORRESPONDENTS[0].id;
                const bool second = *signature_of == CORRESPONDENTS[1].id;
                if (first || second) {
                    app.signature_owner.kind =
                        first ? SignatureOwner::Kind::First : SignatureOwner::Kind::Second;
                    // The painters draw the picture from its bytes, read once here.
                    if (std::expected<std::string, int> bytes =
                            read_file_bytes(picture->path, kSignaturesReplyCap)) {
                        app.signature_mark.kind = SignatureMark::Kind::PictureFile;
                        app.signature_mark.picture.assign(bytes->begin(), bytes->end());
                    }
                    // Moved last, since the picture's path is needed for the read above. The owner
                    // keeps the picture even when its bytes couldn't be read.
                    app.signature_owner.picture = std::move(picture);
                }
            }
        }
    } else if (signer) {
        if (std::optional<int> who = correspondent_of_signature(*signer))
            app.signature_owner.kind =
                *who == 0 ? SignatureOwner::Kind::First : SignatureOwner::Kind::Second;
    }
    app.letter_doc = true;
    app.preview_doc = !from;
    app.arrival_phase = 0;
    // The constructor built the rows before the letter fields were set, so they are built again.
    app.build_rows();
    return app;
}

App App::home() {
    App app(Document{}, std::nullopt);
    app.is_home = true;
    (void)app.run_command(Command::open_submenu(Submenu::New));
    app.restore_list_place();
    app.pick_up_waiting_letter();
    return app;
}

// Opens the newest piece that can be opened, or the home screen. The scratch App supplies the
// settings and, once a piece opens in it, is itself returned.
App App::start() {
    App scratch(Document{}, std::nullopt);

    std::vector<fs::path> folders{qw::writing_dir(scratch.settings)};
    folders.insert(folders.end(), scratch.settings.earlier.begin(), scratch.settings.earlier.end());
    (void)file_posted_letters(folders, scratch.settings.author, std::nullopt);

    struct Found {
        fs::path path;
        fs::file_time_type time;
    };
    std::vector<Found> pieces;
    bool folder_unreadable = false;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        (void)fs::status(folder, ec);
        if (ec) {
            // A folder that doesn't exist counts as empty. Any other error is remembered, because
            // it may hide pieces.
            if (ec != std::errc::no_such_file_or_directory) folder_unreadable = true;
            continue;
        }
        fs::directory_iterator it(folder, ec);
        // An error while listing ends this folder's loop but keeps the pieces already found.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path& entry = it->path();
            if (entry.extension() != ".qw") continue;
            std::error_code time_ec;
            const fs::file_time_type time = fs::last_write_time(entry, time_ec);
            if (!time_ec) pieces.push_back({entry, time});
        }
    }
    // Newest first. Pieces of equal time keep the order of their folders, with the writing folder
    // ahead of the earlier ones.
    std::ranges::stable_sort(pieces, std::greater<>{}, &Found::time);

    // Only the newest twenty are tried: a folder of broken files must not hold up the start.
    constexpr std::size_t kTried = 20;
    for (std::size_t i = 0; i < pieces.size() && i < kTried; ++i)
        if (scratch.open_piece(pieces[i].path, true)) return scratch;

    App app = home();
    // Pieces that wouldn't open, or a folder that couldn't be read, lead to the open menu, so the
    // writer isn't met by a home screen that looks as if nothing had been written.
    if (!pieces.empty() || folder_unreadable) {
        app.screen = Screen::Writing{};
        (void)app.run_command(Command::plain(Command::Tag::OpenMenu));
    }
    return app;
}

// An anchor on the cursor counts as no selection. Otherwise the earlier position comes first,
// whichever way the selection was made.
std::optional<std::pair<Position, Position>> App::selection_range() const {
    if (!anchor || *anchor == cursor) return std::nullopt;
    return std::pair{std::min(*anchor, cursor), std::max(*anchor, cursor)};
}

}  // namespace qw
