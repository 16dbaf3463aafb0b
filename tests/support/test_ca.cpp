/*
 * Builds a throwaway certificate authority with OpenSSL and issues server certificates from it,
 * writing each as PEM into the caller's folder. The constructor makes a P-256 key and a
 * self-signed CA certificate, writes only the certificate to test-ca.pem, and keeps the key and
 * certificate as opaque pointers until the destructor frees them. IssueServer makes a fresh key on
 * each call and signs its certificate with the kept CA key. It writes the certificate and the key
 * to separate files and returns their paths with the key's pin.
 */
#include "support/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Each certificate, the CA's and every issued one, gets a new key of its own; a null result
// becomes an exception rather than a null key passed on.
EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("EC key generation failed");
    return key;
}

void SetSerial(X509* cert) {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    // Clearing the top bit of the first byte keeps the 128-bit serial positive as a DER INTEGER;
    // random serials keep certificates from different calls and runs apart.
    bytes[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer and subject are set so that values derived from them, such as the subject key
    // identifier's "hash", can be computed; the CA passes itself as both.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("bad certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Opens with "w", so an existing file is replaced. A null cert or key leaves that part out, which
// is how the CA file gets only its certificate and a key file only its key.
void WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

// The pin is the SHA-256 of the key's DER SubjectPublicKeyInfo in base64 after "sha256//". The 32
// digest bytes encode to 44 characters, well inside the 64-byte buffer.
std::string PinOf(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    int len = i2d_PUBKEY(key, &der);
    unsigned char digest[32];
    unsigned int digestLen = 0;
    EVP_Digest(der, static_cast<size_t>(len), digest, &digestLen, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    unsigned char b64[64];
    int n = EVP_EncodeBlock(b64, digest, static_cast<int>(digestLen));
    return "sha256//" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

}  // namespace

TestCa::TestCa(const std::string& folder, const std::string& name) : m_folder(folder) {
    EVP_PKEY* key = NewKey();
    X509* cert = X509_new();
    // Version value 2 means an X.509 v3 certificate, which extensions need.
    X509_set_version(cert, 2);
    SetSerial(cert);
    // 86400 is seconds per day, so the CA is valid from one day before now to 60 days after.
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 60);
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, subject);
    AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert, cert, NID_subject_key_identifier, "hash");
    X509_sign(cert, key, EVP_sha256());
    m_caFile = folder + "/test-ca.pem";
    WritePem(m_caFile, cert, nullptr);
    m_key = key;
    m_cert = cert;
}

TestCa::~TestCa() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
    X509_free(static_cast<X509*>(m_cert));
}

// The day arguments are offsets from now; -10 and -1 give a certificate that expired a day ago.
TestCa::Issued TestCa::IssueServer(const std::string& baseName, const std::vector<std::string>& dnsNames,
                                   int validFromDays, int validToDays) const {
    auto* caKey = static_cast<EVP_PKEY*>(m_key);
    auto* caCert = static_cast<X509*>(m_cert);
    EVP_PKEY* key = NewKey();
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    SetSerial(cert);
    X509_gmtime_adj(X509_getm_notBefore(cert), 86400L * validFromDays);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * validToDays);
    X509_set_pubkey(cert, key);
    std::string cn = dnsNames.empty() ? "localhost" : dnsNames.front();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(caCert));
    std::string san = "IP:127.0.0.1";
    for (const auto& n : dnsNames) san += ",DNS:" + n;
    AddExtension(cert, caCert, NID_subject_alt_name, san);
    AddExtension(cert, caCert, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, caCert, NID_ext_key_usage, "serverAuth");
    X509_sign(cert, caKey, EVP_sha256());

    Issued issued;
    issued.certFile = m_folder + "/" + baseName + "-cert.pem";
    issued.keyFile = m_folder + "/" + baseName + "-key.pem";
    // The pin is taken from the server's key before that key is freed below.
    issued.pin = PinOf(key);
    WritePem(issued.certFile, cert, nullptr);
    WritePem(issued.keyFile, nullptr, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return issued;
}
