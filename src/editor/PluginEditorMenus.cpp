// The gear menu, the user guides and the editor's entry points to the in-window menu.

#include "browser/QVBankBrowser.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "gui-shared/ExternalLauncher.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/BankPaths.h"
#include "presetbank/DefaultWindowWidth.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GuiSettings.h"
#include "vocabulary/Identifiers.h"

#include <cmath>

namespace
{
// Builds the two gear-menu pages from the current settings and the guides found on disk, shows
// them inside the window and carries out the chosen item. The item's id ties this together:
// gearMenuPages puts it in, the callback from buildGearMenu receives it, and handleGearMenuItem
// turns it into an action. showInlineMenuPages converts the anchor point into the menu's scaled
// space, for the gear button and for callers of showInlineMenu alike. Failed launches and the
// outcome of storing a default size are reported in the help line.
enum GearMenuId
{
    aboutId = 1,
    englishPrintId = 4,
    germanPrintId = 6,
    japanesePrintId = 8,
    englishDarkId = 11,
    germanDarkId = 13,
    japaneseDarkId = 15,
    presetFolderId = 17,
    defaultSizeId = 18,
    quickGuideId = 19,
    helpLineId = 28,
    signalPathId = 29,
    modKeysId = 31,
    mouseWheelId = 32,
    // Negative ids link the pages: -100 goes with the first and -101 with the second, in the order
    // gearMenuPages returns them. handleGearMenuItem has no case for them.
    firstPageLink = -100,
    manualsPageLink = -101
};

// One row serves both the building of the manuals page and the dispatch of a click, so a guide
// added to the table needs no case in the switch, only an id of its own.
struct GuideRow
{
    int id;
    const char* language;
    bool forScreen;
};

// Each language's screen guide, then its paper guide; the screen guide's tag ends in "_D".
constexpr GuideRow guideRows[] { { englishDarkId, "EN", true },  { englishPrintId, "EN", false },
                                 { germanDarkId, "DE", true },   { germanPrintId, "DE", false },
                                 { japaneseDarkId, "JA", true }, { japanesePrintId, "JA", false } };

juce::String guideTag (const GuideRow& row)
{
    return juce::String (row.language) + (row.forScreen ? "_D" : "");
}

bool isInstalledGuide (const juce::File& guide)
{
    // The empty File that userGuideFile returns without a bank is ruled out before the disk is
    // asked.
    return guide != juce::File() && guide.hasFileExtension ("pdf") && q19p::inspect (guide).isFile;
}

InlineMenu::Item choice (int id, const juce::String& text, bool enabled = true, bool ticked = false)
{
    return { id, text, enabled, ticked, gearMenuHintFor (id) };
}
} // namespace

//==============================================================================
InlineMenu::Pages PluginEditor::gearMenuPages() const
{
    // Both switches are read while the pages are built, so the labels and ticks are right for this
    // opening only; a later change shows when the menu is built again.
    const auto helpLineOn = HelpLine::isEnabled();
    const auto wheelOn = GuiSettings::wheelEnabled();

    InlineMenu::Page main {
        choice (aboutId, "About"),
        { manualsPageLink, "Manuals", true, false, "Lists the one-page summary and the user guides." },
        choice (modKeysId, "Mod Keys"),
        { signalPathId, "Signal Path", true, false, "Shows the order of the stages, at the default settings." },
        choice (helpLineId, helpLineOn ? "Help line is ON" : "Help line is OFF", true, helpLineOn),
        choice (mouseWheelId, wheelOn ? "Mouse Wheel is ON" : "Mouse Wheel is OFF", true, wheelOn),
        choice (presetFolderId, "Open Preset Folder"),
        choice (defaultSizeId, "Set Default Size"),
    };

    InlineMenu::Page manuals {
        { firstPageLink, "<  Back", true, false, "Shows the first page again." },
        InlineMenu::Item::makeHeading ("Manuals"),
        choice (quickGuideId, "Quick Guides"),
        InlineMenu::Item::makeSeparator(),
    };

    for (const auto& row : guideRows)
    {
        const auto installed = isInstalledGuide (userGuideFile (guideTag (row)));
        auto item = choice (row.id, juce::String (row.language) + (row.forScreen ? " - Dark" : " - Print"), installed);
        // A missing guide stays listed but disabled, and its hint says so instead of describing
        // the guide.
        if (! installed)
            item.hint = missingGuideHintFor (row.id);
        manuals.push_back (std::move (item));
    }

    return { main, manuals };
}

void PluginEditor::buildGearMenu()
{
    // The point is the gear button's lower left corner, in the button's own coordinates.
    showInlineMenuPages (gear, { 0, gear.getHeight() }, gearMenuPages(), [this] (int id) { handleGearMenuItem (id); });
}

