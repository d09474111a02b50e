/*
 * Signs a PDF with the key of a PKCS#12 file and checks such a signature, with OpenSSL for the
 * cryptography and a small parser for the document's structure. `signPdf` finds the catalog and
 * page through the last cross-reference table, appends new and rewritten objects with placeholders
 * of fixed width, fills in the byte range, digests what lies outside the contents and then writes
 * the signature into that gap. `checkPdfSignature` reads the range and contents back, verifies the
 * CMS over the same two parts and then the certificate's chain. The parser returns views into its
 * input, which hold while that text stays unchanged.
 */
#include "files/PdfSignature.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "files/PdfInfo.h"

namespace {

// ---- OpenSSL objects owned -------------------------------------------------------------------

template <typename T, void (*Free)(T *)>
struct Freer {
    // The free function is part of the type, so the deleter has no state, and `unique_ptr` calls
    // it for non-null pointers only.
    void operator()(T *p) const { Free(p); }
};
template <typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

// Drops the reference to each certificate and then the stack; `sk_X509_free` would release the
// stack alone.
void freeCertificates(STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); }

using OwnedBio = Owned<BIO, BIO_free_all>;
using OwnedKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using OwnedCert = Owned<X509, X509_free>;
using OwnedCerts = Owned<STACK_OF(X509), freeCertificates>;
using OwnedP12 = Owned<PKCS12, PKCS12_free>;
using OwnedCms = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;
using OwnedMdCtx = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using OwnedStore = Owned<X509_STORE, X509_STORE_free>;
using OwnedStoreCtx = Owned<X509_STORE_CTX, X509_STORE_CTX_free>;

// The reason of OpenSSL's last error, and the error queue emptied.
std::string sslError() {
    // The code has to be taken before the queue is emptied. Without the clearing, an old entry
    // could be reported as the reason of a later, unrelated failure on the same thread.
    unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return "unknown error";
    const char *reason = ERR_reason_error_string(code);
    char text[256];
    // OpenSSL has no reason text for some codes; these are shown in its generic form with the
    // code's numbers.
    if (!reason) {
        ERR_error_string_n(code, text, sizeof text);
        return text;
    }
    return reason;
}

// The first entry of type `nid` in a name, as UTF-8. Empty both when the name has no such entry
// and when its text cannot be converted, so callers need one test for their fallback.
std::string nameEntry(const X509_NAME *name, int nid) {
    const int at = X509_NAME_get_index_by_NID(name, nid, -1);
    if (at < 0) return {};
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
    // OpenSSL allocates this buffer; it is copied into `out` and freed here.
    unsigned char *utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, data);
    if (n < 0) return {};
    std::string out(reinterpret_cast<const char *>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return out;
}

