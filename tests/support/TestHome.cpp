/*
 * Makes a unique temporary folder, points four environment variables into it, and on destruction
 * restores them before deleting the folder.
 */
#include "support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{
const char* const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" };
}

TestHome::TestHome (Name name)
{
    // The escape ends at \xe9 because "m" is not a hex digit.
    const auto* const folderName = name == Name::text ? "q19-home-XXXXXX" : "q19-home-h\xe9me-XXXXXX";
    std::string pattern = (std::filesystem::temp_directory_path() / folderName).string();
    // mkdtemp overwrites the X's in place; a failure throws before any variable is changed.
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");
    root = pattern;

    // Same order as `variables`: index 1 pairs XDG_CONFIG_HOME with root/.config.
    const std::string values[] = { root, root + "/.config", root + "/.local/share", root + "/Documents" };

    for (int i = 0; i < 4; ++i)
    {
        const char* previous = std::getenv (variables[i]);
        // Copied before setenv, which may invalidate getenv's pointer; wasSet tells unset from
        // empty.
        saved[i] = { variables[i], previous != nullptr, previous != nullptr ? previous : "" };
        setenv (variables[i], values[i].c_str(), 1);
    }

    std::filesystem::create_directories (values[1]);
    std::filesystem::create_directories (values[3]);
}

TestHome::~TestHome()
{
    for (const auto& s : saved)
    {
        if (s.wasSet)
            setenv (s.name.c_str(), s.value.c_str(), 1);
        else
            unsetenv (s.name.c_str());
    }

    // With an error code, a failed removal doesn't throw out of the destructor, which would
    // terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}
