// Every reader of the library against what an input path can name besides
// a file: a pipe nobody writes to, a character device that never ends, a
// folder, a sparse file of a terabyte. Each answers at once: it never waits in open
// and never reads more than its format can hold. Where the member has a
// way to tell the host (FileError, error info, an error string), it says
// what the path named.
#include "../object/MapTestSupport.h"

#include "routing/support/RoadLayer.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

// Crosses each Reader with each Hostility in one parametrised test. A reader's prepare step builds
// what the read needs, the test body then replaces the target file with the hostile entry, and the
// read step calls the library and boils its answer down to an Outcome. That order matters, because
// preparing needs intact files and the swap needs the final name. A Watchdog runs beside the read,
// and the reader's Channel decides whether the Outcome must also carry a reason.
enum class Hostile { Fifo, Device, Folder, Huge };

struct Hostility {
    const char* name;
    Hostile kind;
    const char* reason;  // what a reason must say besides the file's name; null: any reason
};

const Hostility kHostilities[] = {
    {"fifo", Hostile::Fifo, "is a pipe"},
    {"device", Hostile::Device, "is a character device"},
    {"folder", Hostile::Folder, "is a folder"},
    {"sparse_terabyte", Hostile::Huge, nullptr},
};

// What a reader made of the path.
struct Outcome {
    // The test demands true of each pair. Readers whose member succeeds without the file set it by
    // hand once their own checks are done.
    bool refused = false;  // the call failed, or left the file out
    std::string reason;    // empty where the member has no way to tell
};

enum class Channel {
    Reason,   // the refusal comes with its reason
    Silent,   // the member answers only true or false
};

// The test calls prepare, removes target if it is there, makes the hostile entry in its place and
// then calls read. Target may differ from the path that read opens: table.dat is swapped while
// table.tab is opened.
struct Reader {
    const char* name;
    // Also searched for in the reason, so it must be spelt as the library reports it.
    const char* target;  // the file in the folder that is made hostile
    std::function<void(const TempFolder&)> prepare;
    std::function<Outcome(const TempFolder&)> read;
    Channel channel;
};

// GoogleTest finds these by argument-dependent lookup when it prints a parameter; without them it
// would dump the raw bytes of the struct.
void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }
void PrintTo(const Hostility& hostility, std::ostream* out) { *out << hostility.name; }

// True only for exit status 0, so a tool that is not installed and one that fails look the same to
// the caller. The output is dropped.
bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

void WriteRoads(const TempFolder& folder) {
    // Two roads that meet: A runs from (0,0) to (10,0) and B from there to (10,10), so a network
    // built from them has a shared end.
    testsupport::WriteRoadLayer(folder.Path() / "roads", {{"NAME", FTString, 8, 0}},
                                {{{{{0, 0, 10, 0}}}, {"A"}}, {{{{10, 0, 10, 10}}}, {"B"}}});
}

std::string FileErrorOf(ICMap* map) {
    BSTR text = nullptr;
    // EXPECT and not ASSERT, here and in the other helpers that return a value: ASSERT returns
    // without one and compiles only in void functions.
    EXPECT_EQ(map->get_FileError(&text), S_OK);
    return ToUtf8(BStr::Attach(text).ToString());
}

Outcome AddLayer(const TempFolder& folder, const char* file) {
    ComPtr<ICMap> map = NewMap();
    const bool added = AddLayerByPath(map.get(), folder.Wide(file));
    // The message is read from the same map that was asked to add the file, whether or not the add
    // succeeded.
    return {!added, FileErrorOf(map.get())};
}

// A layer that opens without a member it could not read keeps the reason.
Outcome AddLayerWithoutMember(const TempFolder& folder) {
    ComPtr<ICMap> map = NewMap();
    EXPECT_TRUE(AddLayerByPath(map.get(), folder.Wide("roads.shp"))) << "the layer opens without the member";
    const std::string warning = FileErrorOf(map.get());
    // Here refused means that a warning was left, although the layer itself was added.
    return {!warning.empty(), warning};
}

