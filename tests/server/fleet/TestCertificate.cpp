/*
 * Makes or loads an X.509 certificate with its private key and owns both OpenSSL objects.
 * generate() builds a self-signed pair in memory, while load() reads one from two PEM files; both
 * hand the raw pointers to the object they return, whose destructor frees them. Failures caught by
 * check() surface as std::runtime_error.
 */
#include "TestCertificate.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace fleet::sim {

namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("making the test certificate failed: ") + what);
}

void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension made here is still ours to free; -1 appends it.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

TestCertificate TestCertificate::generate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "key");
    X509* certificate = X509_new();
    check(certificate != nullptr, "certificate");
    // The field counts from zero: 2 means version 3, which extensions need.
    X509_set_version(certificate, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial within 16 bytes when encoded as a positive integer: a
    // first byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    // Starting an hour back lets a client whose clock is slightly behind accept it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7L * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fleet-sim-server"), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, name);
    addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate, NID_ext_key_usage, "serverAuth");
    // Clients that verify the host compare it with these entries, so connecting by another name or
    // address fails that check.
    addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // The signature covers the fields set above, so signing comes last.
    check(X509_sign(certificate, key, EVP_sha256()) > 0, "signature");
    return TestCertificate(certificate, key);
}

TestCertificate TestCertificate::load(const std::string& certificatePath, const std::string& keyPath)
{
    FILE* file = std::fopen(certificatePath.c_str(), "r");
    check(file != nullptr, "cannot open the certificate file");
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    check(certificate != nullptr, "cannot read the certificate file");
    file = std::fopen(keyPath.c_str(), "r");
    // check() throws, and no TestCertificate owns the certificate yet, so it is freed first.
    if (!file)
        X509_free(certificate);
    check(file != nullptr, "cannot open the key file");
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key)
        X509_free(certificate);
    check(key != nullptr, "cannot read the key file");
    return TestCertificate(certificate, key);
}

// The source is left with null pointers, which both free functions accept.
TestCertificate::TestCertificate(TestCertificate&& other) noexcept
    : certificate_(std::exchange(other.certificate_, nullptr)), key_(std::exchange(other.key_, nullptr))
{
}

// The old pair moves into `other` and is freed with it; self-assignment changes nothing.
TestCertificate& TestCertificate::operator=(TestCertificate&& other) noexcept
{
    std::swap(certificate_, other.certificate_);
    std::swap(key_, other.key_);
    return *this;
}

TestCertificate::~TestCertificate()
{
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

std::string TestCertificate::certificatePem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate_);
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so the bytes are copied before BIO_free.
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

// Replaces an existing file; the private key is not written.
void TestCertificate::writeCertificate(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << certificatePem();
    check(static_cast<bool>(out), "cannot write the certificate file");
}

} // namespace fleet::sim
