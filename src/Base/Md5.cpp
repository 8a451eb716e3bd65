#include "Base/Md5.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace fleet {

namespace {

// OpenSSL reads its configuration when it is first used and keeps what that reported in the
// error queue of the thread it ran on, freed when that thread ends, unless OpenSSL's own
// clean-up at exit came first (a worker pool that lives to the end). Read while the program
// loads, on its first thread, it leaves no worker thread holding such a queue.
[[maybe_unused]] const bool configurationRead = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

} // namespace

std::string md5Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Fails only where the library offers no MD5 at all (a FIPS-only configuration); an id
    // made of nothing would make every record the same one, so that is an error, not a value.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw std::runtime_error("MD5 is not available from the crypto library");
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 0x0F]);
    }
    return hex;
}

} // namespace fleet