Outcome BuildIndex(const TempFolder& folder) {
    ComPtr<ITools> tools = Create<ITools>(CLSID_Tools, IID_ITools);
    // Set to the opposite of the expected answer, so a call that leaves it alone counts as not
    // refused.
    VARIANT_BOOL built = VARIANT_TRUE;
    EXPECT_EQ(tools->BuildIndex(BStrOf(folder.Wide("roads.shp")).get(), 8, &built), S_OK);
    return {built == VARIANT_FALSE, ""};
}

Outcome Encrypt(const TempFolder& folder) {
    ComPtr<ITools> tools = Create<ITools>(CLSID_Tools, IID_ITools);
    const HRESULT hr = tools->Encrypt(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(folder.Wide("secret.shp")).get(),
                                      BStrOf(u"pw").get());
    EXPECT_FALSE(folder.Has("secret.shp")) << "nothing of the copy is left";
    // The error text is fetched before any other library call could replace it.
    return {hr == E_FAIL, ToUtf8(testsupport::ErrorText())};
}

Outcome OpenNetwork(const TempFolder& folder) {
    ComPtr<INetwork> network = Create<INetwork>(CLSID_Network, IID_INetwork);
    VARIANT_BOOL opened = VARIANT_TRUE;
    EXPECT_EQ(network->Open(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(u"").get(), &opened), S_OK);
    return {opened == VARIANT_FALSE, ""};
}

// Gives the network readers a network that opens, so that what is made hostile afterwards is the
// one thing wrong with it. An ASSERT that fails here leaves only this function; the test body
// notices through HasFatalFailure.
void BuildNetwork(const TempFolder& folder) {
    WriteRoads(folder);
    ComPtr<INetworkBuilder> builder = Create<INetworkBuilder>(CLSID_NetworkBuilder, IID_INetworkBuilder);
    // Starts as false, since this build has to succeed.
    VARIANT_BOOL built = VARIANT_FALSE;
    ASSERT_EQ(builder->Build(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(folder.Wide("roads.RTN")).get(), &built),
              S_OK);
    ASSERT_TRUE(built);
}

// The marker is drawn into a legend's picture; a picture that is not read
// leaves the marker out, and the picture is made all the same.
Outcome DrawMarker(const TempFolder& folder, const char* file) {
    ComPtr<ILegend> legend = Create<ILegend>(CLSID_Legend, IID_ILegend);
    int32_t item = -1;
    EXPECT_EQ(legend->AddItem(&item), S_OK);
    ComPtr<ISymbol> symbol;
    EXPECT_EQ(legend->get_ItemSymbol(item, symbol.put()), S_OK);
    symbol->put_PointStyle(mcBitmapPoint);
    symbol->put_Bitmap(BStrOf(folder.Wide(file)).get());
    EXPECT_EQ(legend->CalculateSize(), S_OK);
    VARIANT image;
    VariantInit(&image);
    EXPECT_EQ(legend->get_Image(&image), S_OK);
    VariantClear(&image);
    // Nothing in the legend's answers tells that the marker was left out, so the result is fixed.
    // What these cases prove is that each call above returns S_OK and that the time limit holds.
    return {true, ""};
}

// Makes an intact 8 x 8 picture with three bands, so that a refusal comes from the world file
// beside it and not from the raster.
void MakeRaster(const TempFolder& folder, const std::string& name, const char* format) {
    const fs::path tif = folder.Path() / "source.tif";
    ASSERT_TRUE(RunTool("gdal_create -of GTiff -outsize 8 8 -bands 3 -burn 90 '" + tif.string() + "'"))
        << "gdal_create is needed";
    // A GeoTIFF needs only its final name. GDAL's JPEG driver writes by copying an existing
    // dataset, so that format takes the detour through gdal_translate.
    if (std::string(format) == "GTiff") {
        fs::rename(tif, folder.Path() / name);
        return;
    }
    ASSERT_TRUE(RunTool("gdal_translate -q -of " + std::string(format) + " '" + tif.string() + "' '" +
                        (folder.Path() / name).string() + "'"));
    fs::remove(tif);
}

