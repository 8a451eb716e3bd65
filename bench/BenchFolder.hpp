// Where a benchmark keeps its stores: a folder of its own under the system's temporary folder
// (TMPDIR), removed with the object, so that runs never leave stores in the build tree nor
// read one that an earlier or a parallel run left.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fleet::bench {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("fleet-bench-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// A fresh folder `name` in this process's temporary folder, which goes at the process's end:
// for the stores of benchmarks that keep them open as long as they run.
inline std::filesystem::path storeFolder(const std::string& name)
{
    static const TemporaryFolder process("stores");
    auto folder = process / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace fleet::bench
