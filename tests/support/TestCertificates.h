// Certificates made by a test for itself: a CA of its own and the host certificates it signs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vaz::test {

// A folder under /tmp holding a fresh CA (ca.pem) and whatever certificates a test asks for,
// each with its key, as PEM files; the folder goes with the object. Keys are ECDSA P-256, so
// making one takes milliseconds. Construction and Issue throw std::runtime_error on failure.
class TestCertificates {
public:
    using Time = std::chrono::system_clock::time_point;

    struct Issued {
        std::string certFile;
        std::string keyFile;
    };

    struct Request {
        std::string name;                      // the file names' stem and the common name
        std::vector<std::string> dnsNames;     // subject alternative names
        std::vector<std::string> ipAddresses;  // IPv4 subject alternative names
        Time notBefore = std::chrono::system_clock::now() - std::chrono::hours(1);
        Time notAfter = std::chrono::system_clock::now() + std::chrono::hours(24);
        bool selfSigned = false;               // signed by its own key instead of the CA
    };

    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    const std::string& Dir() const { return dir_; }
    const std::string& CaFile() const { return caFile_; }

    Issued Issue(const Request& request);

    // A certificate for 127.0.0.1 and localhost signed by the CA, valid now.
    Issued Loopback() { return Issue({"loopback", {"localhost"}, {"127.0.0.1"}}); }

private:
    std::string dir_;
    std::string caFile_;
    std::string caKeyPem_;
    std::string caCertPem_;
};

} // namespace vaz::test
