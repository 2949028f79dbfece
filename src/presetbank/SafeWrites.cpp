#include "presetbank/SafeWrites.h"

#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"

namespace q19p
{
namespace
{
constexpr auto tempMarker = "_temp";
constexpr auto renameMarker = "_renaming"; // never a temporary name: a crash mid-rename loses nothing
constexpr juce::int64 staleTemporaryAgeMs = 24 * 60 * 60 * 1000;

juce::Random& threadRandom()
{
    thread_local juce::Random random = []
    {
        juce::Random seeded;
        seeded.setSeedRandomly();
        return seeded;
    }();
    return random;
}

// A free name beside file: its name without extension, the marker, a random hex number, its extension.
juce::File pickFreeSibling (const juce::File& file, const char* marker)
{
    for (;;)
    {
        const auto hex = juce::String::toHexString (threadRandom().nextInt());
        const auto candidate = file.getSiblingFile (file.getFileNameWithoutExtension() + marker + hex
                                                    + file.getFileExtension());
        if (! somethingExistsAt (candidate))
            return candidate;
    }
}

// Removes the temporary on every path out of a write, unless it has taken the target's place: only
// while the file at its name is still the one this write made.
class TemporaryRemover
{
public:
    TemporaryRemover (juce::File f, const FileVersion& v) : file (std::move (f)), version (v) {}
    ~TemporaryRemover() { deleteIfSameInode (file, version); }

private:
    juce::File file;
    FileVersion version;

    JUCE_DECLARE_NON_COPYABLE (TemporaryRemover)
};

bool targetIsAsExpected (const juce::File& target, const FileVersion& expected)
{
    if (expected.lastWriteMs == 0)
        return true;

    const auto now = inspect (target);
    return now.isFile && versionOf (now) == expected;
}

// Two spellings of one entry, as a case-insensitive file system shows them: names that differ in
// letter case only, in one folder, leading to one inode, neither of them a symbolic link.
bool spellOneEntryInOtherCase (const juce::File& from, const juce::File& to)
{
    const auto a = inspectEntryItself (from);
    const auto b = inspectEntryItself (to);

    return from.getFileName() != to.getFileName() && from.getFileName().equalsIgnoreCase (to.getFileName())
        && samePath (from.getParentDirectory(), to.getParentDirectory()) && a.exists && b.exists && ! a.isLink
        && ! b.isLink && a.device == b.device && a.inode == b.inode;
}

// Through a free name in between: the file system resolves each step on its own, neither step can
// replace anything, and a second step that is refused (to is another name after all) is undone.
bool renameCaseOnly (const juce::File& from, const juce::File& to)
{
    const auto between = pickFreeSibling (from, renameMarker);

    if (! renameWithoutReplacing (from, between))
        return false;

    if (renameWithoutReplacing (between, to))
        return true;

    renameWithoutReplacing (between, from);
    return false;
}

bool isLowerHexDigit (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
} // namespace

std::optional<FileVersion> writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data,
                                                const FileVersion& expected, bool noOverwrite)
{
    if (checkWritableTarget (target).isNotEmpty() || target.getFullPathName().isEmpty())
        return {};

    const auto temporary = pickFreeSibling (target, tempMarker);

    if (! writeNewFile (temporary, data.getData(), data.getSize()))
        return {};

    // Taken before the move, which keeps the inode: afterwards the target may already be another's.
    const auto written = versionOf (inspectEntryItself (temporary));
    const TemporaryRemover remover (temporary, written);

    if (! targetIsAsExpected (target, expected))
        return {};

    const auto moved = noOverwrite ? moveToFreePath (temporary, target) : replaceWith (temporary, target);

    if (! moved)
        return {};

    // The new bytes are in place: a permission that cannot be restored does not undo that.
    makeOwnerWritable (target);
    return written;
}

bool writeXmlAtomically (const juce::File& target, const juce::XmlElement& document, const FileVersion& expected,
                         bool noOverwrite)
{
    return writeFileAtomically (target, toBinaryEnvelope (document), expected, noOverwrite).has_value();
}

bool editPresetXml (const juce::File& file, std::function<bool (juce::XmlElement&)> edit)
{
    for (int round = 0; round < 2; ++round)
    {
        const auto before = inspect (file);

        if (! before.isFile)
            return false;

        auto document = loadPresetXmlWithRetry (file);

        if (document == nullptr || ! edit (*document))
            return false;

        if (writeXmlAtomically (file, *document, versionOf (before), false))
            return true;

        if (versionOf (inspect (file)) == versionOf (before))
            return false;
    }

    return false;
}

juce::String checkWritableTarget (const juce::File& target)
{
    const auto entry = inspect (target);

    if (entry.isFolder)
        return "\"" + target.getFileName() + "\" is a folder on disk, not a preset. Move it or remove it, then try again.";

    if (entry.exists && ! entry.ownerCanWrite)
        return "\"" + target.getFileNameWithoutExtension() + "\" is locked (read-only). Unlock it, then save again.";

    return {};
}

bool moveToFreePath (const juce::File& from, const juce::File& to)
{
    if (samePath (from, to))
        return true;

    if (spellOneEntryInOtherCase (from, to))
        return renameCaseOnly (from, to);

    if (somethingExistsAt (to) || ! to.getFullPathName().startsWithChar ('/'))
        return false;

    return inspect (to.getParentDirectory()).isFolder && renameWithoutReplacing (from, to);
}

bool isTempName (const juce::String& name)
{
    const auto position = name.lastIndexOf (tempMarker);

    if (position <= 0)
        return false;

    const auto digits = name.substring (position + juce::String (tempMarker).length());

    if (digits.isEmpty() || digits.length() > 8)
        return false;

    for (auto c : digits)
        if (! isLowerHexDigit (c))
            return false;

    return true;
}

void removeStaleTemporaries (const juce::File& folder)
{
    if (! inspect (folder).isFolder)
        return;

    const auto staleBefore = juce::Time::currentTimeMillis() - staleTemporaryAgeMs;

    for (const auto& listed : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = listed.getFile();
        const auto entry = inspectEntryItself (file);

        if (entry.isFile && entry.lastWriteMs < staleBefore && isTempName (file.getFileNameWithoutExtension()))
            deleteIfSameInode (file, versionOf (entry));
    }
}
} // namespace q19p
