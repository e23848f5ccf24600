#include "zip.hpp"

#include <zip.h>

#include <algorithm>

namespace qw {

void ZipCloser::operator()(zip* archive) const {
    zip_discard(archive);
}

std::optional<ZipArchive> open_zip(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) return std::nullopt;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return std::nullopt;
    }
    return ZipArchive(archive);
}

std::expected<std::string, EntryFault> read_zip_entry(zip* archive, const std::string& name,
                                                      std::size_t cap, std::uint64_t markup_cap) {
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    if (index < 0) return std::unexpected(EntryFault::Missing);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
        return std::unexpected(EntryFault::Encrypted);
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) return std::unexpected(EntryFault::Unreadable);
    // The size in the entry's header comes from outside: count what actually arrives.
    std::string out;
    std::uint64_t markup = 0;
    char buffer[64 * 1024];
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            zip_fclose(file);
            return std::unexpected(EntryFault::Unreadable);
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > cap) {
            zip_fclose(file);
            return std::unexpected(EntryFault::TooLarge);
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (markup_cap != std::numeric_limits<std::uint64_t>::max()) {
            markup += static_cast<std::uint64_t>(
                std::count(buffer, buffer + static_cast<std::size_t>(n), '<'));
            if (markup > markup_cap) {
                zip_fclose(file);
                return std::unexpected(EntryFault::TooMuchMarkup);
            }
        }
    }
    if (zip_fclose(file) != 0) return std::unexpected(EntryFault::Unreadable);
    return out;
}

namespace {

std::string error_text(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text != nullptr ? text : "the zip archive could not be written";
}

constexpr zip_uint16_t DOS_TIME_MIDNIGHT = 0;
constexpr zip_uint16_t DOS_DATE_1980_01_01 = (0 << 9) | (1 << 5) | 1;

}  // namespace

std::expected<std::string, std::string> write_zip(std::span<const ZipPart> parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* store = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (store == nullptr) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        return std::unexpected(text);
    }
    zip_t* archive = zip_open_from_source(store, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        zip_source_free(store);
        return std::unexpected(text);
    }
    zip_error_fini(&error);
    // Closing the archive writes it into the store; keep the store alive past that.
    zip_source_keep(store);
    auto fail = [&](zip_error_t* e) {
        std::string text = error_text(e);
        zip_discard(archive);
        zip_source_free(store);
        return std::unexpected(text);
    };
    for (const ZipPart& part : parts) {
        zip_source_t* source = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        if (source == nullptr) return fail(zip_get_error(archive));
        const zip_int64_t index =
            zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(zip_get_error(archive));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_dostime(archive, i, DOS_TIME_MIDNIGHT, DOS_DATE_1980_01_01, 0) != 0) {
            return fail(zip_get_error(archive));
        }
    }
    if (zip_close(archive) != 0) return fail(zip_get_error(archive));

    std::string out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(store, &stat) != 0 || zip_source_open(store) != 0) {
        std::string text = error_text(zip_source_error(store));
        zip_source_free(store);
        return std::unexpected(text);
    }
    out.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t n = zip_source_read(store, out.data(), out.size());
    zip_source_close(store);
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) {
        std::string text = error_text(zip_source_error(store));
        zip_source_free(store);
        return std::unexpected(text);
    }
    zip_source_free(store);
    return out;
}

}  // namespace qw
