// The ini reader: names match ignoring case and blanks, values stay raw, counts are exact,
// and no input (empty, binary, huge) breaks it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "DomainTest.h"
#include "platform/Ini.h"

// The files of a test go in its program directory.
class Ini : public vrxtest::DomainTest {};

TEST_F(Ini, NamesMatchIgnoringCaseAndBlanksValuesStayRaw) {
    IniText ini;
    // Line ends are mixed on purpose: neither a carriage return nor the blanks around names and
    // values may end up in what is stored.
    ini.parse(
        "  [ General ]  \r\n"
        "Date Format =  y-m-d  \r\n"
        "  LANGUAGE FILE=Language.ini\n"
        "Quoted = \"a \\n b\" \n"
        "Empty =\n"
        "Eq = a=b\n"
        "[Sensor Name]\n"
        "Sensor-1-M = Temperature (°C)\n");
    EXPECT_EQ(ini.sectionCount(), 2);
    EXPECT_EQ(ini.itemCount("general"), 5);
    EXPECT_EQ(ini.itemCount("sensor name"), 1);
    EXPECT_EQ(ini.itemCount("Missing"), 0);
    EXPECT_EQ(ini.value("GENERAL", "date format"), "y-m-d");
    EXPECT_EQ(ini.value("General", "Language File"), "Language.ini");
    // The quotes stay, and the backslash and n remain two characters; the reader does not
    // interpret escapes.
    EXPECT_EQ(ini.value("General", "Quoted"), "\"a \\n b\"");
    // A key without text gives an empty string, while an absent key or section gives nullopt, so
    // callers can tell the two apart.
    EXPECT_EQ(ini.value("General", "Empty"), "");
    // The line is split at its first equals sign only; later ones belong to the value.
    EXPECT_EQ(ini.value("General", "Eq"), "a=b");
    EXPECT_EQ(ini.value("General", "Absent"), std::nullopt);
    EXPECT_EQ(ini.value("Nowhere", "Date Format"), std::nullopt);
    EXPECT_EQ(ini.value("Sensor Name", "Sensor-1-M"), "Temperature (°C)");
}

TEST_F(Ini, EmptySectionsAndItemsOutsideSections) {
    IniText ini;
    ini.parse("orphan = 1\n[Commands]\n\n[Message]\nMSG1 = hi\n");
    // The item before the first heading creates no section of its own.
    EXPECT_EQ(ini.sectionCount(), 2);
    EXPECT_EQ(ini.itemCount("Commands"), 0);
    // itemCount is 0 for an empty section and for a missing one alike; hasSection is what tells
    // them apart.
    EXPECT_TRUE(ini.hasSection("Commands"));
    EXPECT_EQ(ini.value("Message", "MSG1"), "hi");
}

TEST_F(Ini, UnreadableEmptyBinaryAndHugeFiles) {
    const std::filesystem::path &dir = home().path();
    // One object serves all the reads below, so each must replace what the one before it left
    // behind.
    IniText ini;
    EXPECT_FALSE(ini.readFile((dir / "missing.ini").string()));

    std::ofstream(dir / "empty.ini").close();
    EXPECT_TRUE(ini.readFile((dir / "empty.ini").string()));
    EXPECT_EQ(ini.sectionCount(), 0);

    {
        std::ofstream bin(dir / "binary.ini", std::ios::binary);
        // The fixed seed yields the same bytes on every run, so a failure can be repeated.
        std::mt19937 rng(1);
        for (int i = 0; i < 200000; ++i) bin.put(static_cast<char>(rng()));
    }
    EXPECT_TRUE(ini.readFile((dir / "binary.ini").string()));  // parses, whatever it finds

    // Up to 1 MB is read whole; anything larger is refused unread, and says why.
    const std::string head = "[General]\nLanguage File = ";
    {
        std::ofstream fits(dir / "fits.ini", std::ios::binary);
        // Heading, filler and the closing line break add up to exactly kIniFileMaxBytes, the
        // largest size accepted.
        fits << head << std::string(kIniFileMaxBytes - head.size() - 1, 'x') << "\n";
    }
    ASSERT_TRUE(ini.readFile((dir / "fits.ini").string()));
    EXPECT_FALSE(ini.tooLarge());
    EXPECT_EQ(ini.value("General", "Language File")->size(), kIniFileMaxBytes - head.size() - 1);
    // One byte over the limit checks the boundary itself, 10 MB a file far beyond it.
    for (const std::size_t size : {kIniFileMaxBytes + 1, std::size_t{10} * 1024 * 1024}) {
        SCOPED_TRACE(size);
        {
            std::ofstream big(dir / "big.ini", std::ios::binary | std::ios::trunc);
            big << head << std::string(size - head.size() - 1, 'x') << "\n";
        }
        EXPECT_FALSE(ini.readFile((dir / "big.ini").string()));
        EXPECT_TRUE(ini.tooLarge());
        // On the first pass the object still held the section of fits.ini, so a count of 0 shows
        // that a refused read also clears the old content.
        EXPECT_EQ(ini.sectionCount(), 0);
    }
    // The next file read is judged on its own.
    EXPECT_TRUE(ini.readFile((dir / "empty.ini").string()));
    EXPECT_FALSE(ini.tooLarge());
}

TEST_F(Ini, WriteThenReadBack) {
    const std::string path = home().file("written.ini");
    // Section 2 has no items and must still be written, which is why two sections are counted
    // below.
    ASSERT_TRUE(WriteIniFile(path, {{"1", {{"5", "7"}, {"6", "38400"}}}, {"2", {}}}));
    IniText ini;
    ASSERT_TRUE(ini.readFile(path));
    EXPECT_EQ(ini.value("1", "6"), "38400");
    EXPECT_EQ(ini.sectionCount(), 2);
    EXPECT_FALSE(WriteIniFile("/nonexistent-dir/x.ini", {}));
}
