#pragma once

#include "presetbank/BankTestSupport.h"

#include "presetbank/BankIndex.h"
#include "presetbank/BankScan.h"

#include <fstream>

namespace banktest
{
// Writes the bytes in place without flushing them to the disk: fixtures of thousands of files
// would otherwise wait for the disk for seconds.
inline void writeUnflushed (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (static_cast<const char*> (bytes.getData()), static_cast<std::streamsize> (bytes.getSize()));
    ASSERT_TRUE (out.good()) << file.getFullPathName();
}

// A preset file with the given description and tag text, built byte for byte in the test.
inline void writePreset (const juce::File& file, const juce::String& description = {}, const juce::String& tags = {})
{
    writeUnflushed (file, envelope (document (param ("trim", "0") + extra ("qv_q19_presetnote", description)
                                              + extra ("qv_q19_presettags", tags))));
}

inline void makeLink (const juce::String& target, const juce::File& at)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

// One pass over the bank at root, from cache when given.
inline std::shared_ptr<BankIndex> scanOnce (const juce::File& root, const BankIndex* cache = nullptr)
{
    auto index = std::make_shared<BankIndex>();
    EXPECT_TRUE (q19p::scanBank (root, nullptr, *index, cache));
    return index;
}

inline juce::StringArray relativePaths (const BankIndex& index, const juce::File& root)
{
    juce::StringArray paths;

    for (const auto& entry : index.entries)
        paths.add (juce::File (entry.path).getRelativePathFrom (root));

    return paths;
}
} // namespace banktest
