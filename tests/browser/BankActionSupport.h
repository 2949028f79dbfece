#pragma once

#include "browser/OpenBrowserFixture.h"
#include "presetbank/BankTree.h"

#include "editor/PluginEditor.h"
#include "presetbank/Favourites.h"
#include "presetbank/PresetNames.h"

#include <cerrno>
#include <map>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace presettest
{
using banktest::DiskTree;
using banktest::treeOf;

inline void makeLink (const juce::File& link, const juce::File& target)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}

// Whether anything stands at the path of exact bytes (a link is not followed).
inline bool existsAt (const std::string& path)
{
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0;
}

// " — " (an em dash between spaces), which leads a role's suffix in a name.
inline juce::String withRole (const juce::String& name, const juce::String& role)
{
    return name + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + role;
}

// The open browser with helpers for the bank actions: a folder outside the bank next to it, lists
// shown and selected as a click would, and the save panel typed into.
class BankActionFixture : public OpenBrowserFixture
{
protected:
    void SetUp() override
    {
        OpenBrowserFixture::SetUp();
        ASSERT_TRUE (q19p::saveFavourites ({}));
        outside = root.getSiblingFile ("Outside");
        banktest::removeTree (outside);
        banktest::writeBytes (outside.getChildFile ("Secret.Q19Preset"), banktest::envelope ("outside"));
    }

    void TearDown() override
    {
        banktest::removeTree (outside);
        OpenBrowserFixture::TearDown();
    }

    // The bank and the folder beside it: what any action may and may not have touched.
    DiskTree everything() const { return treeOf (root.getParentDirectory()); }

    BankLists& lists() { return browser->getLists(); }
    juce::String status() { return browser->getStatus().getText(); }
    int folderIndex (const juce::File& folder) { return lists().findFolderIndex (folder.getFullPathName()); }

    void showFolder (const juce::File& folder)
    {
        browser->refreshBank();
        lists().selectFolder (folderIndex (folder));
        lists().selectFolderRow (lists().currentFolder + BankLists::viewRows);
    }

    // Shows the preset's folder and selects its row, as a click on it would (without loading it).
    void selectPreset (const juce::File& preset)
    {
        showFolder (preset.getParentDirectory());
        lists().selectFileRow (rowOf (preset), false);
        lists().folderIsTarget = false;
        ASSERT_EQ (files().getSelectedRow(), rowOf (preset));
    }

    void load (const juce::File& preset)
    {
        selectPreset (preset);
        browser->getLoader().loadPresetAt (rowOf (preset), false);
        ASSERT_EQ (loadedPath(), preset.getFullPathName());
    }

    void type (juce::TextEditor& field, const juce::String& text) { field.setText (text, true); }
    void typeName (const juce::String& text) { type (savePanel().nameField, text); }
    void ok() { savePanel().okButton.onClick(); }

    void star (const juce::File& preset)
    {
        juce::String message;
        ASSERT_TRUE (q19p::toggleFavourite (preset, message)) << message;
    }

    // A preset with a stored channel mode, its name and description marked as the writer marks them.
    juce::File writeRolePreset (const juce::String& relativePath, int role, const juce::String& baseName,
                                const juce::String& note, const juce::StringArray& tags = {})
    {
        PresetData preset;
        preset.hasRole = true;
        preset.role = role;
        preset.name = q19p::applyRoleSuffix (baseName, true, role);
        preset.description = q19p::applyRoleSentence (note, true, role);
        preset.tags = tags;
        preset.values = { { ParamIDs::trim, 3.0f }, { ParamIDs::midside, (float) role } };
        const auto file = inBank (relativePath);
        EXPECT_TRUE (q19p::writePresetFile (file, preset, nullptr, {}, false));
        return file;
    }

    static PresetData readBack (const juce::File& file)
    {
        PresetData preset;
        EXPECT_TRUE (q19p::readPresetFile (file, preset)) << file.getFullPathName();
        return preset;
    }

    // The file system at the rename itself, after every check before it passed: refusing it with
    // the error, or another process removing the entry first.
    static q19p::FileStepHook renameRefusedWith (int error)
    {
        return [error] (q19p::FileStep step)
        {
            errno = step == q19p::FileStep::rename ? error : 0;
            return step != q19p::FileStep::rename;
        };
    }

    static q19p::FileStepHook removedAtRename (const juce::File& entry)
    {
        return [entry] (q19p::FileStep step)
        {
            if (step == q19p::FileStep::rename)
                entry.deleteRecursively();
            return true;
        };
    }

    // Fails every step of the given kind after the first `allowed` of them.
    static q19p::ScopedFileStepHook failAfter (q19p::FileStep failing, int allowed)
    {
        return q19p::ScopedFileStepHook ([failing, count = 0, allowed] (q19p::FileStep step) mutable
                                         { return step != failing || ++count <= allowed; });
    }

    juce::File outside;
};
} // namespace presettest
