// Shared helpers of the coordinate-system tests: systems by code, the
// definition text of a system, and the command-line tools used as oracles
// (cs2cs and projinfo from proj-bin, ogr2ogr and gdalsrsinfo from
// gdal-bin).
#ifndef KORVEL_TESTS_GEOMETRY_COORDSYS_COORDSYSTESTSUPPORT_H
#define KORVEL_TESTS_GEOMETRY_COORDSYS_COORDSYSTESTSUPPORT_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/coordsys/BuildProj4Definition.h"
#include "geometry/coordsys/CCommonCoordSysImpl.h"
#include "geometry/coordsys/EpsgImport.h"
#include "geometry/coordsys/ICoordSys.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"

namespace korvel::testsupport {

inline ComPtr<ICoordSys> NewCoordSys() {
    ICoordSys* raw = nullptr;
    CreateCoordSys(&raw);
    return ComPtr<ICoordSys>::Adopt(raw);
}

// A system set by code; null when the code cannot be set.
inline ComPtr<ICoordSys> CoordSysFromCode(int code) {
    ComPtr<ICoordSys> system = NewCoordSys();
    if (!system || !system->SetCode(code)) return nullptr;
    return system;
}

inline ComPtr<ICoordSys> CoordSysFromWkt(const std::string& wkt) {
    ComPtr<ICoordSys> system = NewCoordSys();
    const std::u16string wide(wkt.begin(), wkt.end());
    if (!system || !system->SetWKT(wide.c_str())) return nullptr;
    return system;
}

inline std::string DefinitionOf(ICoordSys* system) {
    std::string text;
    BuildProj4Definition(static_cast<CCommonCoordSysImpl*>(system)->Params(), text);
    return text;
}

inline std::string DefinitionOfCode(int code) {
    CoordSysParams params;
    std::string text;
    if (!SetCodeCore(params, code) || !BuildProj4Definition(params, text)) return {};
    return text;
}

// The definition as a map of "+key" to value ("" for flags).
inline std::map<std::string, std::string> DefinitionTokens(const std::string& definition) {
    std::map<std::string, std::string> tokens;
    std::istringstream in(definition);
    std::string token;
    while (in >> token) {
        const size_t eq = token.find('=');
        tokens[token.substr(0, eq)] = eq == std::string::npos ? "" : token.substr(eq + 1);
    }
    return tokens;
}

inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command with `input` on its standard input and returns its
// standard output.
inline std::string RunTool(const std::string& command, const std::string& input = {}) {
    TempFolder folder;
    folder.Write("in.txt", input);
    const std::string out = (folder.Path() / "out.txt").string();
    const std::string full = command + " < '" + (folder.Path() / "in.txt").string() + "' > '" + out + "' 2>/dev/null";
    if (std::system(full.c_str()) != 0) return {};
    std::ifstream file(out);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

// cs2cs from one PROJ definition to another; HUGE_VAL for points cs2cs
// marks as failed.
inline std::vector<CPointFloat64> Cs2cs(const std::string& from, const std::string& to,
                                        const std::vector<CPointFloat64>& points) {
    std::ostringstream input;
    input.precision(17);
    for (const CPointFloat64& p : points) input << p.x << ' ' << p.y << '\n';
    const std::string output = RunTool("cs2cs -f %.10f " + from + " +type=crs +to " + to + " +type=crs", input.str());
    std::vector<CPointFloat64> result;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string x, y;
        fields >> x >> y;
        if (x.find('*') != std::string::npos || y.find('*') != std::string::npos || x.empty() || y.empty())
            result.push_back({HUGE_VAL, HUGE_VAL});
        else
            result.push_back({std::strtod(x.c_str(), nullptr), std::strtod(y.c_str(), nullptr)});
    }
    return result;
}

// PROJ's own definition of an authority code (projinfo -o PROJ), without
// "+type=crs".
inline std::string ProjinfoDefinition(const std::string& authorityCode) {
    std::string text = RunTool("projinfo -o PROJ -q " + authorityCode);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::string suffix = " +type=crs";
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        text.resize(text.size() - suffix.size());
    return text;
}

}  // namespace korvel::testsupport

#endif
