// The records' fingerprint and what reads it back: SHA-256 against the published test vectors,
// the canonical text of a record set (unchanged by the date order, the locale and the time zone;
// changed by any value, row or identity), and the document information read out of a PDF.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "DomainTest.h"
#include "files/DataFile.h"
#include "files/Fingerprint.h"
#include "files/PdfInfo.h"
#include "files/Sha256.h"
#include "locale/Catalogue.h"

namespace {

// The one-shot helper and the incremental class must agree on every message. The 56-character
// message is one byte too long for its padding to fit in the same 64-byte block (at most 55 do),
// so it exercises the extra final block.
TEST(Sha256, PublishedTestVectors) {
    struct Case {
        std::string message, digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) {
        // Only the first 20 characters go into the trace, or a failure would print a million
        // letters.
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(sha256Hex(c.message), c.digest);
        // Fed in uneven pieces, across the block boundaries.
        Sha256 sha;
        // 37 shares no factor with the block size of 64, so the pieces start at changing offsets
        // within a block; the second one, bytes 37 to 73, already straddles byte 64. substr cuts
        // the last piece short: for a million letters it is a single byte. The empty message makes
        // no update call at all, so its digest comes from a fresh object.
        for (std::size_t at = 0; at < c.message.size(); at += 37)
            sha.update(std::string_view(c.message).substr(at, 37));
        EXPECT_EQ(sha.hexDigest(), c.digest);
    }
}

class Fingerprint : public vrxtest::DomainTest {
protected:
    // A fatal failure here keeps gtest from running the test body, so no test compares
    // fingerprints of a half-read file.
    void SetUp() override {
        DomainTest::SetUp();
        loadCatalogue();
        GeneralSettings.DateOrder = DateOrderMonthFirst;  // the file's
        ASSERT_EQ(readDataFile(records(), source().c_str()), DataFileOk);
    }
    static std::string source() {
        return std::string(VRX_SOURCE_DIR) + "/tests/data/audit/fridge_excursions.csv";
    }
};

TEST_F(Fingerprint, CanonicalTextOfARecordSet) {
    const std::string text = recordsCanonicalText(records());
    // Cutting at the second record's time leaves the header lines and exactly one row. If that
    // time were absent, find would give npos, the whole text would be compared and the test would
    // fail.
    EXPECT_EQ(text.substr(0, text.find("2024-03-07T10:01")),
              "varnex-records 1\nmodel 2\nidentifier FRIDGE-7\nunit metric\nrecords 12\n"
              "2024-03-07T10:00:00,5.0,50.0\n");
    // This row holds the gap that ChangesWithAnyValueRowOrIdentity fills at index 3. A gap is
    // written as a number, -49.0, and so counts towards the fingerprint.
    EXPECT_NE(text.find("2024-03-07T10:03:00,-49.0,66.0\n"), std::string::npos);
    EXPECT_EQ(recordsFingerprint(records()), sha256Hex(text));
}

TEST_F(Fingerprint, TheSameWhateverDateOrderLocaleAndTimeZone) {
    const std::string reference = recordsFingerprint(records());
    // Copied into a string because the setenv calls below may invalidate the pointer getenv
    // returns.
    const std::string savedTz = std::getenv("TZ") ? std::getenv("TZ") : "";
    // German number formatting has a decimal comma, so any step that followed the locale would
    // write or read 5,0 instead of 5.0.
    for (int order : {DateOrderMonthFirst, DateOrderDayFirst, DateOrderYearFirst})
        for (const char *locale : {"C", "de_DE.UTF-8"})
            for (const char *tz : {"UTC", "America/New_York", "Asia/Kolkata"}) {
                SCOPED_TRACE(std::string(locale) + " " + tz + " " + std::to_string(order));
                GeneralSettings.DateOrder = order;
                if (!std::setlocale(LC_ALL, locale)) GTEST_SKIP() << locale << " is not installed";
                setenv("TZ", tz, 1);
                // Makes the C library take up the new TZ at once.
                tzset();
                // Read again under these settings: the file's dates are read in their order.
                RecordSet again;
                // The file is month first whatever order is being tried, so it is read that way in
                // each pass; the order under test comes back before the fingerprints are taken.
                GeneralSettings.DateOrder = DateOrderMonthFirst;
                ASSERT_EQ(readDataFile(again, source().c_str()), DataFileOk);
                GeneralSettings.DateOrder = order;
                // The fresh set shows whether locale or zone leak into reading the file; the set
                // from SetUp, read before they changed, shows whether they leak into writing the
                // text.
                EXPECT_EQ(recordsFingerprint(again), reference);
                EXPECT_EQ(recordsFingerprint(records()), reference);
            }
    // Locale and time zone belong to the whole process, so later tests in the same program would
    // inherit them.
    std::setlocale(LC_ALL, "C");
    if (savedTz.empty())
        unsetenv("TZ");
    else
        setenv("TZ", savedTz.c_str(), 1);
    tzset();
}

TEST_F(Fingerprint, ChangesWithAnyValueRowOrIdentity) {
    const std::string reference = recordsFingerprint(records());
    RecordStoreT &rs = records().RecordStore;
    // Each undo must bring back the reference, which proves that the next case starts from
    // unchanged records. The checks are EXPECT, not ASSERT, so that undo still runs after a failed
    // comparison.
    auto differs = [&](const char *what, auto change, auto undo) {
        SCOPED_TRACE(what);
        change();
        EXPECT_NE(recordsFingerprint(records()), reference);
        undo();
        EXPECT_EQ(recordsFingerprint(records()), reference);
    };
    // Adding 0.1 and taking it off again need not restore the same bits; the text carries one
    // decimal, which hides such a remainder.
    differs(
        "a value changed by a tenth", [&] { rs.Series2[6] += 0.1; }, [&] { rs.Series2[6] -= 0.1; });
    differs(
        "a gap filled", [&] { rs.Series1[3] = 7.0; }, [&] { rs.Series1[3] = kNoValue; });
    // The same values remain, only their order differs, so a sum that ignored positions would miss
    // this.
    differs(
        "two rows swapped", [&] { std::swap(rs.Series1[0], rs.Series1[1]); },
        [&] { std::swap(rs.Series1[0], rs.Series1[1]); });
    differs(
        "a time moved", [&] { rs.TimeCodes[5] += 1; }, [&] { rs.TimeCodes[5] -= 1; });
    // Lowering the count leaves the row's data in the arrays, so raising it again is enough to
    // restore the row. The range is reset after each step to follow the new count.
    differs(
        "the last row missing", [&] { --rs.RecordCount, records().resetRange(); },
        [&] { ++rs.RecordCount, records().resetRange(); });
    differs(
        "another logger", [&] { logger().LoggerIdentifier[0] = 'X'; },
        [&] { logger().LoggerIdentifier[0] = 'F'; });
    differs(
        "another unit", [&] { logger().LoggerUnit = 'I'; }, [&] { logger().LoggerUnit = 'M'; });
}

TEST(PdfInfo, ReadsLiteralHexAndTheLastDictionary) {
    struct Case {
        const char *pdf;
        const char *expected;  // nullptr: no entry
    };
    // The cases are bare fragments, so the reader may not depend on a complete PDF. Octal \101 is
    // A, blanks between hex digits are skipped, and a leading FEFF marks UTF-16 with the high byte
    // first: 0061 0062 gives "ab". In the last case the name inside the first string counts as an
    // entry too, and being the last one that closes, it wins.
    const Case cases[] = {
        {"%PDF-1.3\n1 0 obj << /Title (A) /Keywords (abc123) >> endobj", "abc123"},
        {"<< /Keywords (a\\(b\\)c \\\\ (nested) \\101) >>", "a(b)c \\ (nested) A"},
        {"<< /Keywords <616263 64> >>", "abcd"},
        {"<< /Keywords <FEFF00610062> >>", "ab"},
        {"<< /Keywords (old) >> ... << /Keywords (new) >>", "new"},
        {"<< /KeywordsX (no) >>", nullptr},
        {"<< /Keywords /Name >>", nullptr},
        {"<< /Keywords (never closed >>", nullptr},
        {"<< /Title (x) >>", nullptr},
        // Unclosed strings after an entry that closes: the entry before them is the answer.
        {"<< /Keywords (ok) >> /Keywords (open ( /Keywords (x", "ok"},
        {"<< /Keywords (a /Keywords (b) c) >>", "b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pdf);
        const auto value = pdfInfoEntryOf(c.pdf, "Keywords");
        if (c.expected) {
            // Fatal, because the next line dereferences the optional.
            ASSERT_TRUE(value);
            EXPECT_EQ(*value, c.expected);
        } else {
            EXPECT_FALSE(value);
        }
    }
}

// A hostile file of many unclosed entries is read once, not once per entry: 2.4 MB of them
// would take hours read again from each one.
TEST(PdfInfo, ManyUnclosedEntriesAreReadInOnePass) {
    std::string pdf = "%PDF-1.3\n<< /Keywords (fingerprint) >>\n";
    // Each opening parenthesis nests one level deeper and none closes, so a reader that started
    // afresh at each entry would run to the end of the text every time, and the cost would grow
    // with the square of the count.
    for (int i = 0; i < 200000; ++i) pdf += "/Keywords (";
    const auto value = pdfInfoEntryOf(pdf, "Keywords");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "fingerprint");
}

}  // namespace
