#pragma once

#include <filesystem>

namespace fleet::test {

// A private certificate authority and a server certificate it signed for 127.0.0.1 and
// "localhost", made fresh as PEM files in a folder of their own and deleted with it. A client
// that trusts `caFile` verifies the loopback TLS servers as it would a real one.
class TestCertificate {
public:
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::filesystem::path& caFile() const { return caFile_; }
    const std::filesystem::path& certificateFile() const { return certificateFile_; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path caFile_;
    std::filesystem::path certificateFile_;
    std::filesystem::path keyFile_;
};

} // namespace fleet::test
