#pragma once

#include "presetbank/BankPaths.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/SafeWrites.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace banktest
{
// True when HOME is not the account's real home: tests may then write into the bank.
inline bool homeIsRedirected()
{
    const auto* home = std::getenv ("HOME");
    const auto* account = ::getpwuid (::getuid());
    return home != nullptr && account != nullptr && juce::String (home) != juce::String (account->pw_dir);
}

// The bytes of a preset file holding the given XML text in the binary envelope.
inline juce::MemoryBlock envelope (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

inline juce::String document (const juce::String& children, const juce::String& root = "Q19_Zarith")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + " fmt=\"1\">" + children + "</" + root + ">";
}

inline juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

inline juce::String extra (const juce::String& id, const juce::String& value)
{
    return "<EXTRA id=\"" + id + "\" value=\"" + value + "\"/>";
}

// The path as the system is given it: the exact bytes of the names (a home's name need not be text).
inline std::filesystem::path diskPath (const juce::File& file)
{
    return q19p::bytesOfText (file.getFullPathName());
}

inline void removeTree (const juce::File& file)
{
    std::error_code ignored;
    std::filesystem::remove_all (diskPath (file), ignored);
}

// Puts the bytes in place of whatever stands at the path (a link itself, not what it leads to).
inline void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (q19p::createBankFolder (file.getParentDirectory()).wasOk());
    auto temporary = diskPath (file);
    temporary += ".q19-test-write";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
        ASSERT_TRUE (out.good());
    }
    std::error_code error;
    std::filesystem::rename (temporary, diskPath (file), error);
    ASSERT_FALSE (error) << error.message();
}

inline juce::MemoryBlock readBytes (const juce::File& file)
{
    std::ifstream in (diskPath (file), std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    return { bytes.data(), bytes.size() };
}

inline void setLastWriteMs (const juce::File& file, juce::int64 ms)
{
    const struct timespec times[2] = { { ms / 1000, (ms % 1000) * 1000000 }, { ms / 1000, (ms % 1000) * 1000000 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, diskPath (file).c_str(), times, 0), 0);
}

inline void setOwnerWritable (const juce::File& file, bool writable)
{
    ASSERT_EQ (::chmod (diskPath (file).c_str(), writable ? 0644 : 0444), 0);
}

// Files in a folder whose names mark them as temporaries of a write.
inline juce::StringArray temporariesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (const auto name = entry.getFile().getFileName(); name.contains ("_temp") || q19p::isWriteTemporaryName (name))
            names.add (name);

    return names;
}

// A clean preset bank under the redirected home for every test.
class BankFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (homeIsRedirected()) << "tests must never touch the real home";
        root = q19p::getBankRoot();
        ASSERT_NE (root, juce::File());
        removeTree (root);
        ASSERT_TRUE (q19p::createBankFolder (root).wasOk());
    }

    void TearDown() override
    {
        if (root != juce::File())
        {
            ::chmod (diskPath (root).c_str(), 0755);
            removeTree (root);
        }
    }

    juce::File inBank (const juce::String& relative) const { return root.getChildFile (relative); }

    juce::File root;
};
} // namespace banktest