std::string oneLine(const X509_NAME *name) {
    OwnedBio bio(BIO_new(BIO_s_mem()));
    if (!bio) return {};
    // Without ESC_MSB the bytes of non-ASCII characters are printed as they are, so the UTF-8 text
    // stays readable instead of turning into backslash escapes.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    // `data` points into the BIO's own memory, so it is copied before `bio` goes out of scope.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

std::string commonNameOf(const X509 *cert) {
    const std::string cn = nameEntry(X509_get_subject_name(cert), NID_commonName);
    // A certificate may have no common name; its whole subject on one line stands in for it.
    return cn.empty() ? oneLine(X509_get_subject_name(cert)) : cn;
}

std::string timeText(const ASN1_TIME *t) {
    std::tm tm{};
    // ASN1_TIME_to_tm gives the time in UTC, which is why the text can name that zone without a
    // conversion.
    if (!ASN1_TIME_to_tm(t, &tm)) return "?";
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

bool readWhole(const std::string &path, std::string &bytes, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    // An empty file inserts nothing, which sets the fail bit of `s` but not the bad bit of `in`:
    // it is read as empty bytes, not as an error.
    s << in.rdbuf();
    if (in.bad()) {
        error = path + ": read error";
        return false;
    }
    bytes = s.str();
    return true;
}

OwnedP12 readPkcs12(const std::string &path, std::string &error) {
    std::string bytes;
    if (!readWhole(path, bytes, error)) return nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // d2i moves the pointer it is given, so it gets the separate `p`. The parsed object keeps
    // nothing of `bytes`, which may go at the end of this function.
    OwnedP12 p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    ERR_clear_error();
    if (!p12) error = path + " is no PKCS#12 file (.p12, .pfx) with a key and its certificate";
    return p12;
}

// The password opens the file: the MAC holds with it (an empty password is tried also as
// none, as tools write either).
bool passwordOpens(PKCS12 *p12, const std::string &password) {
    // Without a MAC there is nothing to test the password against. The file counts as opened, and
    // a wrong password then shows up when `load` has PKCS12_parse decrypt the contents.
    if (!PKCS12_mac_present(p12)) return true;
    const bool ok =
        PKCS12_verify_mac(p12, password.c_str(), static_cast<int>(password.size())) == 1 ||
        (password.empty() && PKCS12_verify_mac(p12, nullptr, 0) == 1);
    ERR_clear_error();
    return ok;
}

}  // namespace

// ---- The signing identity --------------------------------------------------------------------

struct SigningIdentity::Keys {
    // Owns what `load` took out of the file. `chain` is null when the file has no other
    // certificates; the loops over it rely on sk_X509_num giving -1 for a null stack.
    OwnedKey key;
    OwnedCert cert;
    OwnedCerts chain;  // the other certificates of the file
};

SigningIdentity::SigningIdentity(std::unique_ptr<Keys> keys) : keys_(std::move(keys)) {}
// Defaulted here, where `Keys` is a complete type, as deleting through the `unique_ptr` requires.
SigningIdentity::~SigningIdentity() = default;

std::string SigningIdentity::commonName() const { return commonNameOf(keys_->cert.get()); }

// False has two meanings: with `error` empty the file opens without a password, with `error` set
// it could not be read. That is why `error` is cleared first.
bool SigningIdentity::needsPassword(const std::string &path, std::string &error) {
    error.clear();
    OwnedP12 p12 = readPkcs12(path, error);
    if (!p12) return false;
    return !passwordOpens(p12.get(), "");
}

// Opens the file and checks, in this order, the password, the key and its certificate, that both
// belong together, the validity period and the key usage. The first check that fails sets `error`
// and gives null, so an identity that is returned has passed them all; `error` is left untouched
// on success.
std::unique_ptr<SigningIdentity> SigningIdentity::load(const std::string &path,
                                                       const std::string &password,
                                                       std::string &error) {
    OwnedP12 p12 = readPkcs12(path, error);
    if (!p12) return nullptr;
    if (!passwordOpens(p12.get(), password)) {
        error = "wrong password for " + path;
        return nullptr;
    }
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *chain = nullptr;
    // An empty password and no password give different keys in PKCS#12. When the MAC holds with
    // none, a null pointer must go to PKCS12_parse as well, otherwise decryption would use the
    // other form.
    const char *pass = password.empty() && PKCS12_mac_present(p12.get()) &&
                               PKCS12_verify_mac(p12.get(), nullptr, 0) == 1
                           ? nullptr
                           : password.c_str();
    const int parsed = PKCS12_parse(p12.get(), pass, &key, &cert, &chain);
    auto keys = std::make_unique<Keys>();
    // The raw results are owned before the outcome is looked at, so each early return below frees
    // them.
    keys->key.reset(key);
    keys->cert.reset(cert);
    keys->chain.reset(chain);
    if (!parsed) {
        error = path + " cannot be opened: " + sslError();
        return nullptr;
    }
    ERR_clear_error();
    if (!keys->key) {
        error = path + " holds no private key";
        return nullptr;
    }
    if (!keys->cert) {
        error = path + " holds a key but no certificate of it";
        return nullptr;
    }
    // A signature made with a key that is not the certificate's could not be verified with that
    // certificate.
    if (X509_check_private_key(keys->cert.get(), keys->key.get()) != 1) {
        ERR_clear_error();
        error = "the certificate in " + path + " is not the one of its key";
        return nullptr;
    }
    const std::string who = commonNameOf(keys->cert.get());
    // X509_cmp_current_time is negative for a time that has been reached and positive for one
    // still ahead.
    if (X509_cmp_current_time(X509_get0_notAfter(keys->cert.get())) < 0) {
        error = "the certificate of " + who + " in " + path + " expired on " +
                timeText(X509_get0_notAfter(keys->cert.get()));
        return nullptr;
    }
    if (X509_cmp_current_time(X509_get0_notBefore(keys->cert.get())) > 0) {
        error = "the certificate of " + who + " in " + path + " is not valid before " +
                timeText(X509_get0_notBefore(keys->cert.get()));
        return nullptr;
    }
    // Key usage is an optional extension. A certificate without it is accepted; one that has it
    // must allow at least one of the two signing uses.
    if ((X509_get_extension_flags(keys->cert.get()) & EXFLAG_KUSAGE) != 0 &&
        (X509_get_key_usage(keys->cert.get()) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0) {
        error = "the certificate of " + who + " in " + path +
                " is not for signatures (its key usage has neither digitalSignature nor "
                "nonRepudiation)";
        return nullptr;
    }
    return std::make_unique<SigningIdentity>(std::move(keys));
}

namespace {

// ---- Reading the document's structure --------------------------------------------------------

bool isSpace(char c) {
    // The NUL character counts as white space in PDF too.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
// A character that ends a name, number or keyword. `strchr` would also find its own terminator for
// NUL, but `isSpace` has already answered true for it.
bool isDelimiter(char c) { return isSpace(c) || std::strchr("()<>[]{}/%", c) != nullptr; }

// Also skips comments, which run from % to the end of the line. It gives `s.size()` when nothing
// else follows, so callers test the index before they read.
std::size_t skipSpace(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        if (isSpace(s[i])) {
            ++i;
        } else if (s[i] == '%') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
        } else {
            break;
        }
    }
    return i;
}

// The end (just past it) of the object that starts at `i`, or npos.
std::size_t valueEnd(std::string_view s, std::size_t i) {
    // Strings, dictionaries and arrays are walked to their matching end, so brackets inside them
    // do not end the outer value. Each successful call moves at least one character forward, which
    // is what makes the loops over keys and elements end.
    if (i >= s.size()) return std::string_view::npos;
    const char c = s[i];
    if (c == '(') {
        int depth = 0;
        for (; i < s.size(); ++i) {
            // The character after a backslash is stepped over, so an escaped parenthesis does not
            // change the depth. In `(a(b)\))` the depth goes 1, 2, 1, the pair `\)` is skipped,
            // and the last parenthesis brings it to 0: the result is 8.
            if (s[i] == '\\') {
                ++i;
            } else if (s[i] == '(') {
                ++depth;
            } else if (s[i] == ')' && --depth == 0) {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }
    // Tested before the hex string, since both begin with <. Keys and values are walked alike, one
    // object at a time; a reference "5 0 R" simply passes as three of them.
    if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
        i = skipSpace(s, i + 2);
        while (i < s.size() && s[i] != '>') {
            i = valueEnd(s, i);
            if (i == std::string_view::npos) return i;
            i = skipSpace(s, i);
        }
        return i + 1 < s.size() && s[i + 1] == '>' ? i + 2 : std::string_view::npos;
    }
    // A hex string cannot nest, so the first > ends it.
    if (c == '<') {
        const std::size_t end = s.find('>', i);
        return end == std::string_view::npos ? end : end + 1;
    }
    if (c == '[') {
        i = skipSpace(s, i + 1);
        while (i < s.size() && s[i] != ']') {
            i = valueEnd(s, i);
            if (i == std::string_view::npos) return i;
            i = skipSpace(s, i);
        }
        return i < s.size() ? i + 1 : std::string_view::npos;
    }
    // What is left is a name, a number or a keyword, which runs up to the next delimiter. A
    // closing bracket or another delimiter where an object should begin gives npos.
    if (c == '/')
        ++i;
    else if (isDelimiter(c))
        return std::string_view::npos;
    while (i < s.size() && !isDelimiter(s[i])) ++i;
    return i;
}

// The value of `key` in the dictionary `dict` ("<< ... >>"), its own entries only; a reference
// "N G R" is returned whole.
std::optional<std::string_view> entry(std::string_view dict, std::string_view key) {
    // `dict` has to begin with << at its first character, and `key` is given without its slash.
    // Values are stepped over whole, so a key of the same name in a nested dictionary is not
    // found. The result is a view into `dict`.
    if (dict.size() < 4 || dict.substr(0, 2) != "<<") return std::nullopt;
    std::size_t i = skipSpace(dict, 2);
    while (i < dict.size() && dict[i] == '/') {
        const std::size_t nameEnd = valueEnd(dict, i);
        if (nameEnd == std::string_view::npos) return std::nullopt;
        const std::string_view name = dict.substr(i + 1, nameEnd - i - 1);
        const std::size_t at = skipSpace(dict, nameEnd);
        std::size_t end = valueEnd(dict, at);
        // This also covers a key with nothing after it, so `dict[at]` below is within range.
        if (end == std::string_view::npos) return std::nullopt;
        // "N G R": two numbers and R make one value.
        if (std::isdigit(static_cast<unsigned char>(dict[at]))) {
            const std::size_t g = skipSpace(dict, end);
            const std::size_t gEnd = valueEnd(dict, g);
            if (gEnd != std::string_view::npos && g < dict.size() &&
                std::isdigit(static_cast<unsigned char>(dict[g]))) {
                const std::size_t r = skipSpace(dict, gEnd);
                // The R must stand alone: a longer word that merely begins with R does not make a
                // reference.
                if (r < dict.size() && dict[r] == 'R' &&
                    (r + 1 >= dict.size() || isDelimiter(dict[r + 1])))
                    end = r + 1;
            }
        }
        if (name == key) return dict.substr(at, end - at);
        i = skipSpace(dict, end);
    }
    return std::nullopt;
}

// The object number of a reference "N G R".
std::optional<long> referenceOf(std::optional<std::string_view> value) {
    // "12 0 R" gives 12. A name that ends in R passes this first test but has no leading digits,
    // so strtol stops at once and nothing is returned. Number 0 is refused because object 0 is the
    // head of the free list.
    if (!value || value->empty() || value->back() != 'R') return std::nullopt;
    char *end = nullptr;
    const std::string text(*value);
    const long n = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && n > 0 ? std::optional<long>(n) : std::nullopt;
}

std::optional<long> numberOf(std::optional<std::string_view> value) {
    if (!value || value->empty()) return std::nullopt;
    const std::string text(*value);
    char *end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "12" gives 12, while "12 0 R" and "1.5" leave a rest and
    // give nothing.
    return end && *end == '\0' ? std::optional<long>(n) : std::nullopt;
}

// The document's last cross-reference section and its trailer.
struct Structure {
    std::vector<std::size_t> offsets;  // by object number; 0: not in use
    std::string trailer;
    // Where that table begins; `signPdf` writes it as the /Prev of the new trailer.
    std::size_t xref = 0;
};

// Fills `st` from the section that the last "startxref" points to. The /Prev of its trailer is not
// followed, so an object listed only in an earlier section keeps offset 0 and `objectDict` does
// not find it.
bool readStructure(std::string_view pdf, Structure &st, std::string &error) {
    const std::size_t start = pdf.rfind("startxref");
    if (start == std::string_view::npos) {
        error = "the document has no cross-reference table";
        return false;
    }
    // The number follows the keyword's 9 letters after a line break, which strtoull skips. The
    // short copy gives it a terminated string, as the view has no terminator.
    st.xref = static_cast<std::size_t>(
        std::strtoull(std::string(pdf.substr(start + 9, 24)).c_str(), nullptr, 10));
    // A document may keep its cross-reference in a compressed stream instead; that begins with an
    // object number, not with "xref", and is refused here.
    if (st.xref >= pdf.size() || pdf.substr(st.xref, 4) != "xref") {
        error = "the document's cross-reference is no table";
        return false;
    }
    std::size_t i = skipSpace(pdf, st.xref + 4);
    while (i < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf[i]))) {
        char *end = nullptr;
        const std::string head(pdf.substr(i, 40));
        // A subsection's head such as "3 2" says that the rows of objects 3 and 4 follow. The
        // second strtoul starts where the first stopped.
        const unsigned long first = std::strtoul(head.c_str(), &end, 10);
        const unsigned long count = std::strtoul(end, &end, 10);
        i = skipSpace(pdf, i + static_cast<std::size_t>(end - head.c_str()));
        if (first + count > 10000000 || i + count * 20 > pdf.size()) {
            error = "the document's cross-reference table is damaged";
            return false;
        }
        if (st.offsets.size() < first + count) st.offsets.resize(first + count, 0);
        for (unsigned long k = 0; k < count; ++k) {
            const std::string_view row = pdf.substr(i, 20);
            // A row such as "0000000015 00000 n" has its offset in characters 0 to 9 and its
            // letter at 17. Rows of free objects have an f there and leave the offset at 0.
            if (row.size() > 17 && row[17] == 'n')
                st.offsets[first + k] = static_cast<std::size_t>(
                    std::strtoull(std::string(row.substr(0, 10)).c_str(), nullptr, 10));
            // Going on from just past the letter and skipping white space reads rows that end in
            // one character as well as those that end in two.
            i = skipSpace(pdf, i + 18);
        }
    }
    if (pdf.substr(i, 7) != "trailer") {
        error = "the document has no trailer";
        return false;
    }
    i = skipSpace(pdf, i + 7);
    const std::size_t end = valueEnd(pdf, i);
    if (end == std::string_view::npos) {
        error = "the document's trailer is damaged";
        return false;
    }
    // A copy, unlike the views that `entry` and `objectDict` return.
    st.trailer = pdf.substr(i, end - i);
    return true;
}

// The dictionary of object `number`.
std::optional<std::string_view> objectDict(std::string_view pdf, const Structure &st, long number) {
    // Gives a view into `pdf`, or nothing when the number is outside the table, the object is not
    // in use or its value is not a dictionary.
    if (number <= 0 || static_cast<std::size_t>(number) >= st.offsets.size()) return std::nullopt;
    const std::size_t at = st.offsets[static_cast<std::size_t>(number)];
    if (at == 0 || at >= pdf.size()) return std::nullopt;
    // The offset points to the object's head. In "12 0 obj" the keyword is found 5 characters on;
    // beyond 32 it would belong to something else, and the offset is taken as wrong.
    const std::size_t obj = pdf.find("obj", at);
    if (obj == std::string_view::npos || obj > at + 32) return std::nullopt;
    const std::size_t i = skipSpace(pdf, obj + 3);
    if (pdf.substr(i, 2) != "<<") return std::nullopt;
    const std::size_t end = valueEnd(pdf, i);
    if (end == std::string_view::npos) return std::nullopt;
    return pdf.substr(i, end - i);
}

// The object number of page `index` (from 0) under the page tree node `node`.
std::optional<long> pageObject(std::string_view pdf, const Structure &st, long node, int index,
                               int depth = 0) {
    // Goes through the children in order and takes off `index` the pages it passes. With index 5
    // and two subtrees of 4 and 3 pages, the first leaves 1, and as 1 is less than 3 the search
    // goes down into the second with index 1.
    const std::optional<std::string_view> dict = objectDict(pdf, st, node);
    // The depth limit ends the search in a tree whose nodes point back to themselves.
    if (!dict || depth > 32) return std::nullopt;
    const std::optional<std::string_view> kids = entry(*dict, "Kids");
    if (!kids || kids->empty() || kids->front() != '[') return std::nullopt;
    // The brackets are cut off, so the stream reads plain triples such as "3 0 R" until no more
    // follow.
    std::istringstream in(std::string(kids->substr(1, kids->size() - 2)));
    long number = 0, generation = 0;
    std::string r;
    while (in >> number >> generation >> r) {
        const std::optional<std::string_view> kid = objectDict(pdf, st, number);
        if (!kid) return std::nullopt;
        const std::optional<std::string_view> type = entry(*kid, "Type");
        if (type && *type == "/Pages") {
            const long count = numberOf(entry(*kid, "Count")).value_or(0);
            // A whole subtree is skipped by its /Count without being opened, so that entry has to
            // be right for the page to be found.
            if (index < count) return pageObject(pdf, st, number, index, depth + 1);
            index -= static_cast<int>(count);
        } else {
            if (index == 0) return number;
            --index;
        }
    }
    return std::nullopt;
}

// ---- Writing the update ----------------------------------------------------------------------

// A UTF-8 text as a PDF string: a literal of PDFDocEncoding when every character is in Latin-1,
// else a UTF-16BE hex string with its byte order mark.
std::u32string codePoints(std::string_view text) {
    // Decodes UTF-8 into one element per character. The text is expected to be valid, since the
    // bytes after a lead byte are not checked for being continuation bytes.
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow, and its remaining bits start the value. For
        // C3 A9 one byte follows: 3 shifted by 6 bits, joined with 0x29, gives 0xE9.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1Fu)
                      : extra == 2 ? (c & 0x0Fu)
                                   : (c & 0x07u);
        ++i;
        for (; extra > 0 && i < text.size(); --extra, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
        out += cp;
    }
    return out;
}

// Puts bytes into a PDF literal string. Parentheses and the backslash are escaped so that they
// cannot end the string or start an escape; bytes from 0x80 on are written as they are.
std::string literal(const std::string &bytes) {
    std::string out = "(";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char octal[8];
            // Three octal digits are written each time: with fewer, a digit that follows in the
            // text would be read as part of the escape. A line feed becomes \012.
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += ch;
        }
    }
    return out + ")";
}