void PluginEditor::showInlineMenuPages (juce::Component& anchor, juce::Point<int> point, InlineMenu::Pages pages,
                                        std::function<void (int)> onResult)
{
    // Compares addresses, so only the gear button itself counts as the opener; isGearMenuOpen
    // relies on this.
    menuOpenedByGear = &anchor == &gear;
    // The scale is a divisor below, so a zero or negative one is replaced by 1.
    const auto scale = overlayScale > 0.0f ? overlayScale : 1.0f;
    const auto inEditor = getLocalPoint (&anchor, point).toFloat();
    // Window pixels become logical units, because the transform multiplies them again: at scale
    // 1.5, x = 300 becomes 200.
    const juce::Point<int> logical (juce::roundToInt (inEditor.x / scale), juce::roundToInt (inEditor.y / scale));

    const auto transform = juce::AffineTransform::scale (scale);
    menu.setTransform (transform);
    menu.getBackdrop().setTransform (transform);

    // The menu stays above the help line.
    const auto top = juce::jlimit (1, WindowFit::baseHeight, (int) std::floor (helpStripBounds().getY() / scale));

    // An anchor below the help line's top is pulled up to it. With the strip at pixel 810 and
    // scale 1.5, top is 540, so a logical y of 550 becomes 540.
    menu.show (*this, { logical.x, std::min (top, logical.y) }, { 0, 0, WindowFit::normalBase, top }, std::move (pages),
               std::move (onResult));
}

void PluginEditor::showInlineMenu (juce::Component& anchor, juce::Point<int> point, InlineMenu::Page page,
                                   std::function<void (int)> onResult)
{
    showInlineMenuPages (anchor, point, { std::move (page) }, std::move (onResult));
}

void PluginEditor::handleGearMenuItem (int id)
{
    // Guide ids are looked up in the table first, since the switch below does not know them.
    for (const auto& row : guideRows)
    {
        if (row.id == id)
        {
            openUserGuide (userGuideFile (guideTag (row)));
            return;
        }
    }

    switch (id)
    {
        case aboutId: showAbout(); break;
        case modKeysId: showModKeys(); break;
        case signalPathId: toggleSignalPath(); break;
        case helpLineId: toggleHelpLine(); break;
        case mouseWheelId: toggleMouseWheel(); break;
        case presetFolderId: openPresetFolder(); break;
        case defaultSizeId: setDefaultSize(); break;
        case quickGuideId: openQuickGuide(); break;
        default: break;
    }
}

//==============================================================================
juce::File PluginEditor::userGuideFile (const juce::String& tag)
{
    // The guides sit beside the bank: Documents/Orvane/Q19 Zarith/User Guides.
    const auto bankRoot = q19p::getBankRoot();
    if (bankRoot == juce::File())
        return {};

    // The folder is a sibling of the bank root, not inside it; the tag "DE_D" gives a file name
    // ending in "User Guide-DE_D.pdf".
    return bankRoot.getSiblingFile ("User Guides").getChildFile (ProductStrings::productName + " User Guide-" + tag + ".pdf");
}

void PluginEditor::openUserGuide (const juce::File& guide)
{
    // Checked again at the click, as the file may have gone since the menu was built.
    if (isInstalledGuide (guide))
        reportIfNotOpened (ExternalLauncher::open (guide.getFullPathName()), "MANUALS - could not open that guide: ");
    else
        showTimedMessage (missingGuideMessage, timedMessageMs);
}

void PluginEditor::openQuickGuide()
{
    if (juce::String (quickGuideAddress).isNotEmpty())
        reportIfNotOpened (ExternalLauncher::open (quickGuideAddress), "MANUALS - could not open the quick guide: ");
}

void PluginEditor::reportIfNotOpened (const juce::Result& opened, const juce::String& whatFailed)
{
    if (opened.failed())
        showTimedMessage (whatFailed + opened.getErrorMessage() + ".", timedMessageMs);
}

void PluginEditor::toggleMouseWheel()
{
    // A failed write leaves the switch changed for this process.
    GuiSettings::setWheelEnabled (! GuiSettings::wheelEnabled());
}

void PluginEditor::openPresetFolder()
{
    if (const auto root = q19p::getBankRoot(); root != juce::File() && q19p::inspect (root).isFolder)
        reportIfNotOpened (ExternalLauncher::open (root.getFullPathName()), "PRESETS - could not open the preset folder: ");
}

void PluginEditor::setDefaultSize()
{
    storeWidthInState();

    // With the browser open the window is wider than its faceplate, so the design width is stored:
    // a 1440 x 1118 window gives 1160, not 1440.
    const auto width = wideLayout ? getDesignWidth() : getWidth();
    const auto stored = q19p::storeDefaultWindowWidth (width);

    if (stored)
    {
        {
            // The rewrite of a loaded Default is ours: it must not count as a change from outside.
            const juce::ScopedLock lock (pluginProcessor.getPresetLock());
            // The lock is held across the comparison and the call, so path and name belong to the
            // same preset. Any other loaded preset is left alone.
            const auto current = pluginProcessor.getCurrentPresetPath();
            if (current != juce::File() && current.getFullPathName().equalsIgnoreCase (q19p::getDefaultPresetFile().getFullPathName()))
                pluginProcessor.setCurrentPresetFile (current, pluginProcessor.getCurrentPresetName());
        }

        if (browser->isVisible() && ! browser->isInlinePanelVisible())
            browser->refreshBank();
    }

    // Sent even when the default could not be written, because storeWidthInState has already put
    // the width into the session.
    pluginProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));

    if (stored)
        showTimedMessage ("SIZE - new windows open " + juce::String (width) + " pixels wide.", timedMessageMs);
    else
        showTimedMessage ("SIZE - could not write the Default preset. The default size was NOT changed.", timedMessageMs);
}
