// Placeholders of the bank actions while they are being built; each is removed with its action.
#include "presetbank/QVBankBrowser.h"

// save
void QVBankBrowser::refreshFixedSaveName() {}
void QVBankBrowser::confirmSave (bool) {}
void QVBankBrowser::savePreset (const juce::String&, const juce::String&, const juce::String&, bool, bool) {}
void QVBankBrowser::saveStartupDefault() {}
void QVBankBrowser::openEditDescription() {}
void QVBankBrowser::editDescriptionAndTags (const juce::String&) {}
// Both containers stay as the caller passed them, so entries already in them are kept.
void QVBankBrowser::collectBankTags (std::vector<std::pair<juce::String, int>>&, std::map<juce::String, juce::String>&) const {}
// Page and string array come back unchanged, in step with handleTagMenuChoice, which ignores every
// choice.
void QVBankBrowser::buildTagMenu (const juce::String&, InlineMenu::Page&, juce::StringArray&) const {}
void QVBankBrowser::showTagMenu (const juce::String&, juce::Point<int>) {}
void QVBankBrowser::handleTagMenuChoice (const juce::String&, const juce::StringArray&, int) {}
void QVBankBrowser::setPresetTag (const juce::String&, const juce::String&) {}

// rename
void QVBankBrowser::openRename() {}
void QVBankBrowser::openRenameFolderPanel (const juce::String&) {}
void QVBankBrowser::renamePreset (const PresetData&, const juce::String&, const juce::String&, juce::int64) {}
void QVBankBrowser::openNewFolderPanel() {}
void QVBankBrowser::createOrRenameFolder() {}
void QVBankBrowser::moveFolder (const juce::String&, int) {}
void QVBankBrowser::movePreset (const juce::String&, int) {}
// False for every point, so no position counts as a clickable description.
bool QVBankBrowser::overClickableDescription (juce::Point<int>) const { return false; }

// menus
juce::var QVBankBrowser::getDragSourceDescription (const juce::SparseSet<int>&) { return {}; }
// A void var tells JUCE's list box that these rows cannot be dragged, so no drag starts from them.
juce::var QVBankBrowser::CatModel::getDragSourceDescription (const juce::SparseSet<int>&) { return {}; }
void QVBankBrowser::handleDrop (const juce::String&, int) {}
void QVBankBrowser::showPresetMenu (int, const juce::MouseEvent&) {}
// Gives a Page made from empty braces, whatever the row.
InlineMenu::Page QVBankBrowser::buildPresetMenu (int) const { return {}; }
void QVBankBrowser::showFolderMenu (int, const juce::MouseEvent&) {}
// The page and the callback are taken by value and dropped on return: the callback is never
// called, so a caller must not wait for a choice.
void QVBankBrowser::showMenuForEvent (const juce::MouseEvent&, InlineMenu::Page, std::function<void (int)>) {}
// As in showMenuForEvent, the callback is let go without a call, and whatever it captured by value
// is released with it.
void QVBankBrowser::showMenuAt (juce::Point<int>, InlineMenu::Page, std::function<void (int)>) {}
