#pragma once
#include <string>
#include <vector>

// A certificate authority made at test time, and server certificates it issues, written as
// PEM files into a folder of the caller's. Nothing is shipped or reused between runs.
class TestCa {
public:
    struct Issued {
        std::string certFile, keyFile;
        std::string pin;  // "sha256//<base64>" of the server's public key
    };

    // Makes the CA's key and self-signed certificate in `folder`.
    TestCa(const std::string& folder, const std::string& name = "Zentoba Test CA");
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    const std::string& CaFile() const { return m_caFile; }

    // A server certificate for the given DNS names (and 127.0.0.1), valid from
    // `validFromDays` to `validToDays` relative to now (an expired one: -10, -1).
    Issued IssueServer(const std::string& baseName, const std::vector<std::string>& dnsNames,
                       int validFromDays = -1, int validToDays = 30) const;

private:
    std::string m_folder, m_caFile;
    void* m_key = nullptr;   // EVP_PKEY
    void* m_cert = nullptr;  // X509
};