std::string textString(std::string_view text) {
    const std::u32string cps = codePoints(text);
    std::string latin;
    bool wide = false;
    for (char32_t cp : cps) {
        // The codes 0x80 to 0x9F stand for other characters in PDFDocEncoding than in Latin-1, so
        // they need the UTF-16 form too. One such character puts the whole text into that form.
        if (cp > 0xFF || (cp >= 0x80 && cp < 0xA0)) wide = true;
        latin += static_cast<char>(cp & 0xFF);
    }
    if (!wide) return literal(latin);
    std::string out = "<FEFF";
    char hex[16];
    for (char32_t cp : cps) {
        // A character beyond 0xFFFF takes two UTF-16 units. For 0x1F600 `v` is 0xF600, which gives
        // D83D from the upper bits and DE00 from the lower ten.
        if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            std::snprintf(hex, sizeof hex, "%04X%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                          static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        } else {
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp));
        }
        out += hex;
    }
    return out + ">";
}

// Text for the block's WinAnsi font: Latin-1 characters as one byte, others as '?', cut to
// `cap` characters.
std::string blockText(std::string_view text, std::size_t cap) {
    std::string out;
    for (char32_t cp : codePoints(text)) {
        // Reached only when a character beyond `cap` exists, so a text of exactly `cap` characters
        // stays whole. With a cap of 48 a longer text keeps 45 characters and gets three dots;
        // `cap` must be at least 3. The cut comes before `literal`, so escapes do not count.
        if (out.size() >= cap) {
            out.replace(out.size() - 3, 3, "...");
            break;
        }
        out += cp < 0x20 ? ' ' : cp <= 0xFF ? static_cast<char>(cp) : '?';
    }
    return literal(out);
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    // Writes into a variable of its own instead of the buffer that `localtime` shares between
    // callers.
    localtime_r(&t, &tm);
    return tm;
}

