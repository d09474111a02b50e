// The shipped language files against each other, and a language file of an older version brought
// up to date without losing what the user wrote in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DomainTest.h"
#include "locale/Catalogue.h"
#include "platform/Ini.h"

namespace fs = std::filesystem;

namespace {

const fs::path kResources = VRX_RESOURCES_DIR;

// The placeholders of a text: "%1" .. "%9" sorted (each is filled in by number), then "%s" and
// "%d" in their order (they are filled in by position).
std::string placeholders(const std::string &text) {
    std::vector<std::string> numbered;
    std::string positional;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char c = text[i + 1];
        if (c >= '1' && c <= '9')
            numbered.push_back({'%', c});
        else if (c == 's' || c == 'd')
            positional += {'%', c};
        else
            continue;
        ++i;
    }
    std::sort(numbered.begin(), numbered.end());
    std::string out;
    for (const std::string &p : numbered) out += p;
    return out + "|" + positional;
}

std::vector<fs::path> shippedLanguageFiles() {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(kResources))
        if (entry.path().extension() == ".ini" && entry.path().filename() != "local.ini")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(LanguageFiles, EveryShippedFileHasEveryKeyWithTheSamePlaceholders) {
    IniText english;
    ASSERT_TRUE(english.readFile((kResources / "Language.ini").string()));
    const std::vector<fs::path> files = shippedLanguageFiles();
    ASSERT_GE(files.size(), 2u) << "English and German";
    for (const fs::path &path : files) {
        SCOPED_TRACE(path.filename().string());
        IniText other;
        ASSERT_TRUE(other.readFile(path.string()));
        // Both ways: nothing missing, nothing the program would never read.
        for (const auto &[a, b] : {std::pair{&english, &other}, std::pair{&other, &english}}) {
            for (const std::string &section : a->sectionNames())
                for (const auto &[key, text] : a->items(section)) {
                    const auto counterpart = b->value(section, key);
                    ASSERT_TRUE(counterpart) << "[" << section << "] " << key;
                    EXPECT_EQ(placeholders(text), placeholders(*counterpart))
                        << "[" << section << "] " << key << ": " << text << " / " << *counterpart;
                }
        }
        const auto name = other.value("Language", "Name");
        ASSERT_TRUE(name);
        EXPECT_FALSE(name->empty());
    }
}

// What a program directory seeded by an earlier version holds: today's file without its newest
// sections and texts, with one text the user changed.
class LanguageUpgrade : public vrxtest::DomainTest {
protected:
    std::string older() {
        std::string text = vrxtest::ReadFile(kResources / "Language.ini");
        text = text.substr(0, text.find("\n[Statistics]") + 1);
        for (const char *key : {"MSG22 = ", "WARN15 = ", "WARN16 = "}) {
            const std::size_t at = text.find(key);
            text.erase(at, text.find('\n', at) + 1 - at);
        }
        const std::string original = "MSG1 = Logger identified.";
        text.replace(text.find(original), original.size(), "MSG1 = Found the fridge logger.");
        return text;
    }
};

TEST_F(LanguageUpgrade, MissingTextsAreAddedAndTheUsersOwnStay) {
    const std::string installed = (kResources / "Language.ini").string();
    home().write("Language.ini", older());
    const int added = addMissingTexts(installed, home().file("Language.ini"));
    IniText today;
    ASSERT_TRUE(today.readFile(installed));
    EXPECT_EQ(added, 3 + today.itemCount("Statistics") + today.itemCount("History") +
                         today.itemCount("Language"));

    const std::string upgraded = home().read("Language.ini");
    EXPECT_NE(upgraded.find("MSG1 = Found the fridge logger.\n"), std::string::npos);
    EXPECT_EQ(upgraded.find("Logger identified."), std::string::npos);
    // Comments stay; the new message texts join their section, before the next one.
    EXPECT_NE(upgraded.find("; English texts of Varnex."), std::string::npos);
    EXPECT_LT(upgraded.find("WARN16 = "), upgraded.find("[Others]"));
    IniText read;
    read.parse(upgraded);
    for (const std::string &section : today.sectionNames())
        for (const auto &[key, text] : today.items(section))
            EXPECT_TRUE(read.value(section, key)) << "[" << section << "] " << key;

    // The catalogue reads the new texts; nothing shows "---".
    ASSERT_TRUE(readGeneralSettings(home().path().string()));
    ASSERT_TRUE(loadTextCatalogue(home().path().string()));
    EXPECT_STREQ(Txt("STAT1"), "Statistics");
    EXPECT_STREQ(Txt("HIST1"), "History");
    EXPECT_STREQ(Txt("WARN15"), today.value("Message", "WARN15")->c_str());
    EXPECT_STREQ(Txt("MSG1"), "Found the fridge logger.");

    // Up to date: a second start changes nothing.
    EXPECT_EQ(addMissingTexts(installed, home().file("Language.ini")), 0);
    EXPECT_EQ(home().read("Language.ini"), upgraded);
}

TEST_F(LanguageUpgrade, WindowsLineEndsAndAMissingLastLineBreakAreKept) {
    home().write("new.ini", "[A]\nx = 1\ny = 2\n\n[B]\nz = 3\n");
    home().write("old.ini", "; mine\r\n[A]\r\nx = one\r\n; end of A\r\n[C]\r\nw = 4");
    EXPECT_EQ(addMissingTexts(home().file("new.ini"), home().file("old.ini")), 2);
    EXPECT_EQ(
        home().read("old.ini"),
        "; mine\r\n[A]\r\nx = one\r\ny = 2\r\n; end of A\r\n[C]\r\nw = 4\r\n\r\n[B]\r\nz = 3\r\n");
}

TEST_F(LanguageUpgrade, AFileThatCannotBeReadIsLeftAlone) {
    home().write("new.ini", "[A]\nx = 1\n");
    EXPECT_EQ(addMissingTexts(home().file("new.ini"), home().file("missing.ini")), -1);
    EXPECT_FALSE(fs::exists(home().path() / "missing.ini"));
    EXPECT_EQ(addMissingTexts(home().file("missing.ini"), home().file("new.ini")), -1);
    EXPECT_EQ(home().read("new.ini"), "[A]\nx = 1\n");
}
