// Makes update keys and signatures for the tests, which never use the build's own key.
//
//   qw-update-signer keys SECRET      writes a new key pair's secret half to SECRET and prints
//                                     the public key as 44 characters of Base64
//   qw-update-signer sign SECRET FILE writes FILE's Ed25519 signature to "FILE.sig"
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool read_file(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const unsigned char* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

int usage() {
    std::fputs("usage: qw-update-signer keys SECRET | sign SECRET FILE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) return 1;
    if (argc == 3 && std::strcmp(argv[1], "keys") == 0) {
        unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
        unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(public_key, secret_key);
        if (!write_file(argv[2], secret_key, sizeof secret_key)) return 1;
        char text[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES,
                                            sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(text, sizeof text, public_key, sizeof public_key,
                          sodium_base64_VARIANT_ORIGINAL);
        std::printf("%s\n", text);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "sign") == 0) {
        std::string secret, message;
        if (!read_file(argv[2], secret) || secret.size() != crypto_sign_SECRETKEYBYTES ||
            !read_file(argv[3], message))
            return 1;
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             reinterpret_cast<const unsigned char*>(secret.data()));
        return write_file(std::string(argv[3]) + ".sig", signature, sizeof signature) ? 0 : 1;
    }
    return usage();
}
