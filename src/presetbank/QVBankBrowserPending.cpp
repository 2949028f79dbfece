// Placeholders of the bank actions while they are being built; each is removed with its action.
#include "presetbank/QVBankBrowser.h"


// trash
void QVBankBrowser::deleteSelected() {}
void QVBankBrowser::confirmTrashFolder (const juce::String&) {}
void QVBankBrowser::trashPreset (const juce::String&) {}
void QVBankBrowser::trashFolder (const juce::String&) {}
void QVBankBrowser::markLoadedPresetTrashed (const juce::String&, const juce::String&) {}

// menus
juce::var QVBankBrowser::getDragSourceDescription (const juce::SparseSet<int>&) { return {}; }
juce::var QVBankBrowser::CatModel::getDragSourceDescription (const juce::SparseSet<int>&) { return {}; }
void QVBankBrowser::handleDrop (const juce::String&, int) {}
void QVBankBrowser::showPresetMenu (int, const juce::MouseEvent&) {}
InlineMenu::Page QVBankBrowser::buildPresetMenu (int) const { return {}; }
void QVBankBrowser::showFolderMenu (int, const juce::MouseEvent&) {}
void QVBankBrowser::showMenuForEvent (const juce::MouseEvent&, InlineMenu::Page, std::function<void (int)>) {}
void QVBankBrowser::showMenuAt (juce::Point<int>, InlineMenu::Page, std::function<void (int)>) {}
