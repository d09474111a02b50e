// Throw-away signing keys for the signed-report tests, made with the openssl command in a
// folder of the test: a CA, a signer's key with its certificate and the CA in a PKCS#12 file
// (password "s3cret"), the same key with a certificate that expired in 2021, and the key alone
// without a certificate.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace vrxtest {

struct TestCertificates {
    std::string dir;
    std::string ca;       // ca.pem: the CA's certificate
    std::string signer;   // signer.p12: "Quality Manager" issued by "Test Cold Chain CA"
    std::string expired;  // expired.p12: the same key, valid 2020-01-01 to 2021-01-01
    std::string keyOnly;  // key-only.p12: the key without its certificate
    std::string password = "s3cret";
    bool made = false;
};

// Makes them in `dir` (which exists); made is false when openssl failed.
inline TestCertificates makeTestCertificates(const std::string &dir) {
    TestCertificates t;
    t.dir = dir;
    t.ca = dir + "/ca.pem";
    t.signer = dir + "/signer.p12";
    t.expired = dir + "/expired.p12";
    t.keyOnly = dir + "/key-only.p12";
    std::ofstream(dir + "/ca.cnf")
        << "[ca]\ndefault_ca = test\n"
           "[test]\ndatabase = index.txt\nnew_certs_dir = .\n"
           "serial = serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
           "x509_extensions = signer\n"
           "[any]\ncommonName = supplied\n"
           "[signer]\nbasicConstraints = CA:FALSE\n"
           "keyUsage = critical,digitalSignature,nonRepudiation\n";
    const std::string commands =
        "cd '" + dir +
        "' && : > index.txt && echo 1000 > serial"
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30"
        " -subj '/O=Test Cold Chain/CN=Test Cold Chain CA'"
        " -addext 'keyUsage=critical,keyCertSign,cRLSign'"
        " && openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr"
        " -subj '/O=Test Cold Chain/CN=Quality Manager'"
        " && openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in signer.csr"
        " -out signer.pem -days 10"
        " && openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in signer.csr"
        " -out expired.pem -startdate 20200101000000Z -enddate 20210101000000Z"
        " && openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem"
        " -out signer.p12 -passout pass:s3cret"
        " && openssl pkcs12 -export -inkey signer.key -in expired.pem -out expired.p12"
        " -passout pass:s3cret"
        " && openssl pkcs12 -export -nocerts -inkey signer.key -out key-only.p12"
        " -passout pass:s3cret"
        " && rm -f ca.key signer.key >/dev/null 2>&1";
    t.made = std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
    return t;
}

}  // namespace vrxtest
