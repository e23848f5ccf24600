// The scrapbook store.
#include "qw/tools/scrapbook.hpp"

#include "qw/storage/folders.hpp"

namespace qw {

Scrapbook Scrapbook::load() {
    Scrapbook book;
    if (std::optional<std::filesystem::path> data = data_dir()) book.folder = *data / "scrapbook";
    return book;
}

}  // namespace qw
