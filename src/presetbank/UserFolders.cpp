#include "presetbank/UserFolders.h"

#include "presetbank/BankPaths.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace q19p
{
namespace
{
constexpr juce::int64 maxUserDirsBytes = 64 * 1024;

bool isAbsoluteBytes (const char* path)
{
    return path != nullptr && *path == '/';
}

juce::String userDirsText (const juce::File& home)
{
    juce::MemoryBlock contents;

    if (! readRegularFile (fileInFolder (home, ".config/user-dirs.dirs"), maxUserDirsBytes, contents))
        return {};

    return textOfName (static_cast<const char*> (contents.getData()), contents.getSize());
}

// The text after "=" of a line that sets exactly key, as xdg-user-dirs reads its lines: spaces may
// stand before the key and around "=", and a longer key that starts with it (XDG_DOCUMENTS_DIR_OLD)
// is another key. Nothing for any other line.
std::optional<juce::String> valueOfKey (const juce::String& line, const juce::String& key)
{
    const auto setting = line.trimStart();

    if (! setting.startsWith (key))
        return {};

    const auto rest = setting.substring (key.length()).trimStart();

    if (! rest.startsWithChar ('='))
        return {};

    return rest.substring (1);
}
} // namespace

juce::File userHomeFolder()
{
    if (const auto* variable = std::getenv ("HOME"))
        return isAbsoluteBytes (variable) ? juce::File (textOfName (variable)) : juce::File();

    if (const auto* account = ::getpwuid (::getuid()); account != nullptr && isAbsoluteBytes (account->pw_dir))
        return juce::File (textOfName (account->pw_dir));

    return {};
}

juce::File userFolderFor (const juce::File& home, const juce::String& key, const juce::String& fallback)
{
    if (home == juce::File())
        return {};

    for (const auto& line : juce::StringArray::fromLines (userDirsText (home)))
    {
        const auto value = valueOfKey (line, key);

        if (! value.has_value())
            continue;

        const auto path = value->replace ("$HOME", home.getFullPathName()).trim().unquoted();

        if (path.startsWithChar ('/') && inspect (juce::File (path)).isFolder)
            return juce::File (path);
    }

    return fileInFolder (home, fallback);
}
} // namespace q19p
