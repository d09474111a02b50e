// Signed PDF reports: a PAdES baseline signature (CMS detached, SHA-256, the signing-certificate
// attribute, the signer's certificate and its chain in the CMS) added to a finished report as an
// incremental update, with a visible signature block, and the check of such a signature.
//
// The update is written here rather than with a PDF library: the reports come from our own
// writer (a classic cross-reference table, plain object dictionaries), so the update needs only
// the trailer, the catalog and the page that carries the block; the rest of the file is never
// parsed, which keeps signing a 600-page report to a few milliseconds. OpenSSL does the CMS.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

// A private key with its certificate and the certificates of its chain, read from a PKCS#12
// file (.p12, .pfx). The key lives in memory only and is wiped when the identity goes.
class SigningIdentity {
public:
    // Whether `path` needs a password (false: it opens with none). False with `error` set when
    // the file cannot be read or is no PKCS#12 file.
    static bool needsPassword(const std::string &path, std::string &error);
    // The identity of `path` opened with `password`; nothing, and `error` for a person, when the
    // file cannot be read, is no PKCS#12 file, the password is wrong, it holds no key or no
    // certificate of its key, or the certificate is not valid now or not for signatures.
    static std::unique_ptr<SigningIdentity> load(const std::string &path,
                                                 const std::string &password, std::string &error);
    ~SigningIdentity();
    SigningIdentity(const SigningIdentity &) = delete;
    SigningIdentity &operator=(const SigningIdentity &) = delete;

    // The certificate's common name (else its whole subject).
    std::string commonName() const;

    struct Keys;
    explicit SigningIdentity(std::unique_ptr<Keys> keys);
    const Keys &keys() const { return *keys_; }

private:
    std::unique_ptr<Keys> keys_;
};

// What a signature says: who signs (empty: the certificate's common name), what it means, when.
struct SignatureRequest {
    const SigningIdentity *identity = nullptr;
    std::string signerName;
    std::string reason;
    std::time_t time = 0;
};

// Where the visible block goes: a page (from 0) and a rectangle in PDF units from the page's
// bottom-left corner.
struct SignaturePlace {
    int page = 0;
    float left = 0, bottom = 0, width = 0, height = 0;
};
// The size of the signature block in points.
inline constexpr float kSignatureBlockWidth = 270, kSignatureBlockHeight = 58;

// Signs `pdf` (a whole document as the report writer makes it) in place: the signature field,
// its block and the signature appended as an incremental update. False, with `pdf` unchanged
// and the reason in `error`, when the document's structure is not the one expected or the
// signature cannot be made.
bool signPdf(std::string &pdf, const SignatureRequest &request, const SignaturePlace &place,
             std::string &error);

// What the check of a document's signature found.
struct PdfSignatureCheck {
    bool found = false;     // the document carries a signature
    bool intact = false;    // the byte range is the whole file less the signature, the digest
                            // and the CMS signature hold with the embedded certificate
    bool trusted = false;   // the certificate chains to the trust store (and --ca)
    std::string problem;    // why not intact, for a person
    std::string trustNote;  // why not trusted
    std::string signer;     // the signature's name, else the certificate's common name
    std::string reason;     // the meaning given
    std::string time;       // the signing time as "YYYY-MM-DD HH:MM:SS +hh:mm"
    std::string subject;    // the certificate's subject and issuer, one line each
    std::string issuer;
    std::size_t appended = 0;  // bytes after the signed range (a later update)
};

// Checks the last signature of `pdf`. `caFile` (may be empty) names PEM certificates trusted
// besides the system's store.
PdfSignatureCheck checkPdfSignature(std::string_view pdf, const std::string &caFile);
