// Writes the novel in "demy" as PDF twice, the runs handed to cairo together and one by one, so
// the two files can be compared outside the program (bench/compare_novel_pdfs.sh).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "qw/front_matter.hpp"
#include "qw/import.hpp"
#include "qw/pdf.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"

namespace fs = std::filesystem;

// The novel is imported, paginated and given its front matter once, and both exports draw from
// that same layout, so a difference between the files can come only from how the glyph calls are
// made. The folder must already exist, as nothing here creates it. A wrong argument count returns
// 2, a failed import, export or write returns 1, and a failure on the second file leaves the first
// in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const auto imported = qw::import_file(QW_BENCH_DATA "/pride-and-prejudice.txt");
    if (!imported) {
        std::fprintf(stderr, "the novel: %s\n", imported.error().c_str());
        return 1;
    }
    const qw::Preset& demy = *qw::Preset::by_name("demy");
    qw::Typesetter typesetter(demy);
    const auto layout = typesetter.paginate(imported->document);
    const auto front = qw::layout_front_matter(imported->document, demy, *layout,
                                               std::string("Pride and Prejudice"));
    for (const auto& [name, calls] : {std::pair{"batched.pdf", qw::GlyphCalls::Batched},
                                      std::pair{"run-by-run.pdf", qw::GlyphCalls::RunByRun}}) {
        const auto pdf = qw::export_pdf(*layout, front, calls);
        if (!pdf) {
            std::fprintf(stderr, "%s: %s\n", name, pdf.error().c_str());
            return 1;
        }
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pdf->data()), static_cast<std::streamsize>(pdf->size()));
        // Flushing here brings out errors still held back by the buffer; the destructor would
        // swallow them. A file that could not be opened is caught here too.
        if (!out.flush()) {
            std::fprintf(stderr, "%s: not written\n", name);
            return 1;
        }
    }
    return 0;
}
