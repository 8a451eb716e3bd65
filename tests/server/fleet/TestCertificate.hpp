#pragma once

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace fleet::sim {

// A self-signed certificate for 127.0.0.1 and localhost, made afresh in memory at every
// start: the private key never leaves the process, and only the certificate is written out
// for the clients to trust.
class TestCertificate {
public:
    static TestCertificate generate();
    static TestCertificate load(const std::string& certificatePath, const std::string& keyPath);

    TestCertificate(TestCertificate&&) noexcept;
    TestCertificate& operator=(TestCertificate&&) noexcept;
    ~TestCertificate();

    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }
    std::string certificatePem() const;
    // Writes the certificate (never the key) to `path`.
    void writeCertificate(const std::string& path) const;

private:
    TestCertificate(X509* certificate, EVP_PKEY* key) : certificate_(certificate), key_(key) {}
    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
};

} // namespace fleet::sim
