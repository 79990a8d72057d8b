// Runs a Python script of a test (a reference computed by a peer such as
// networkx) and reads the numbers it prints.
#ifndef KORVEL_TESTS_ROUTING_SUPPORT_PYTHONORACLE_H
#define KORVEL_TESTS_ROUTING_SUPPORT_PYTHONORACLE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::testsupport {

// True when python3 can import the module.
inline bool HavePythonModule(const std::string& module) {
    return std::system(("python3 -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

// Writes `script` as oracle.py into `folder`, runs it with the files of
// `folder` named by `arguments`, and answers every number it printed;
// `status` gets the exit status.
inline std::vector<double> RunPythonOracle(const std::filesystem::path& folder, const char* script,
                                           const std::vector<std::string>& arguments, int* status) {
    {
        std::ofstream file(folder / "oracle.py");
        file << script;
    }
    std::string command = "python3 \"" + (folder / "oracle.py").string() + "\"";
    for (const std::string& argument : arguments) command += " \"" + (folder / argument).string() + "\"";
    std::vector<double> numbers;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return numbers;
    }
    double value = 0;
    while (std::fscanf(pipe, "%lf", &value) == 1) numbers.push_back(value);
    *status = pclose(pipe);
    return numbers;
}

}  // namespace korvel::testsupport

#endif