// For readers whose hostile target is their only input.
const auto kNothing = [](const TempFolder&) {};
const auto kRoads = [](const TempFolder& folder) { WriteRoads(folder); };
const auto kAddRoads = [](const TempFolder& folder) { return AddLayer(folder, "roads.shp"); };

// One row for each reader and target. Rows may share a target, as roads.shp is read by the layer,
// the index build, the encipherer and the network, each with its own answer. A new row needs a
// unique name, because the test names are built from it.
const Reader kReaders[] = {
    {"layer_main_file", "roads.shp", kRoads, kAddRoads, Channel::Reason},
    {"layer_record_index", "roads.shx", kRoads, kAddRoads, Channel::Reason},
    {"layer_table", "roads.dbf", kRoads, AddLayerWithoutMember, Channel::Reason},
    {"layer_spatial_index", "roads.stx", kRoads, AddLayerWithoutMember, Channel::Reason},
    {"layer_projection", "roads.prj", kRoads, AddLayerWithoutMember, Channel::Reason},
    {"mapinfo_data_file", "table.dat",
     [](const TempFolder& folder) {
         WriteRoads(folder);
         // The data file is made along with the .tab from the road layer, and only the data file
         // is swapped afterwards.
         ASSERT_TRUE(RunTool("ogr2ogr -f 'MapInfo File' '" + (folder.Path() / "table.tab").string() + "' '" +
                             (folder.Path() / "roads.shp").string() + "'"))
             << "ogr2ogr is needed";
     },
     [](const TempFolder& folder) { return AddLayer(folder, "table.tab"); }, Channel::Reason},
    {"tiff_raster", "image.tif", kNothing, [](const TempFolder& f) { return AddLayer(f, "image.tif"); },
     Channel::Reason},
    {"jpeg_raster", "image.jpg", kNothing, [](const TempFolder& f) { return AddLayer(f, "image.jpg"); },
     Channel::Reason},
    {"jpeg2000_raster", "image.jp2", kNothing, [](const TempFolder& f) { return AddLayer(f, "image.jp2"); },
     Channel::Reason},
    {"tiff_world_file", "placed.tfw", [](const TempFolder& f) { MakeRaster(f, "placed.tif", "GTiff"); },
     [](const TempFolder& f) { return AddLayer(f, "placed.tif"); }, Channel::Reason},
    {"jpeg_world_file", "placed.jgw", [](const TempFolder& f) { MakeRaster(f, "placed.jpg", "JPEG"); },
     [](const TempFolder& f) { return AddLayer(f, "placed.jpg"); }, Channel::Reason},
    {"index_build_main_file", "roads.shp", kRoads, BuildIndex, Channel::Silent},
    {"index_build_record_index", "roads.shx", kRoads, BuildIndex, Channel::Silent},
    {"encrypt_main_file", "roads.shp", kRoads, Encrypt, Channel::Reason},
    {"encrypt_table", "roads.dbf", kRoads, Encrypt, Channel::Reason},
    {"encrypt_record_index", "roads.shx", kRoads, Encrypt, Channel::Reason},
    {"encrypt_spatial_index", "roads.stx", kRoads, Encrypt, Channel::Reason},
    {"encrypt_projection", "roads.prj", kRoads, Encrypt, Channel::Reason},
    {"encrypt_code_page", "roads.cpg", kRoads, Encrypt, Channel::Reason},
    {"network_file", "roads.RTN", kRoads, OpenNetwork, Channel::Silent},
    {"network_road_layer", "roads.shp", BuildNetwork, OpenNetwork, Channel::Silent},
    // A turn index that cannot be read leaves the network without turn
    // restrictions; it opens all the same.
    {"network_turn_index", "roads.tri", BuildNetwork,
     [](const TempFolder& folder) {
         const Outcome outcome = OpenNetwork(folder);
         EXPECT_FALSE(outcome.refused);
         // The real check is the one above, that the network did open; true merely satisfies the
         // shared test.
         return Outcome{true, ""};
     },
     Channel::Silent},
    {"turn_restrictions_xml", "turns.xml", kRoads,
     [](const TempFolder& folder) {
         ComPtr<ICTurnRestrictions> turns = Create<ICTurnRestrictions>(CLSID_CTurnRestrictions, IID_ICTurnRestrictions);
         BStr error;
         // A refusal is reported as -1, so starting from 0 makes an untouched count fail the test.
         int32_t count = 0;
         EXPECT_EQ(turns->BuildIndex(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(u"NAME").get(),
                                     BStrOf(folder.Wide("turns.xml")).get(), BStrOf(folder.Wide("roads.tri")).get(),
                                     error.Out(), &count),
                   S_OK);
         return Outcome{count == -1, ToUtf8(std::u16string(error.View()))};
     },
     Channel::Reason},
    {"road_classes_ini", "classes.ini", kNothing,
     [](const TempFolder& folder) {
         ComPtr<INetworkBuilder> builder = Create<INetworkBuilder>(CLSID_NetworkBuilder, IID_INetworkBuilder);
         VARIANT_BOOL loaded = VARIANT_TRUE;
         EXPECT_EQ(builder->LoadRoadClasses(BStrOf(folder.Wide("classes.ini")).get(), &loaded), S_OK);
         return Outcome{loaded == VARIANT_FALSE, ""};
     },
     Channel::Silent},
    {"network_build_road_layer", "roads.shp", kRoads,
     [](const TempFolder& folder) {
         ComPtr<INetworkBuilder> builder = Create<INetworkBuilder>(CLSID_NetworkBuilder, IID_INetworkBuilder);
         VARIANT_BOOL built = VARIANT_TRUE;
         // The HRESULT is left out of the judgement; only the flag decides, and it starts as true
         // so that it has to be cleared.
         builder->Build(BStrOf(folder.Wide("roads.shp")).get(), BStrOf(folder.Wide("roads.RTN")).get(), &built);
         return Outcome{built == VARIANT_FALSE, ""};
     },
     Channel::Silent},
    {"marker_bmp", "marker.bmp", kNothing, [](const TempFolder& f) { return DrawMarker(f, "marker.bmp"); },
     Channel::Silent},
    {"marker_png", "marker.png", kNothing, [](const TempFolder& f) { return DrawMarker(f, "marker.png"); },
     Channel::Silent},
    {"marker_gif", "marker.gif", kNothing, [](const TempFolder& f) { return DrawMarker(f, "marker.gif"); },
     Channel::Silent},
    {"marker_jpeg", "marker.jpg", kNothing, [](const TempFolder& f) { return DrawMarker(f, "marker.jpg"); },
     Channel::Silent},
    {"coordinate_system_file", "system.prj", kNothing,
     [](const TempFolder& folder) {
         ComPtr<ICoordSystem> system = Create<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
         VARIANT_BOOL loaded = VARIANT_TRUE;
         EXPECT_EQ(system->LoadFromFile(BStrOf(folder.Wide("system.prj")).get(), &loaded), S_OK);
         return Outcome{loaded == VARIANT_FALSE, ""};
     },
     Channel::Silent},
};

