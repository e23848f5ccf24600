#pragma once
// What the updater's tests share: a key pair of their own, signed lists, packages and archives
// as files, the fake server's answers for them, and environment variables set for one test.
#include <fmt/format.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/process.hpp"

namespace qw::testing {

namespace fs = std::filesystem;

struct TestKey {
    std::string public_text;  // 44 characters of Base64
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};

    std::string sign(std::string_view message) const {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret.data());
        return signature;
    }
};

inline TestKey make_test_key() {
    if (sodium_init() < 0) return {};
    TestKey key;
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_keypair(public_key, key.secret.data());
    char
        text[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, public_key, sizeof public_key,
                      sodium_base64_VARIANT_ORIGINAL);
    key.public_text = text;
    return key;
}

inline std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string out;
    for (unsigned char b : digest) out += fmt::format("{:02x}", b);
    return out;
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qw-update-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

inline void write_bytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets (or, with none, unsets) an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, std::optional<std::string> value) : name(std::move(n)) {
        if (const char* was = std::getenv(name.c_str())) old = was;
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (old)
            ::setenv(name.c_str(), old->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

// A gzip-compressed tar archive made by Python's tarfile, so that it may hold what `tar` itself
// would never pack: names with "..", absolute names and links. Each member is (name, kind,
// content) with kind "file", "dir" or "link" (content the link's target).
struct Member {
    std::string name;
    std::string kind;
    std::string content;
};

inline bool make_archive(const fs::path& archive, const std::vector<Member>& members) {
    static constexpr const char* script = R"(
import io, sys, tarfile
out = tarfile.open(sys.argv[1], 'w:gz')
args = sys.argv[2:]
for i in range(0, len(args), 3):
    name, kind, content = args[i], args[i + 1], args[i + 2]
    info = tarfile.TarInfo(name)
    if kind == 'dir':
        info.type = tarfile.DIRTYPE
        info.mode = 0o755
        out.addfile(info)
    elif kind == 'link':
        info.type = tarfile.SYMTYPE
        info.linkname = content
        out.addfile(info)
    else:
        data = content.encode('utf-8', 'surrogateescape')
        info.size = len(data)
        info.mode = 0o644
        out.addfile(info, io.BytesIO(data))
out.close()
)";
    ChildCommand command;
    command.argv = {"python3", "-c", script, archive.string()};
    for (const Member& m : members) {
        command.argv.push_back(m.name);
        command.argv.push_back(m.kind);
        command.argv.push_back(m.content);
    }
    command.err = ChildStream{ChildOutput::Inherit};
    std::expected<ChildResult, std::string> ran = run_child(command);
    return ran && ran->ok();
}

// A JSON string of ASCII text.
inline std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The fake server's answer with a file's bytes.
inline std::string file_answer(const fs::path& file) {
    return fmt::format("{{\"body_file\": {}}}", json_text(file.string()));
}

// A list of `version` with platform lines, and its signature, both written into `dir` as
// "{name}" and "{name}.sig".
inline fs::path signed_list_file(const fs::path& dir, std::string_view name, std::string_view text,
                                 const TestKey& key) {
    const fs::path list = dir / std::string(name);
    write_bytes(list, text);
    write_bytes(fs::path(list.string() + ".sig"), key.sign(text));
    return list;
}

// Answers for "/updates/{channel}.txt" and its ".sig" from the files made above.
inline std::string list_answers(const fs::path& list, std::string_view channel = "stable") {
    return fmt::format("\"/updates/{0}.txt\": {1}, \"/updates/{0}.txt.sig\": {2}", channel,
                       file_answer(list), file_answer(fs::path(list.string() + ".sig")));
}

// Whether the server's log holds a request for `path`.
template <class Server>
std::size_t requests_for(const Server& server, std::string_view path) {
    std::size_t count = 0;
    const std::string wanted = fmt::format("\"path\": {}", json_text(path));
    for (const std::string& line : server.requests())
        if (line.find(wanted) != std::string::npos) ++count;
    return count;
}

}  // namespace qw::testing
