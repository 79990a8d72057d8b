// The Tools object through the factory, its vtable and IDispatch: index
// files, unique strings, the clean-up of old temporary images, enciphered
// shapefile sets and reading a file whole.
#include "../object/MapTestSupport.h"

#include "datasources/files/CSysFile.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/shape/CShapeImpl.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

namespace korvel::test {
namespace {

using testsupport::TempFolder;

ComPtr<ITools> NewTools() { return Create<ITools>(CLSID_Tools, IID_ITools); }

// SysStringLen of a null BSTR is 0, so a null string and an empty one both come back as empty
// text; the checks for an empty error text below accept either. The caller still owns the BSTR and
// frees it.
std::string Text(BSTR text) { return ToUtf8(std::u16string(text ? text : u"", SysStringLen(text))); }

// Ages a file: its last write `minutes` back.
void Age(const TempFolder& temp, const std::string& name, int minutes) {
    // The write comes first because writing stamps the file with the current time and would undo
    // the ageing. It also creates the file when it is absent.
    temp.Write(name, "image");
    // ASSERT_TRUE leaves this function only: when the time can't be set, the failure is recorded
    // but the calling test runs on.
    ASSERT_TRUE(SetLastWriteTime(temp.Wide(name), std::chrono::system_clock::now() - std::chrono::minutes(minutes)));
}

// One Tools object and one folder serve the whole table. Each lambda answers whether its case
// holds and gives up at the first condition that fails.
TEST(ToolsObject, EdgeCases) {
    auto tools = NewTools();
    ASSERT_TRUE(tools);
    TempFolder temp;
    temp.Write("t.dbf", std::string(40, '\0'));
    temp.Write("empty.bin", "");
    temp.Write("some.bin", std::string(5000, 'x'));

    struct Case {
        const char* why;
        // The lambdas capture the locals by reference, so they may only be called while tools and
        // temp are alive; the loop at the end of this test does so.
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"BuildIndex refuses a .dbf and writes nothing",
         [&] {
             // Out-flags here start at the opposite of the expected value, so a call that leaves
             // its flag untouched fails the case.
             VARIANT_BOOL built = VARIANT_TRUE;
             BStr path = BStrOf(temp.Wide("t.dbf"));
             return tools->BuildIndex(path.get(), 0, &built) == S_OK && built == VARIANT_FALSE &&
                    !temp.Has("t.stx") && !temp.Has("t.ttx");
         }},
        {"BuildIndex of a missing shapefile is false",
         [&] {
             VARIANT_BOOL built = VARIANT_TRUE;
             BStr path = BStrOf(temp.Wide("none.shp"));
             // A missing input is not a COM failure: the call returns S_OK and only the flag says
             // that no index was built.
             return tools->BuildIndex(path.get(), 8, &built) == S_OK && built == VARIANT_FALSE && !temp.Has("none.stx");
         }},
        {"unique strings have 36 characters, no '-', and differ",
         [&] {
             std::set<std::string> seen;
             for (int i = 0; i < 3; ++i) {
                 BSTR text = nullptr;
                 if (tools->GetUniqueString(&text) != S_OK) return false;
                 const std::string s = Text(text);
                 SysFreeString(text);
                 // The usual text of a GUID is also 36 characters long, but four of them are
                 // hyphens, so both conditions are needed to tell the two forms apart. The BSTR is
                 // already freed here, so returning early leaks nothing.
                 if (s.size() != 36 || s.find('-') != std::string::npos) return false;
                 seen.insert(s);
             }
             return seen.size() == 3;
         }},
        {"GetUniqueString without an out-parameter", [&] { return tools->GetUniqueString(nullptr) == E_POINTER; }},
        {"Encrypt refuses null arguments",
         [&] {
             BStr a = BStrOf(u"a.shp");
             // Each call has one null argument. In the third, input and output are the same path,
             // and the next case answers that with E_FAIL; E_INVALIDARG here means that the null
             // password is refused first.
             return tools->Encrypt(nullptr, a.get(), a.get()) == E_INVALIDARG &&
                    tools->Encrypt(a.get(), nullptr, a.get()) == E_INVALIDARG &&
                    tools->Encrypt(a.get(), a.get(), nullptr) == E_INVALIDARG;
         }},
        {"Encrypt onto itself (in any case) fails with error info and keeps the file",
         [&] {
             temp.Write("Self.shp", "plain");
             temp.Write("Self.dbf", "plain");
             // The two paths differ in case only. On a case-sensitive file system they are two
             // names, so the check at the end that SELF.SHP does not exist shows that no second
             // file was started.
             BStr in = BStrOf(temp.Wide("Self.shp")), out = BStrOf(temp.Wide("SELF.SHP")), pass = BStrOf(u"pw");
             if (tools->Encrypt(in.get(), out.get(), pass.get()) != E_FAIL) return false;
             IErrorInfo* info = nullptr;
             // GetErrorInfo hands over the thread's error object and clears it, so it has to
             // follow the failing call directly, and the reference must be released here.
             if (GetErrorInfo(0, &info) != S_OK || !info) return false;
             BSTR description = nullptr;
             info->GetDescription(&description);
             const bool described = Text(description).find("overwrite") != std::string::npos;
             SysFreeString(description);
             info->Release();
             return described && testsupport::ReadFile(temp.Path() / "Self.shp") == "plain" &&
                    testsupport::ReadFile(temp.Path() / "Self.dbf") == "plain" && !temp.Has("SELF.SHP");
         }},
        {"Encrypt of a missing set fails with error info",
         [&] {
             BStr in = BStrOf(temp.Wide("missing.shp")), out = BStrOf(temp.Wide("out.shp")), pass = BStrOf(u"pw");
             if (tools->Encrypt(in.get(), out.get(), pass.get()) != E_FAIL) return false;
             IErrorInfo* info = nullptr;
             if (GetErrorInfo(0, &info) != S_OK || !info) return false;
             BSTR description = nullptr, source = nullptr;
             info->GetDescription(&description);
             info->GetSource(&source);
             // The source must be the ProgID of the object that failed, and a failed run must not
             // leave an output file behind.
             const bool ok = !Text(description).empty() && Text(source) == "Korvel.Tools.1" && !temp.Has("out.shp");
             SysFreeString(description);
             SysFreeString(source);
             info->Release();
             return ok;
         }},
        {"WriteFile of an empty file is false",
         [&] {
             VARIANT_BOOL ok = VARIANT_TRUE;
             BStr path = BStrOf(temp.Wide("empty.bin"));
             return tools->WriteFile(path.get(), &ok) == S_OK && ok == VARIANT_FALSE;
         }},
        {"WriteFile of a missing file is false",
         [&] {
             VARIANT_BOOL ok = VARIANT_TRUE;
             BStr path = BStrOf(temp.Wide("nothing.bin"));
             return tools->WriteFile(path.get(), &ok) == S_OK && ok == VARIANT_FALSE;
         }},
        {"WriteFile of a folder is false",
         [&] {
             VARIANT_BOOL ok = VARIANT_TRUE;
             // Without a name, Wide gives the path of the folder itself.
             BStr path = BStrOf(temp.Wide());
             return tools->WriteFile(path.get(), &ok) == S_OK && ok == VARIANT_FALSE;
         }},
        {"WriteFile of a file with content is true and leaves it alone",
         [&] {
             VARIANT_BOOL ok = VARIANT_FALSE;
             BStr path = BStrOf(temp.Wide("some.bin"));
             // Whatever its name suggests, the call must not change the file: all 5000 bytes are
             // compared afterwards.
             return tools->WriteFile(path.get(), &ok) == S_OK && ok == VARIANT_TRUE &&
                    testsupport::ReadFile(temp.Path() / "some.bin") == std::string(5000, 'x');
         }},
    };
    // EXPECT_TRUE lets the remaining cases run after a failure, and the text names the case that
    // failed.
    for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.why;
}

TEST(ToolsObject, RemoveTempFilesByAgeAndExtension) {
    TempFolder temp;
    std::filesystem::create_directory(temp.Path() / "sub");
    TempFolder outside;
    outside.Write("temp_far.png", "x");
    // To be removed, a file needs the prefix temp_ and one of the extensions png, jpg, gif or bmp,
    // both in any case, must lie directly in the folder, and must be old enough. At limit 60 the
    // file aged 60 minutes goes, since it is at least that old when the call runs, while the one
    // aged 59 stays. A limit of 0 takes the new ones too, but still not .jpeg, .txt or the file in
    // sub.
    const struct {
        const char* name;
        int minutes;
        bool goneAfter0;
        bool goneAfter60;
    } files[] = {
        {"temp_old.png", 120, true, true},
        {"temp_old.JPG", 90, true, true},
        {"TEMP_old.gif", 61, true, true},
        {"temp_old.bmp", 60, true, true},
        {"temp_new.png", 5, true, false},
        {"temp_new.gif", 59, true, false},
        {"temp_old.jpeg", 120, false, false},
        {"temp_x.txt", 120, false, false},
        {"map.png", 120, false, false},
        {"xtemp_old.png", 120, false, false},
        {"sub/temp_deep.png", 120, false, false},
    };
    // The stricter limit comes first. Its pass leaves the two newer images in place, and what it
    // removed is written again before the pass with 0.
    for (int limit : {60, 0}) {
        for (const auto& f : files)
            if (!temp.Has(f.name)) Age(temp, f.name, f.minutes);
        // Links named like temporary images, one to a folder and one to a file outside. The target
        // file was written a moment ago, so by age it is out of reach at limit 60, and the pass
        // with 0 is the one that puts it to the test.
        std::filesystem::create_directory_symlink(outside.Path(), temp.Path() / "temp_link.png");
        std::filesystem::create_symlink(outside.Path() / "temp_far.png", temp.Path() / "temp_far.png");
        auto tools = NewTools();
        BStr folder = BStrOf(temp.Wide());
        BSTR error = nullptr;
        ASSERT_EQ(tools->RemoveTempFiles(folder.get(), limit, &error), S_OK);
        EXPECT_EQ(Text(error), "");
        SysFreeString(error);
        for (const auto& f : files)
            EXPECT_EQ(!temp.Has(f.name), limit == 60 ? f.goneAfter60 : f.goneAfter0) << f.name << " at " << limit;
        EXPECT_TRUE(outside.Has("temp_far.png")) << "nothing outside the folder is touched";
        // The test does not say whether the links themselves survive the clean-up.
        // std::filesystem::remove accepts a path that is already gone, and both names must be free
        // before the next pass, as creating a link over an existing one throws.
        std::filesystem::remove(temp.Path() / "temp_link.png");
        std::filesystem::remove(temp.Path() / "temp_far.png");
    }
    // Through IDispatch, with the folder's trailing separator.
    Age(temp, "temp_again.png", 10);
    auto object = NewTools();
    ByName call(object.get());
    VARIANT dir, minutes, result;
    VariantInit(&dir);
    dir.vt = VT_BSTR;
    // The variant owns this string, and the VariantClear below frees it.
    dir.bstrVal = SysAllocString((temp.Wide() + u"/").c_str());
    minutes = I4(0);
    // Late-bound callers pass two arguments: the error text, an out-parameter in the vtable call,
    // arrives as the result, and is a BSTR even when nothing went wrong.
    ASSERT_EQ(call.Call(u"RemoveTempFiles", DISPATCH_METHOD, {dir, minutes}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_FALSE(temp.Has("temp_again.png"));
    VariantClear(&result);
    VariantClear(&dir);
    // A folder that does not exist: nothing to do.
    BStr missing = BStrOf(temp.Wide("no-such-folder"));
    BSTR error = nullptr;
    EXPECT_EQ(object->RemoveTempFiles(missing.get(), 0, &error), S_OK);
    EXPECT_EQ(Text(error), "");
    SysFreeString(error);
}

TEST(ToolsObject, RemoveTempFilesReportsAFailedDeletion) {
    if (geteuid() == 0) GTEST_SKIP() << "root deletes from read-only folders";
    TempFolder temp;
    Age(temp, "temp_old.png", 120);
    // Deleting a file needs write permission on its folder, not on the file. Read and execute
    // alone still let the folder be listed, so the image is found but can't be removed.
    std::filesystem::permissions(temp.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto tools = NewTools();
    BStr folder = BStrOf(temp.Wide());
    BSTR error = nullptr;
    // A failed deletion does not fail the call; the error text is the only report. EXPECT rather
    // than ASSERT makes sure that the permissions are restored below.
    EXPECT_EQ(tools->RemoveTempFiles(folder.get(), 0, &error), S_OK);
    EXPECT_EQ(Text(error), "Permission denied");
    SysFreeString(error);
    std::filesystem::permissions(temp.Path(), std::filesystem::perms::owner_all);
}

// A pipe or a device with an old image's name is no image: it stays, and
// the walk goes on to remove the images after it, whatever the order the
// folder lists them in.
TEST(ToolsObject, RemoveTempFilesPassesOverWhatIsNoFile) {
    TempFolder temp;
    const auto old = std::chrono::system_clock::now() - std::chrono::minutes(120);
    std::vector<std::string> kept = {"temp_a.png", "temp_m.png", "temp_z.png"};
    for (const std::string& name : kept) ASSERT_EQ(mkfifo((temp.Path() / name).c_str(), 0644), 0);
    // Creating a device node needs root's rights, so an ordinary run checks the pipes alone.
    if (geteuid() == 0) {
        ASSERT_EQ(mknod((temp.Path() / "temp_d.bmp").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        kept.push_back("temp_d.bmp");
    }
    // With their age and names these entries meet each condition that a real image meets; only
    // their kind can save them.
    for (const std::string& name : kept) ASSERT_TRUE(SetLastWriteTime(temp.Wide(name), old));
    // By name the entries interleave: a pipe sorts first and another last, so in either direction
    // a walk that stopped at the first pipe would leave images behind.
    for (const char* name : {"temp_b.png", "temp_n.jpg", "temp_y.gif"}) Age(temp, name, 120);
    auto tools = NewTools();
    BSTR error = nullptr;
    // The temporary BStr lives until the end of the full expression, so its pointer stays valid
    // during the call.
    ASSERT_EQ(tools->RemoveTempFiles(BStrOf(temp.Wide()).get(), 60, &error), S_OK);
    EXPECT_EQ(Text(error), "");
    SysFreeString(error);
    for (const char* name : {"temp_b.png", "temp_n.jpg", "temp_y.gif"}) EXPECT_FALSE(temp.Has(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(temp.Has(name)) << name;
}

// A set enciphered by the Tools reads with its password exactly as the
// plain set reads, and not at all without it.
TEST(ToolsObject, EncryptedSetReadsWithThePasswordOnly) {
    const std::string original = testsupport::RealData("r-cran-sf/nc.shp");
    if (original.empty()) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    TempFolder temp;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(std::filesystem::path(original).replace_extension(ext),
                                   temp.Path() / (std::string("plain") + ext));
    auto tools = NewTools();
    // The plain set is indexed first; the index travels with the copy.
    BStr plainPath = BStrOf(temp.Wide("plain.shp"));
    VARIANT_BOOL indexed = VARIANT_FALSE;
    ASSERT_EQ(tools->BuildIndex(plainPath.get(), 0, &indexed), S_OK);
    EXPECT_EQ(indexed, VARIANT_TRUE);
    ASSERT_TRUE(temp.Has("plain.stx"));
    BStr in = BStrOf(temp.Wide("plain.shp")), out = BStrOf(temp.Wide("secret.shp")), pass = BStrOf(u"Zebra 42");
    ASSERT_EQ(tools->Encrypt(in.get(), out.get(), pass.get()), S_OK);
    ASSERT_TRUE(temp.Has("secret.dbf"));
    ASSERT_TRUE(temp.Has("secret.stx"));

    ComPtr<IGeoDS> plain, secret, wrong;
    char16_t error[kOpenErrorCapacity] = {};
    ASSERT_EQ(OpenVectorDataSource(FromUtf8(original), u"", plain.put(), error), 1);
    ASSERT_EQ(OpenVectorDataSource(temp.Wide("secret.shp"), u"Zebra 42", secret.put(), error), 1);
    EXPECT_EQ(OpenVectorDataSource(temp.Wide("secret.shp"), u"", wrong.put(), error), 0);
    // These casts add no reference, so plain and secret must outlive a and b.
    auto* a = dynamic_cast<IDirectAccess*>(plain.get());
    auto* b = dynamic_cast<IDirectAccess*>(secret.get());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->GetRecordCount(), b->GetRecordCount());
    // One pair of shapes serves all records; ReadShape fills them anew on each round.
    ComPtr<CShapeImpl> sa(new CShapeImpl()), sb(new CShapeImpl());
    for (int r = 0; r < a->GetRecordCount(); ++r) {
        ASSERT_EQ(a->ReadShape(r, sa.get()), 1);
        ASSERT_EQ(b->ReadShape(r, sb.get()), 1);
        // This has to stop the test on a mismatch: the length of sa bounds the comparison of both
        // buffers, and a shorter sb would be read past its end.
        ASSERT_EQ(sa->GetContentLength(), sb->GetContentLength());
        EXPECT_EQ(std::memcmp(sa->GetContent(), sb->GetContent(), sa->GetContentLength()), 0) << r;
        ComPtr<IShapeAttr> ra, rb;
        ASSERT_EQ(a->GetAttributes(r, ra.put()), 1);
        ASSERT_EQ(b->GetAttributes(r, rb.put()), 1);
        for (int f = 0; f < plain->GetFieldCount(); ++f) {
            CIStr ta, tb;
            ra->GetString(f, &ta);
            rb->GetString(f, &tb);
            EXPECT_EQ(ta.Text(), tb.Text()) << r << "/" << f;
        }
    }

    // The Map takes it with the password and refuses it without.
    auto map = NewMap();
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    // The variant only borrows the string of out, which frees it, so source must not be cleared.
    // The path variant further down owns its copy and is.
    source.bstrVal = out.get();
    VARIANT_BOOL added = VARIANT_TRUE;
    ASSERT_EQ(map->AddLayer(source, &added), S_OK);
    // The refusal leaves added at VARIANT_FALSE, so the VARIANT_TRUE expected below can only come
    // from the second call.
    EXPECT_EQ(added, VARIANT_FALSE);
    ASSERT_EQ(map->AddLayerEnc(source, pass.get(), &added), S_OK);
    EXPECT_EQ(added, VARIANT_TRUE);

    // BuildIndex through IDispatch with the default depth.
    ByName call(tools.get());
    VARIANT path, result;
    VariantInit(&path);
    path.vt = VT_BSTR;
    path.bstrVal = SysAllocString(temp.Wide("secret.shp").c_str());
    ASSERT_EQ(call.Call(u"BuildIndex", DISPATCH_METHOD, {path}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    // secret.stx is already there, copied from the plain set, yet the answer is false: the flag
    // tells whether this call built an index, not whether one exists.
    EXPECT_EQ(result.boolVal, VARIANT_FALSE) << "the enciphered main file does not read without its password";
    VariantClear(&path);
}

}  // namespace
}  // namespace korvel::test