// "D:YYYYMMDDHHmmSS+hh'mm'"
std::string pdfDate(std::time_t t) {
    const std::tm tm = localTime(t);
    // Minutes east of UTC. The sign is written apart and the rest taken from the absolute value,
    // as a negative offset would put a minus into both fields: -210 minutes becomes -03'30'.
    const long offset = tm.tm_gmtoff / 60;
    char text[96];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

// "YYYY-MM-DD HH:MM:SS +hh:mm"
std::string shownDate(std::time_t t) {
    const std::tm tm = localTime(t);
    const long offset = tm.tm_gmtoff / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02ld:%02ld",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

std::string fixedNumber(float v) {
    char text[32];
    // PDF numbers have no exponent form, which %f does not produce either.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

// A DER length.
std::string derLength(std::size_t n) {
    std::string out;
    if (n < 0x80) return std::string(1, static_cast<char>(n));
    // From 128 on, the first byte holds 0x80 plus the count of length bytes, which follow with the
    // highest first: 300 becomes 82 01 2C.
    std::string bytes;
    for (; n > 0; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xFF));
    out += static_cast<char>(0x80 | bytes.size());
    return out + bytes;
}

// The signer's signature over its signed attributes (RFC 5652 5.4: their DER as a SET).
bool signAttributes(CMS_SignerInfo *si, EVP_PKEY *key, std::string &error) {
    // All attributes must have been added to `si` before this call, because one added later would
    // not be covered by the signature.
    std::vector<std::string> encoded;
    for (int k = 0; k < CMS_signed_get_attr_count(si); ++k) {
        unsigned char *der = nullptr;
        const int n = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(si, k), &der);
        if (n <= 0) {
            error = "cannot encode the signed attributes: " + sslError();
            return false;
        }
        encoded.emplace_back(reinterpret_cast<const char *>(der), static_cast<std::size_t>(n));
        OPENSSL_free(der);
    }
    // `std::string` compares its characters as unsigned bytes, which is the order needed here. A
    // verifier encodes the set again in that order, so another one would give a signature that
    // does not hold.
    std::sort(encoded.begin(), encoded.end());  // DER orders a SET OF by its encodings
    std::string content;
    for (const std::string &e : encoded) content += e;
    const std::string set = "\x31" + derLength(content.size()) + content;
    OwnedMdCtx ctx(EVP_MD_CTX_new());
    std::size_t length = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(set.data());
    // The first EVP_DigestSign call has no output buffer and only reports the largest length. The
    // digest must be the one named to CMS_add1_signer, since the signer's entry tells verifiers
    // which to use.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, data, set.size()) != 1) {
        error = "cannot sign: " + sslError();
        return false;
    }
    std::vector<unsigned char> signature(length);
    // The second call signs and sets `length` to what was really used. That can be less than the
    // buffer, as with ECDSA, so `length` and not the vector's size is stored.
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, data, set.size()) != 1 ||
        ASN1_STRING_set(CMS_SignerInfo_get0_signature(si), signature.data(),
                        static_cast<int>(length)) != 1) {
        error = "cannot sign: " + sslError();
        return false;
    }
    return true;
}

