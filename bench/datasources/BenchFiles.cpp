/*
 * Finds or makes the shapefiles that benchmarks read and hands back their paths. The folders come
 * from environment variables, read afresh at each call, and an empty variable counts as unset.
 * Results go into the work folder and are reused when already there, so only the first run pays
 * for copying or writing.
 */
#include "BenchFiles.h"

#include <shapefil.h>

#include <cstdlib>
#include <random>

namespace korvel::bench {

namespace fs = std::filesystem;

fs::path WorkFolder() {
    const char* dir = std::getenv("KORVEL_BENCH_DIR");
    fs::path p = dir && *dir ? dir : "/tmp/korvel-bench";
    fs::create_directories(p);
    return p;
}

fs::path TestDataFolder() {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    const char* home = std::getenv("HOME");
    return root && *root ? fs::path(root) : fs::path(home ? home : "/root") / ".cache/korvel-test-data";
}

std::string LargestRealFile(const std::string& prefix) {
    const fs::path base = TestDataFolder();
    fs::path best;
    uintmax_t bestSize = 0;
    std::error_code ec;
    // Given ec, the constructor reports a missing folder there instead of throwing, so an absent
    // cache leads to the empty result.
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().extension() != ".shp") continue;
        const uintmax_t size = it->file_size();
        if (size > bestSize) bestSize = size, best = it->path();
    }
    if (best.empty()) return {};
    const fs::path target = WorkFolder() / (prefix + best.stem().string() + ".shp");
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        fs::path from = best, to = target;
        from.replace_extension(ext);
        to.replace_extension(ext);
        // A missing companion is skipped, and a copy already in place is never overwritten.
        if (fs::exists(from) && !fs::exists(to)) fs::copy_file(from, to);
    }
    return target.string();
}

std::string SyntheticPointsFile(const std::string& stem) {
    const fs::path target = WorkFolder() / (stem + ".shp");
    if (fs::exists(target) && fs::exists(fs::path(target).replace_extension(".dbf"))) return target.string();
    const std::string base = (WorkFolder() / stem).string();
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(base.c_str());
    DBFAddField(dbf, "ID", FTInteger, 9, 0);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> x(-180, 180), y(-90, 90);
    for (int i = 0; i < 1000000; ++i) {
        double px = x(random), py = y(random);
        SHPObject* o = SHPCreateSimpleObject(SHPT_POINT, 1, &px, &py, nullptr);
        // Shape number -1 appends, so shape i and attribute row i, whose ID is also i, stay
        // paired.
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        DBFWriteIntegerAttribute(dbf, i, 0, i);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return target.string();
}

}  // namespace korvel::bench
