#pragma once

// A temporary home for a benchmark program: HOME and the XDG folders point into a new folder under
// the system's temporary folder, which is deleted with this. Made before anything asks where the
// bank is, since the bank root is fixed per process.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench
{
class ScratchHome
{
public:
    explicit ScratchHome (const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();

        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();

        home = pattern;
        pointHomeAt (home);
    }

    // HOME and the XDG folders of this process into home; a program started by a benchmark calls
    // it to work in the home of the program that started it.
    static void pointHomeAt (const std::string& home)
    {
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    }

    ~ScratchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

    const std::string& path() const noexcept { return home; }

private:
    std::string home;
};
} // namespace bench