// The detached CMS SignedData of the two parts of the document that the byte range covers:
// SHA-256, the content-type, message-digest and signing-certificate-v2 attributes (no signing
// time: in a PAdES signature the time is the signature dictionary's), the signer's certificate
// and the file's chain. The digest is taken over the parts where they lie, and the attributes
// are signed here, as OpenSSL's own finishing would add a signing time.
bool cmsSignature(const SigningIdentity::Keys &keys, std::string_view first,
                  std::string_view second, std::string &der, std::string &error) {
    // PARTIAL leaves the structure open so that the attributes can still be added, DETACHED keeps
    // the document out of it, and BINARY prevents any change of line ends.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    OwnedCms cms(CMS_sign(nullptr, nullptr, keys.chain.get(), nullptr, flags));
    // CMS_CADES adds the signing-certificate-v2 attribute. `si` belongs to `cms` and must not be
    // freed.
    CMS_SignerInfo *si = cms ? CMS_add1_signer(cms.get(), keys.cert.get(), keys.key.get(),
                                               EVP_sha256(), flags | CMS_CADES)
                             : nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestLength = 0;
    OwnedMdCtx md(EVP_MD_CTX_new());
    if (!si || !md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(md.get(), first.data(), first.size()) != 1 ||
        EVP_DigestUpdate(md.get(), second.data(), second.size()) != 1 ||
        EVP_DigestFinal_ex(md.get(), digest, &digestLength) != 1) {
        error = "cannot sign: " + sslError();
        return false;
    }
    // The content type may be present already, and a second one would make the attributes invalid,
    // so it is looked for first.
    if ((CMS_signed_get_attr_by_NID(si, NID_pkcs9_contentType, -1) < 0 &&
         CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                     OBJ_nid2obj(NID_pkcs7_data), -1) != 1) ||
        CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest,
                                    static_cast<int>(digestLength)) != 1) {
        error = "cannot sign: " + sslError();
        return false;
    }
    // Comes after the last attribute and before the encoding, which takes up the signature stored
    // in `si`.
    if (!signAttributes(si, keys.key.get(), error)) return false;
    unsigned char *out = nullptr;
    const int n = i2d_CMS_ContentInfo(cms.get(), &out);
    if (n <= 0) {
        error = "cannot encode the signature: " + sslError();
        return false;
    }
    der.assign(reinterpret_cast<const char *>(out), static_cast<std::size_t>(n));
    OPENSSL_free(out);
    return true;
}

std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A reference to object `n`. Generation 0 matches the object heads and cross-reference rows that
// `signPdf` writes.
std::string objectNumber(long n) { return std::to_string(n) + " 0 R"; }

}  // namespace

