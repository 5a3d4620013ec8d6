// Certificates made by a test for itself: a CA of its own and the host certificates it signs.
#include "support/TestCertificates.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace vaz::test {

namespace {

void Check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string(what) + ": " + gnutls_strerror(rc));
}

struct KeyDeleter {
    void operator()(gnutls_x509_privkey_int* k) const { gnutls_x509_privkey_deinit(k); }
};
struct CrtDeleter {
    void operator()(gnutls_x509_crt_int* c) const { gnutls_x509_crt_deinit(c); }
};
using Key = std::unique_ptr<gnutls_x509_privkey_int, KeyDeleter>;
using Crt = std::unique_ptr<gnutls_x509_crt_int, CrtDeleter>;

Key NewKey() {
    gnutls_x509_privkey_t k = nullptr;
    Check(gnutls_x509_privkey_init(&k), "privkey_init");
    Key key(k);
    Check(gnutls_x509_privkey_generate(k, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0),
          "privkey_generate");
    return key;
}

Key ImportKey(const std::string& pem) {
    gnutls_x509_privkey_t k = nullptr;
    Check(gnutls_x509_privkey_init(&k), "privkey_init");
    Key key(k);
    const gnutls_datum_t d{reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())),
                           static_cast<unsigned>(pem.size())};
    Check(gnutls_x509_privkey_import(k, &d, GNUTLS_X509_FMT_PEM), "privkey_import");
    return key;
}

Crt NewCrt() {
    gnutls_x509_crt_t c = nullptr;
    Check(gnutls_x509_crt_init(&c), "crt_init");
    return Crt(c);
}

Crt ImportCrt(const std::string& pem) {
    Crt crt = NewCrt();
    const gnutls_datum_t d{reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())),
                           static_cast<unsigned>(pem.size())};
    Check(gnutls_x509_crt_import(crt.get(), &d, GNUTLS_X509_FMT_PEM), "crt_import");
    return crt;
}

std::string Take(gnutls_datum_t d) {
    std::string s(reinterpret_cast<const char*>(d.data), d.size);
    gnutls_free(d.data);
    return s;
}

std::string KeyPem(gnutls_x509_privkey_t key) {
    gnutls_datum_t d{};
    Check(gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &d), "privkey_export");
    return Take(d);
}

std::string CrtPem(gnutls_x509_crt_t crt) {
    gnutls_datum_t d{};
    Check(gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &d), "crt_export");
    return Take(d);
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The fields every certificate here has: serial, dates, name, key and its identifier.
void Fill(gnutls_x509_crt_t crt, gnutls_x509_privkey_t key, const std::string& commonName,
          TestCertificates::Time notBefore, TestCertificates::Time notAfter) {
    static unsigned serial = 1;
    const unsigned char number[] = {0x01, static_cast<unsigned char>(serial >> 8), static_cast<unsigned char>(serial)};
    ++serial;
    Check(gnutls_x509_crt_set_version(crt, 3), "set_version");
    Check(gnutls_x509_crt_set_serial(crt, number, sizeof number), "set_serial");
    Check(gnutls_x509_crt_set_activation_time(crt, std::chrono::system_clock::to_time_t(notBefore)), "activation");
    Check(gnutls_x509_crt_set_expiration_time(crt, std::chrono::system_clock::to_time_t(notAfter)), "expiration");
    Check(gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, commonName.data(),
                                        static_cast<unsigned>(commonName.size())),
          "set_dn");
    Check(gnutls_x509_crt_set_key(crt, key), "set_key");
    unsigned char id[64];
    size_t idSize = sizeof id;
    Check(gnutls_x509_crt_get_key_id(crt, 0, id, &idSize), "get_key_id");
    Check(gnutls_x509_crt_set_subject_key_id(crt, id, idSize), "set_subject_key_id");
}

} // namespace

TestCertificates::TestCertificates() {
    char pattern[] = "/tmp/vaz-certs-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    caFile_ = dir_ + "/ca.pem";

    const auto now = std::chrono::system_clock::now();
    Key key = NewKey();
    Crt ca = NewCrt();
    Fill(ca.get(), key.get(), "vazavovu test CA", now - std::chrono::hours(48), now + std::chrono::hours(24 * 30));
    Check(gnutls_x509_crt_set_basic_constraints(ca.get(), 1, -1), "basic_constraints");
    Check(gnutls_x509_crt_set_key_usage(ca.get(), GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN), "key_usage");
    Check(gnutls_x509_crt_sign2(ca.get(), ca.get(), key.get(), GNUTLS_DIG_SHA256, 0), "sign CA");
    caKeyPem_ = KeyPem(key.get());
    caCertPem_ = CrtPem(ca.get());
    Write(caFile_, caCertPem_);
}

TestCertificates::~TestCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

TestCertificates::Issued TestCertificates::Issue(const Request& request) {
    Key key = NewKey();
    Crt crt = NewCrt();
    Fill(crt.get(), key.get(), request.name, request.notBefore, request.notAfter);
    for (const std::string& dns : request.dnsNames)
        Check(gnutls_x509_crt_set_subject_alt_name(crt.get(), GNUTLS_SAN_DNSNAME, dns.data(),
                                                   static_cast<unsigned>(dns.size()), GNUTLS_FSAN_APPEND),
              "san dns");
    for (const std::string& ip : request.ipAddresses) {
        in_addr address{};
        if (inet_pton(AF_INET, ip.c_str(), &address) != 1) throw std::runtime_error("bad address " + ip);
        Check(gnutls_x509_crt_set_subject_alt_name(crt.get(), GNUTLS_SAN_IPADDRESS, &address, sizeof address,
                                                   GNUTLS_FSAN_APPEND),
              "san ip");
    }
    Check(gnutls_x509_crt_set_basic_constraints(crt.get(), 0, -1), "basic_constraints");
    Check(gnutls_x509_crt_set_key_usage(crt.get(), GNUTLS_KEY_DIGITAL_SIGNATURE), "key_usage");
    Check(gnutls_x509_crt_set_key_purpose_oid(crt.get(), GNUTLS_KP_TLS_WWW_SERVER, 0), "key_purpose");
    if (request.selfSigned) {
        Check(gnutls_x509_crt_sign2(crt.get(), crt.get(), key.get(), GNUTLS_DIG_SHA256, 0), "self sign");
    } else {
        Crt ca = ImportCrt(caCertPem_);
        Key caKey = ImportKey(caKeyPem_);
        unsigned char id[64];
        size_t idSize = sizeof id;
        Check(gnutls_x509_crt_get_subject_key_id(ca.get(), id, &idSize, nullptr), "ca key id");
        Check(gnutls_x509_crt_set_authority_key_id(crt.get(), id, idSize), "authority_key_id");
        Check(gnutls_x509_crt_sign2(crt.get(), ca.get(), caKey.get(), GNUTLS_DIG_SHA256, 0), "sign");
    }
    Issued issued{dir_ + "/" + request.name + ".pem", dir_ + "/" + request.name + ".key"};
    Write(issued.certFile, CrtPem(crt.get()));
    Write(issued.keyFile, KeyPem(key.get()));
    return issued;
}

} // namespace vaz::test
