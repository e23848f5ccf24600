// cairo keeps font faces in caches that outlive any one document and uses them from whatever
// thread draws, so it gets FreeType faces of its own, never the typesetting's: made once per
// process on a library that is never torn down, and freed only when cairo lets its face go.
#include "pdf_faces.hpp"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <mutex>

#include "qw/fault.hpp"

namespace qw {
namespace {

// FreeType's library is not safe for faces made and freed on two threads at once.
std::mutex& library_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Never destroyed: cairo may free a face at any time, up to the end of the process.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) internal_fault("bundled font loads");
        return made;
    }();
    return lib;
}

const cairo_user_data_key_t ft_face_key{};

void done_face(void* face) {
    std::lock_guard lock(library_mutex());
    FT_Done_Face(static_cast<FT_Face>(face));
}

cairo_font_face_t* make_face(FontKey key) {
    const auto data = builtin_face(key).data;
    FT_Face face = nullptr;
    {
        std::lock_guard lock(library_mutex());
        if (FT_New_Memory_Face(library(), data.data(), static_cast<FT_Long>(data.size()), 0,
                               &face) != 0)
            internal_fault("bundled font loads");
    }
    // Outlines unhinted: the PDF is scaled freely and the positions come from the typesetting.
    cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(cairo_face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairo_face, &ft_face_key, face, done_face) !=
            CAIRO_STATUS_SUCCESS)
        internal_fault("bundled font loads");
    return cairo_face;
}

}  // namespace

cairo_font_face_t* pdf_font_face(FontKey key) {
    static std::array<std::once_flag, builtin_face_count> once;
    static std::array<cairo_font_face_t*, builtin_face_count> faces{};
    const std::size_t n = key.face_number();
    if (n >= builtin_face_count) internal_fault("bundled font loads");
    std::call_once(once[n], [&] { faces[n] = make_face(key); });
    return faces[n];
}

}  // namespace qw