// Signs `pdf` in place as an incremental update. Up to the point where the update is appended
// `pdf` is only read, and a failure after that shortens it to its old length, so false leaves the
// document as it was given.
bool signPdf(std::string &pdf, const SignatureRequest &request, const SignaturePlace &place,
             std::string &error) {
    if (!request.identity) {
        error = "no signing key";
        return false;
    }
    const SigningIdentity::Keys &keys = request.identity->keys();
    Structure st;
    if (!readStructure(pdf, st, error)) return false;
    const std::optional<long> size = numberOf(entry(st.trailer, "Size"));
    const std::optional<long> root = referenceOf(entry(st.trailer, "Root"));
    // `catalog` and `pageDict` are views into `pdf`: they must be used up before the update is
    // appended, which may move the text.
    const std::optional<std::string_view> catalog =
        root ? objectDict(pdf, st, *root) : std::nullopt;
    const std::optional<long> pages =
        catalog ? referenceOf(entry(*catalog, "Pages")) : std::nullopt;
    const std::optional<long> page = pages ? pageObject(pdf, st, *pages, place.page) : std::nullopt;
    const std::optional<std::string_view> pageDict =
        page ? objectDict(pdf, st, *page) : std::nullopt;
    if (!size || !catalog || !pageDict) {
        error =
            "the document's catalog or page " + std::to_string(place.page + 1) + " cannot be found";
        return false;
    }
    // Both entries are added below as new ones; a dictionary that already had them would end up
    // with the same key twice.
    if (entry(*catalog, "AcroForm") || entry(*pageDict, "Annots")) {
        error = "the document already has a form or annotations";
        return false;
    }

    // /Size is one more than the highest object number, so it is the first free one. With a /Size
    // of 12 the new objects are 12 to 15, and the new trailer says 16.
    const long sig = *size, field = sig + 1, look = sig + 2, font = sig + 3;
    const std::string signer =
        request.signerName.empty() ? request.identity->commonName() : request.signerName;
    std::string issuer = nameEntry(X509_get_issuer_name(keys.cert.get()), NID_commonName);
    if (issuer.empty()) issuer = oneLine(X509_get_issuer_name(keys.cert.get()));

    // Room for the CMS: the certificates, the signature and the attributes with a margin.
    std::size_t room = 4096 + static_cast<std::size_t>(EVP_PKEY_get_size(keys.key.get()));
    for (X509 *c : {keys.cert.get()}) room += static_cast<std::size_t>(i2d_X509(c, nullptr));
    for (int k = 0; k < sk_X509_num(keys.chain.get()); ++k)
        room += static_cast<std::size_t>(i2d_X509(sk_X509_value(keys.chain.get(), k), nullptr));

    // The first new object has to start on a line of its own.
    std::string update = pdf.empty() || pdf.back() == '\n' ? "" : "\n";
    const std::size_t base = pdf.size();
    std::vector<std::pair<long, std::size_t>> written;
    auto object = [&](long number, const std::string &body) {
        // The offset is noted before the object is added and counts from the start of the whole
        // file, hence `base`.
        written.emplace_back(number, base + update.size());
        update += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };

    // The signature dictionary: the byte range and the contents are filled in once the file's
    // length is known.
    const std::string rangeMark = "[0 0000000000 0000000000 0000000000]";
    std::string sigDict = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached";
    sigDict += " /ByteRange " + rangeMark + " /Contents <" + std::string(room * 2, '0') + ">";
    sigDict += " /M " + literal(pdfDate(request.time)) + " /Name " + textString(signer);
    if (!request.reason.empty()) sigDict += " /Reason " + textString(request.reason);
    sigDict += " >>";
    object(sig, sigDict);
    const std::size_t rangeAt = base + update.rfind(rangeMark);
    // "/Contents <" has 11 characters, so adding 10 gives the position of its <. The end lies just
    // past the >, that is, the digits plus the two brackets further on. These two positions bound
    // the gap that the signature leaves out.
    const std::size_t contentsAt = base + update.find("/Contents <", rangeAt - base) + 10;
    const std::size_t contentsEnd = contentsAt + room * 2 + 2;

    const float w = place.width, h = place.height;
    // Form field and page annotation are one object here. The fixed field name cannot clash, as
    // documents that already have a form were refused above.
    object(field, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 132 /V " +
                      objectNumber(sig) + " /P " + objectNumber(*page) + " /Rect [" +
                      fixedNumber(place.left) + " " + fixedNumber(place.bottom) + " " +
                      fixedNumber(place.left + w) + " " + fixedNumber(place.bottom + h) +
                      "] /AP << /N " + objectNumber(look) + " >> >>");
    // The block: a frame, the signer, the meaning, the time and the certificate's issuer.
    std::string drawing = "q 0.6 w 0.15 0.25 0.55 RG 0.3 0.3 " + fixedNumber(w - 0.6f) + " " +
                          fixedNumber(h - 0.6f) + " re S Q\n";
    // Each Td moves relative to the start of the line before, so the baselines lie at h - 14, h -
    // 26, h - 37 and h - 48. In a block 60 high these are 46, 34, 23 and 12.
    drawing += "BT /F1 10 Tf 6 " + fixedNumber(h - 14) + " Td " +
               blockText("Digitally signed by " + signer, 48) + " Tj\n";
    drawing += "/F1 8 Tf 0 -12 Td " +
               blockText("Reason: " + (request.reason.empty() ? "-" : request.reason), 64) +
               " Tj\n";
    drawing += "0 -11 Td " + blockText("Time: " + shownDate(request.time), 64) + " Tj\n";
    drawing += "0 -11 Td " + blockText("Certificate issued by " + issuer, 64) + " Tj ET\n";
    // /Length counts exactly the bytes of `drawing`, including its last line break, so the stream
    // must be finished before this is written.
    object(look, "<< /Type /XObject /Subtype /Form /BBox [0 0 " + fixedNumber(w) + " " +
                     fixedNumber(h) + "] /Resources << /Font << /F1 " + objectNumber(font) +
                     " >> >> /Length " + std::to_string(drawing.size()) + " >>\nstream\n" +
                     drawing + "endstream");
    // The encoding has to agree with the single bytes that `blockText` writes. Helvetica is one of
    // the standard fonts, so no font file is embedded.
    object(font,
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string pageText(*pageDict);
    // The new entry goes in front of the closing >>. The page is written again under its old
    // number, and the newer cross-reference row makes readers use this copy; the old one stays in
    // the file.
    pageText.insert(pageText.size() - 2, " /Annots [" + objectNumber(field) + "] ");
    object(*page, pageText);
    std::string catalogText(*catalog);
    catalogText.insert(catalogText.size() - 2,
                       " /AcroForm << /Fields [" + objectNumber(field) + "] /SigFlags 3 >> ");
    object(*root, catalogText);

    const std::size_t xref = base + update.size();
    // Page and catalog were written last but usually have lower numbers than the new objects; the
    // sections of the table go by object number.
    std::sort(written.begin(), written.end());
    update += "xref\n0 1\n0000000000 65535 f \n";
    char row[32];
    for (const auto &[number, offset] : written) {
        // Each object gets a section of its own with one row. A row must be exactly 20 bytes: 10
        // digits, a space, 5 digits, a space, the letter, and a space with the line feed.
        std::snprintf(row, sizeof row, "%ld 1\n%010zu 00000 n \n", number, offset);
        update += row;
    }
    update += "trailer\n<< /Size " + std::to_string(font + 1) + " /Root " + objectNumber(*root);
    // Readers take these entries from the newest trailer, so they are carried over. /Prev leads
    // them to the old table for the objects this update does not touch.
    if (const std::optional<std::string_view> info = entry(st.trailer, "Info"))
        update += " /Info " + std::string(*info);
    if (const std::optional<std::string_view> id = entry(st.trailer, "ID"))
        update += " /ID " + std::string(*id);
    update += " /Prev " + std::to_string(st.xref) + " >>\nstartxref\n" + std::to_string(xref) +
              "\n%%EOF\n";

    // The update is appended where the document lies (its room reserved by the caller saves
    // a copy); a failure from here on cuts it off again.
    pdf += update;
    char range[64];
    // Left-aligned in ten places, the rest blanks. With the gap from 50000 to 61106 in a file of
    // 65000 bytes the numbers are 50000, 61106 and 3894. A number of more than ten digits makes
    // the text longer than the mark, which is tested next.
    std::snprintf(range, sizeof range, "[0 %-10zu %-10zu %-10zu]", contentsAt, contentsEnd,
                  pdf.size() - contentsEnd);
    std::string der;
    bool ok = std::strlen(range) == rangeMark.size();
    if (!ok) {
        error = "the document is too large to sign";
    } else {
        // The range itself lies in the signed part, so it must be in place before the digest is
        // taken. The length stays the same, so the positions above remain right.
        pdf.replace(rangeAt, rangeMark.size(), range);
        const std::string_view whole(pdf);
        ok = cmsSignature(keys, whole.substr(0, contentsAt), whole.substr(contentsEnd), der, error);
        if (ok && der.size() > room) {
            ok = false;
            error = "the signature is larger than the room made for it";
        }
    }
    if (!ok) {
        pdf.resize(base);
        return false;
    }
    const std::string hex = hexOf(der);
    // Overwrites the first zeros inside the brackets. The zeros left over are padding after the
    // CMS, whose own length tells a reader where it ends. As this gap is not signed, writing into
    // it does not disturb the digest.
    pdf.replace(contentsAt + 1, hex.size(), hex);
    return true;
}

// ---- Checking a signature --------------------------------------------------------------------

namespace {

// A PDF date "D:YYYYMMDDHHmmSS+hh'mm'" as "YYYY-MM-DD HH:MM:SS +hh:mm".
std::string readableDate(const std::string &d) {
    // "D:20240131093000+01'00'" becomes "2024-01-31 09:30:00 +01:00". A text with fewer than 14
    // characters after the prefix is returned unchanged, so a missing date stays empty.
    const std::string s = d.compare(0, 2, "D:") == 0 ? d.substr(2) : d;
    if (s.size() < 14) return d;
    std::string out = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " +
                      s.substr(8, 2) + ":" + s.substr(10, 2) + ":" + s.substr(12, 2);
    // 20 characters are enough for the offset, so a date without the last apostrophe is read too.
    if (s.size() >= 20 && (s[14] == '+' || s[14] == '-'))
        out += std::string(" ") + s[14] + s.substr(15, 2) + ":" + s.substr(18, 2);
    else if (s.size() > 14 && s[14] == 'Z')
        out += " UTC";
    return out;
}

// A text of PDFDocEncoding (Latin-1 for its printable part) as UTF-8.
std::string utf8Of(const std::string &latin) {
    std::string out;
    for (char ch : latin) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += static_cast<char>(c < 0x20 ? '?' : c);
        } else {
            // Two bytes hold any code from 0x80 to 0xFF: 0xE9 gives C3 and A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The cast matters: `isxdigit` is not defined for the negative values a plain `char` can have.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Works in stages and returns at the first that fails. `found` alone means there is a signature;
// `problem` says why it does not hold; `intact` is set when it holds and covers the file to its
// end; `trusted` needs the certificate's chain as well. The last /ByteRange in the file is the one
// examined.
PdfSignatureCheck checkPdfSignature(std::string_view pdf, const std::string &caFile) {
    PdfSignatureCheck check;
    const std::size_t rangeKey = pdf.rfind("/ByteRange");
    if (rangeKey == std::string_view::npos) return check;
    check.found = true;
    // The byte range: [0 a b c], the gap from a to b being exactly the contents' hex string.
    long range[4] = {-1, -1, -1, -1};
    {
        std::size_t i = skipSpace(pdf, rangeKey + 10);
        if (i < pdf.size() && pdf[i] == '[') ++i;
        for (long &v : range) {
            i = skipSpace(pdf, i);
            const std::size_t end = valueEnd(pdf, i);
            if (end == std::string_view::npos) break;
            v = numberOf(pdf.substr(i, end - i)).value_or(-1);
            i = end;
        }
    }
    const auto size = static_cast<long>(pdf.size());
    const long a = range[1], b = range[2], c = range[3];
    // The order matters: `b` is compared with the size before the characters at the gap's two ends
    // are read. The gap must have room for at least the two brackets.
    if (range[0] != 0 || a <= 0 || b <= a + 1 || c < 0 || b > size ||
        pdf[static_cast<std::size_t>(a)] != '<' || pdf[static_cast<std::size_t>(b - 1)] != '>') {
        check.problem = "its byte range does not leave out exactly the signature";
        return check;
    }
    const std::string_view hex =
        pdf.substr(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(b - a - 2));
    if (!std::all_of(hex.begin(), hex.end(), isHex) || hex.size() % 2 != 0) {
        check.problem = "its signature is no hex string";
        return check;
    }
    // The signature dictionary's own entries: the object around the contents.
    const std::size_t objectAt = pdf.rfind(" obj", static_cast<std::size_t>(a));
    const std::size_t objectEnd = pdf.find("endobj", static_cast<std::size_t>(b));
    if (objectAt != std::string_view::npos && objectEnd != std::string_view::npos) {
        const std::string dict =
            std::string(pdf.substr(objectAt, static_cast<std::size_t>(a) - objectAt)) + "<>" +
            std::string(
                pdf.substr(static_cast<std::size_t>(b), objectEnd - static_cast<std::size_t>(b)));
        check.signer = utf8Of(pdfInfoEntryOf(dict, "Name").value_or(""));
        check.reason = utf8Of(pdfInfoEntryOf(dict, "Reason").value_or(""));
        check.time = readableDate(pdfInfoEntryOf(dict, "M").value_or(""));
    }

    std::string der;
    der.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        der += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    // d2i stops at the length the structure gives itself, so the zeros that pad the contents do no
    // harm.
    OwnedCms cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    if (!cms) {
        ERR_clear_error();
        check.problem = "its signature cannot be read (no CMS signature)";
        return check;
    }
    std::string data;
    data.reserve(pdf.size());
    // Puts together the two signed parts without the gap, as they were digested when signing.
    // `min` keeps the second part within the file.
    data.append(pdf.substr(0, static_cast<std::size_t>(a)));
    data.append(
        pdf.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(std::min(c, size - b))));
    // The BIO reads from `data` without copying it, so `data` must outlive the verification. The
    // certificate's chain is left out here and checked further down, which keeps a changed
    // document apart from an unknown issuer.
    OwnedBio in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    const int verified = CMS_verify(cms.get(), nullptr, nullptr, in.get(), nullptr,
                                    CMS_BINARY | CMS_DETACHED | CMS_NO_SIGNER_CERT_VERIFY);
    // Has to be read before `sslError`, which empties the queue.
    const unsigned long failure = verified == 1 ? 0 : ERR_peek_last_error();
    const std::string why = verified == 1 ? std::string() : sslError();
    // The stack of signers is ours, its certificates are the CMS's: the first one held.
    STACK_OF(X509) *signers = CMS_get0_signers(cms.get());
    X509 *signerCert = signers && sk_X509_num(signers) > 0 ? sk_X509_value(signers, 0) : nullptr;
    // `signerHeld` gives up one reference at the end, so one is taken here; otherwise it would
    // drop the reference that belongs to the CMS.
    if (signerCert) X509_up_ref(signerCert);
    sk_X509_free(signers);
    const OwnedCert signerHeld(signerCert);
    if (signerCert) {
        check.subject = oneLine(X509_get_subject_name(signerCert));
        check.issuer = oneLine(X509_get_issuer_name(signerCert));
        if (check.signer.empty()) check.signer = commonNameOf(signerCert);
    }
    if (verified != 1) {
        // This reason means that the document's digest differs from the one in the signed
        // attributes. Other failures, such as a signature that does not fit the key, are told with
        // OpenSSL's own words.
        check.problem = ERR_GET_REASON(failure) == CMS_R_CONTENT_VERIFY_ERROR
                            ? "the signed bytes were changed after signing (their digest is not "
                              "the signature's)"
                            : "the signature does not hold: " + why;
        return check;
    }
    // Reached only when the signed part itself holds. With b = 61106 and c = 3894 the signature
    // covers 65000 bytes, so a file of 65200 has 200 appended. `intact` stays false, as nothing
    // vouches for those bytes.
    if (b + c < size) {
        check.appended = static_cast<std::size_t>(size - b - c);
        check.problem = std::to_string(check.appended) +
                        " bytes were added after signing (an update made to the signed "
                        "document)";
        return check;
    }
    if (b + c > size) {
        check.problem = "the file is shorter than the signed byte range (cut short)";
        return check;
    }
    check.intact = true;

    // The chain: the system's trust store and the given CA.
    OwnedStore store(X509_STORE_new());
    OwnedStoreCtx ctx(X509_STORE_CTX_new());
    if (!store || !ctx || !signerCert) {
        check.trustNote = "the trust store cannot be opened";
        return check;
    }
    X509_STORE_set_default_paths(store.get());
    // The given CA is added to the system's certificates and does not replace them. With an empty
    // `caFile` the system's alone are used.
    if (!caFile.empty() && X509_STORE_load_file(store.get(), caFile.c_str()) != 1) {
        check.trustNote = caFile + " holds no certificate that can be read";
        ERR_clear_error();
        return check;
    }
    // The certificates inside the signature only help to build the chain; it must still end at one
    // from `store`. The call returns references of its own, which `untrusted` frees.
    OwnedCerts untrusted(CMS_get1_certs(cms.get()));
    if (X509_STORE_CTX_init(ctx.get(), store.get(), signerCert, untrusted.get()) != 1) {
        check.trustNote = "the trust store cannot be opened";
        return check;
    }
    // The chain is judged at the present time, not at the time of signing, so a certificate that
    // has expired since then is reported in `trustNote`.
    if (X509_verify_cert(ctx.get()) == 1) {
        check.trusted = true;
    } else {
        check.trustNote = X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
    }
    ERR_clear_error();
    return check;
}
