/*
 * Checks how CIniFile opens a file and reads whole sections from it into parallel lists of keys
 * and values. Most tests write a small file into their own TempFolder, construct the reader on it
 * and call ReadSection. A result of 1 means entries were found and the lists replaced; 0 means
 * there were none and the lists were left alone. The constructor insists that the file exists, but
 * ReadSection goes back to the file when it is called.
 */
#include "geometry/common/IniFile.h"

#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace korvel;
using korvel::testsupport::TempFolder;
using Strings = std::vector<std::u16string>;

namespace {

TEST(CIniFile, RefusesAMissingFile) {
    TempFolder folder;
    const std::u16string path = folder.Wide("none.ini");
    try {
        CIniFile ini(path, CIniFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.Cause(), CFileException::fileNotFound);
        // The OS error is -1 and not ENOENT, so a handler has to tell a missing file by its cause.
        EXPECT_EQ(e.OsError(), -1);
        EXPECT_EQ(e.FileName(), path);
    }
}

TEST(CIniFile, ReadSectionSplitsAtTheFirstEquals) {
    TempFolder folder;
    folder.Write("roads.ini",
                 "; speeds per class\n"
                 "[RoadClasses]\n"
                 "1=60\n"
                 "2 = 50\n"
                 "motorway=120\n"
                 "no equals sign here\n"
                 "a=b=c\n"
                 "[Other]\n"
                 "x=1\n");
    const CIniFile ini(folder.Wide("roads.ini"), CIniFile::modeRead);
    // Leftovers of unequal length show that a successful read replaces both lists and doesn't
    // append to them.
    Strings keys{u"stale"}, values{u"stale", u"stale"};
    EXPECT_EQ(ini.ReadSection(u"roadclasses", keys, values), 1);
    // The section was found although its case differs. "2 = 50" loses the spaces around the sign,
    // "a=b=c" keeps its second sign in the value, and the line without a sign is left out of both
    // lists.
    EXPECT_EQ(keys, (Strings{u"1", u"2", u"motorway", u"a"}));
    EXPECT_EQ(values, (Strings{u"60", u"50", u"120", u"b=c"}));
}

TEST(CIniFile, MissingOrEmptySectionLeavesListsAlone) {
    TempFolder folder;
    folder.Write("t.ini", "[Empty]\n[Comments]\n;a=1\n[Full]\nk=v\n");
    const CIniFile ini(folder.Wide("t.ini"), CIniFile::modeRead);
    for (const char16_t* section : {u"Missing", u"Empty", u"Comments"}) {
        Strings keys{u"k0"}, values{u"v0"};
        EXPECT_EQ(ini.ReadSection(section, keys, values), 0);
        EXPECT_EQ(keys, Strings{u"k0"});
        EXPECT_EQ(values, Strings{u"v0"});
    }
    // The file vanishing after construction is no different.
    std::filesystem::remove(folder.Path() / "t.ini");
    Strings keys, values;
    // The section had an entry when the reader was constructed, so 0 here shows that nothing was
    // kept from that time.
    EXPECT_EQ(ini.ReadSection(u"Full", keys, values), 0);
}

TEST(CIniFile, LongSectionIsReadAsFarAsItCame) {
    // 10000 entries of 17 characters plus their zero: the 64000-character
    // buffer holds 3555 of them, then "k03555=0" of the next.
    TempFolder folder;
    std::string text = "[big]\n";
    for (int i = 0; i < 10000; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "k%05d=0123456789\n", i);
        text += line;
    }
    folder.Write("big.ini", text);
    const CIniFile ini(folder.Wide("big.ini"), CIniFile::modeRead);
    Strings keys, values;
    // A section that was cut short still returns 1, so the result doesn't tell the caller that
    // entries are missing.
    ASSERT_EQ(ini.ReadSection(u"big", keys, values), 1);
    // 3555 entries of 18 characters take 63990, which leaves 10: eight for "k03555=0" and two for
    // the zeros that end the list. The cut entry counts as the 3556th, and index 3554 is the last
    // whole one.
    ASSERT_EQ(keys.size(), 3556u);
    EXPECT_EQ(keys.back(), u"k03555");
    EXPECT_EQ(values.back(), u"0");
    EXPECT_EQ(values[3554], u"0123456789");
}

TEST(CIniFile, ReadsARealConfigurationFile) {
    // GDAL's OSM import settings (gdal-data). Keys as Python's configparser
    // lists them with ";" as the only comment mark: "#" starts no comment in
    // Windows INI files, so "#other_tags=no" is an entry.
    const std::u16string path = u"/usr/share/gdal/osmconf.ini";
    if (!FileExists(path)) GTEST_SKIP() << "gdal-data is not installed";
    const CIniFile ini(path, CIniFile::modeRead);
    Strings keys, values;
    ASSERT_EQ(ini.ReadSection(u"Points", keys, values), 1);
    EXPECT_EQ(keys, (Strings{u"osm_id", u"osm_version", u"osm_timestamp", u"osm_uid", u"osm_user", u"osm_changeset",
                             u"attributes", u"unsignificant", u"ignore", u"#other_tags", u"#all_tags"}));
    EXPECT_EQ(values[0], u"yes");
    // Index 6 is "attributes" in the list above; its commas stay in one value.
    EXPECT_EQ(values[6], u"name,barrier,highway,ref,address,is_in,place,man_made");
}

}  // namespace
