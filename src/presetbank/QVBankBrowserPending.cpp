// Placeholders of the bank actions while they are being built; each is removed with its action.
#include "presetbank/QVBankBrowser.h"


// trash
void QVBankBrowser::deleteSelected() {}
void QVBankBrowser::confirmTrashFolder (const juce::String&) {}
void QVBankBrowser::trashPreset (const juce::String&) {}
void QVBankBrowser::trashFolder (const juce::String&) {}
void QVBankBrowser::markLoadedPresetTrashed (const juce::String&, const juce::String&) {}