// Ends the process, naming the case, when a read has not come back in
// time: a reader that waits for ever fails the run instead of holding it.
class Watchdog {
public:
    Watchdog(std::string name, std::chrono::seconds limit) : name_(std::move(name)) {
        // Started in the body, when the mutex, the condition and the flag it uses already exist.
        // The thread keeps this, so the object must stay where it was built.
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            // The predicate is tested before the first wait and after each wake, so an early
            // finish is not missed and a spurious wake does not end the wait. False means the
            // limit passed with the flag still unset.
            if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                std::fprintf(stderr, "%s: the reader did not come back within %d s\n", name_.c_str(),
                             static_cast<int>(limit.count()));
                // Leaves without running destructors or exit handlers, as the test's thread is
                // still stuck in the reader and cannot be unwound.
                std::_Exit(1);
            }
        });
    }
    ~Watchdog() {
        {
            // Setting the flag under the mutex keeps it from falling between the thread's test of
            // the flag and its wait, where the notification would be lost.
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        // Destroying a joinable thread calls std::terminate, and the thread must be done with the
        // members before they go.
        thread_.join();
    }

private:
    std::string name_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

class HostileReaders : public ::testing::TestWithParam<std::tuple<Reader, Hostility>> {};

TEST_P(HostileReaders, AnswerAtOnce) {
    const auto& [reader, hostility] = GetParam();
    TempFolder folder;
    reader.prepare(folder);
    // A fatal failure inside prepare does not stop this function by itself; without this line the
    // reader would run on a half-made set.
    if (HasFatalFailure() || IsSkipped()) return;
    const fs::path target = folder.Path() / reader.target;
    // mkfifo and mknod fail on an existing name. Removing a file that prepare never made, such as
    // classes.ini, is no error.
    fs::remove(target);
    switch (hostility.kind) {
        case Hostile::Fifo: ASSERT_EQ(mkfifo(target.c_str(), 0644), 0); break;
        case Hostile::Device:
            // The numbers of /dev/zero, made in the test's own folder.
            if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
                GTEST_SKIP() << "device nodes cannot be made here (not root?)";
            break;
        // create_directory returns true only when it made the folder, so a leftover entry would
        // fail here.
        case Hostile::Folder: ASSERT_TRUE(fs::create_directory(target)); break;
        case Hostile::Huge: {
            const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            // 1 << 40 is 1099511627776 bytes; the off_t operand keeps the shift from being done in
            // int. Extending a file this way writes no data, and reading the gap yields zeros.
            const bool sized = ftruncate(fd, off_t{1} << 40) == 0;
            // Closed before the result is looked at, since the skip returns from the test.
            close(fd);
            if (!sized) GTEST_SKIP() << "this file system holds no sparse terabyte";
            break;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    Outcome outcome;
    {
        // Two limits work together: a reader that takes 3 s fails the one-second check below and
        // the run goes on, while one still out after 20 s ends the process. The inner scope stops
        // the watchdog as soon as the read is back.
        Watchdog watchdog(std::string(reader.name) + " against a " + hostility.name, std::chrono::seconds(20));
        outcome = reader.read(folder);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(1)) << "nothing is waited for or read whole";
    EXPECT_TRUE(outcome.refused);
    // Silent readers are judged by the refusal and the time alone.
    if (reader.channel == Channel::Reason) {
        EXPECT_FALSE(outcome.reason.empty());
        // A file refused for what it is is named with its kind; a sparse
        // terabyte may be refused for its size or for what its first bytes
        // are not.
        if (hostility.reason) {
            // A pipe in place of roads.shx must give a message holding both "roads.shx" and "is a
            // pipe".
            EXPECT_NE(outcome.reason.find(reader.target), std::string::npos) << outcome.reason;
            EXPECT_NE(outcome.reason.find(hostility.reason), std::string::npos) << outcome.reason;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, HostileReaders, ::testing::Combine(::testing::ValuesIn(kReaders),
                                                                     ::testing::ValuesIn(kHostilities)),
                         [](const auto& info) {
                             // Gives names such as layer_main_file_fifo. GoogleTest accepts only
                             // letters, digits and underscores here and wants each name once, so
                             // both tables must keep to that.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace korvel::test
