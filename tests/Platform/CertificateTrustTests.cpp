#include "Platform/CertificateTrust.hpp"

#include "server/TestCertificate.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <openssl/pem.h>
#include <openssl/x509.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// A PEM file's certificate as a TLS server sends it, in DER.
std::string derOf(const std::filesystem::path& pem)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pem.c_str(), "r"), std::fclose);
    if (!file)
        return {};
    std::unique_ptr<X509, void (*)(X509*)> certificate(PEM_read_X509(file.get(), nullptr, nullptr, nullptr), X509_free);
    if (!certificate)
        return {};
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(certificate.get(), &bytes);
    std::string der(reinterpret_cast<const char*>(bytes), length > 0 ? static_cast<std::size_t>(length) : 0);
    OPENSSL_free(bytes);
    return der;
}

} // namespace

// Trusted is a chain that leads up to the file's authority and names the host. A chain that
// merely carries the trusted authority's certificate after a server certificate another
// authority signed is not, nor a trusted server's chain for another host, nor an empty chain.
TEST(CertificateTrustTest, OnlyAChainThatLeadsToTheAuthorityForThisHostIsTrusted)
{
    const TestCertificate ours;
    const TestCertificate theirs;
    const std::string server = derOf(ours.certificateFile());
    const std::string authority = derOf(ours.caFile());
    const std::string stranger = derOf(theirs.certificateFile());
    ASSERT_FALSE(server.empty() || authority.empty() || stranger.empty());
    struct Case {
        const char* what;
        std::vector<std::string> chain;
        std::string host;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"the server alone", {server}, "127.0.0.1", true},
        {"the server and its authority", {server, authority}, "localhost", true},
        {"another authority's server with ours behind it", {stranger, authority}, "127.0.0.1", false},
        {"another authority's server", {stranger}, "127.0.0.1", false},
        {"our authority alone", {authority}, "127.0.0.1", false},
        {"another host", {server}, "elsewhere.example", false},
        {"another address", {server}, "127.0.0.2", false},
        {"no chain", {}, "127.0.0.1", false},
        {"bytes that are no certificate", {"not DER"}, "127.0.0.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chainLeadsToAuthority(c.chain, ours.caFile(), c.host), c.trusted) << c.what;
    EXPECT_FALSE(chainLeadsToAuthority({server}, theirs.caFile(), "127.0.0.1")) << "another authority's file";
    EXPECT_FALSE(chainLeadsToAuthority({server}, ours.caFile().parent_path() / "missing.pem", "127.0.0.1"));
}
