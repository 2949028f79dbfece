#pragma once

#include "browser/BrowserHint.h"
#include "browser/BrowserListBox.h"
#include "browser/HoldToMenu.h"
#include "gui-shared/InlineMenu.h"
#include "gui-shared/PointerTracker.h"
#include "presetbank/BankLists.h"
#include "presetbank/BankLoader.h"
#include "presetbank/BankPaths.h"
#include "presetbank/BankScanner.h"
#include "presetbank/FileOperations.h"
#include "presetbank/FolderContents.h"
#include "presetbank/PresetDetailsCache.h"
#include "presetbank/PresetRecords.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class InlineMenuHost;

/** The bank browser: a panel over the window's upper part with the bank's folders on the left and
    the presets of the chosen view on the right, a search row above, a hint line and six action
    buttons below. Everything inside is laid out from its width (scale width / 720).

    The lists' contents, their selection and the loading steps live in BankLists and BankLoader;
    this component shows them and turns clicks into their operations. Message thread only.
*/
class QVBankBrowser : public juce::Component,
                      public juce::DragAndDropContainer,
                      private juce::Timer,
                      public juce::ListBoxModel
{
public:
    /** The palette word of a lit star: a starred preset's row and the favourites filter while on. */
    static constexpr int favouriteStarWord = 49;
    /** The folder list's row of the search results (row 0 is Favorites, folders follow). */
    static constexpr int searchRow = 1;

    //==============================================================================
    /** The browser's own look: buttons, toggles, fields, lists and scroll bars in palette colours. */
    class BrowserLAF : public juce::LookAndFeel_V4
    {
    public:
        BrowserLAF();
        void applyPalette();
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    };

    /** The panels' OK (accented) and CANCEL buttons: a rounded box in the button's own colours. */
    class EdgeButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        explicit EdgeButtonLAF (bool accented) : accent (accented) {}
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;

    private:
        bool accent;
    };

    /** Draws a five-pointed star in place of a button's text. */
    class GlyphFitLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    /** The model of the folder list "cats". */
    class CatModel : public juce::ListBoxModel
    {
    public:
        QVBankBrowser* owner = nullptr;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void backgroundClicked (const juce::MouseEvent&) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;
    };

    /** Lies behind the open browser over the whole window and closes the browser on a click. */
    class OutsideCatcher : public juce::Component,
                           private juce::Timer
    {
    public:
        explicit OutsideCatcher (QVBankBrowser& owner);

        void mouseDown (const juce::MouseEvent&) override;
        void visibilityChanged() override;
        bool hitTest (int x, int y) override;

        juce::uint32 rearmUntil = 0; // millisecond counter; 0 = none

    private:
        friend class QVBankBrowser;
        void timerCallback() override;
        bool isRearmed() const;

        QVBankBrowser& owner;
    };

    class SavePanel;
    class WarningInlinePanel;
    class SaveScrim;

    //==============================================================================
    explicit QVBankBrowser (PluginProcessor& processor);
    ~QVBankBrowser() override;

    void setOpen (bool open);
    /** Loads the next (+1) or previous (-1) preset. */
    void stepPreset (int step);

    void setLoadedName (const juce::String& name) { loader.loadedName = name; }
    const juce::String& getLoadedName() const noexcept { return loader.loadedName; }
    /** Hides the save panel and clears the panel flags. */
    void hideSavePanel();
    /** True while one of the browser's own panels (save or confirmation) is showing. */
    bool isInlinePanelVisible() const noexcept;

    //============================================================================== panels
    /** Asks in the confirmation panel; OK hides it and runs onConfirm, CANCEL only hides it. */
    void showWarning (const juce::String& message, std::function<void()> onConfirm);
    /** Puts the save panel into its plain state, hidden, after remembering the focus. */
    void dismissPanelStatus();
    void resetSavePanel();
    /** Opens the save panel for SAVE (the loaded preset's name, fixed) or SAVE AS (a new name). */
    void openSavePanel (bool saveAs);
    /** Shows the blurred picture of the browser behind the open panel, or hides it. */
    void updateScrim (bool show);
    /** Keeps the focused list or field to give the focus back when a panel closes. */
    void rememberFocus();
    void restoreFocus();
    SavePanel& getSavePanel() noexcept { return *savePanel; }
    WarningInlinePanel& getWarningPanel() noexcept { return *warningPanel; }
    SaveScrim& getScrim() noexcept { return *scrim; }

    //============================================================================== saving
    void refreshFixedSaveName();
    void refreshRoleText();
    /** The save panel's OK for SAVE and SAVE AS: validates, then saves. */
    void confirmSave (bool saveAs);
    void savePreset (const juce::String& name, const juce::String& description, const juce::String& tagsText,
                     bool dropRole, bool saveAs);
    /** Rewrites the Default preset in the bank root from the current sound. */
    void saveStartupDefault();

    //============================================================================== renaming, folders, moves
    void openRename();
    void openRenameFolderPanel (const juce::String& folder);
    void renamePreset (const PresetData& preset, const juce::String& path, const juce::String& oldName,
                       juce::int64 openTime);
    void openNewFolderPanel();
    /** The folder panel's OK: creates a folder, or renames the one being renamed. */
    void createOrRenameFolder();
    void moveFolder (const juce::String& folder, int destinationIndex);
    void movePreset (const juce::String& path, int destinationIndex);
    /** True where a click on the hint line opens RENAME for the selected preset. */
    bool overClickableDescription (juce::Point<int> position) const;
    /** The browser's own mouse moves and releases (not its children's): the clickable description. */
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    //============================================================================== deleting
    void deleteSelected();
    /** Asks, after the preamble, whether to move the folder to the Trash, counting what it holds now. */
    void confirmTrashFolder (const juce::String& folder, const juce::String& preamble = {});
    void trashPreset (const juce::String& path);
    /** Takes the folder only while it holds what the question counted; otherwise asks again. */
    void trashFolder (const juce::String& folder, const q19p::FolderContents& counted);
    /** The loaded preset's file went to the Trash: the processor remembers it as missing. */
    void markLoadedPresetTrashed (const juce::String& path, const juce::String& name);

    //============================================================================== description, tags, menus
    void openEditDescription();
    void editDescriptionAndTags (const juce::String& path);
    /** The bank's tags by use: folded tag and count, most used first, and each tag as first written. */
    void collectBankTags (std::vector<std::pair<juce::String, int>>& counts,
                          std::map<juce::String, juce::String>& displayForms) const;
    void buildTagMenu (const juce::String& path, InlineMenu::Page& items, juce::StringArray& tagList) const;
    void showTagMenu (const juce::String& path, juce::Point<int> anchorInWindow);
    void handleTagMenuChoice (const juce::String& path, const juce::StringArray& tagList, int id);
    /** Adds the tag when the preset lacks it, else removes it. */
    void setPresetTag (const juce::String& path, const juce::String& tag);

    /** A preset or folder dropped on a row of "cats" (-1: below the rows). */
    void handleDrop (const juce::String& description, int catsRow);
    /** The context menu of "files" for a row, or for the empty area (-1). */
    void showPresetMenu (int row, const juce::MouseEvent&);
    InlineMenu::Page buildPresetMenu (int row) const;
    /** A choice of the preset menu that was opened for path (empty without a row) in targetFolder. */
    void handlePresetMenuChoice (int id, const juce::String& path, const juce::String& targetFolder, bool hasRow);
    /** The context menu of "cats" for a row, or for the empty area (-1). */
    void showFolderMenu (int catsRow, const juce::MouseEvent&);
    InlineMenu::Page buildFolderMenu (int catsRow) const;
    void handleFolderMenuChoice (int id, const juce::String& folder, bool hasFolder);
    /** A choice of the menu of the Favorites and Search rows. */
    void handleBankMenuChoice (int id);
    void showMenuForEvent (const juce::MouseEvent&, InlineMenu::Page items, std::function<void (int)> onResult);
    void showMenuAt (juce::Point<int> pointInWindow, InlineMenu::Page items, std::function<void (int)> onResult);

    //============================================================================== keys
    /** The browser's one key handler; source is "cats", "files" or the search field, or null
        when the browser itself received the key. True when the key was used.
    */
    bool handleKey (const juce::KeyPress& key, juce::Component* source);
    /** The next field or button of the open panel that Tab moves to; null when none. */
    juce::Component* nextPanelFocus (juce::Component* current, bool forward);
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

    /** Shows a message in the hint line for a while, or in the window's help line while hidden. */
    void showStatus (const juce::String& text);
    /** The text the hint line shows now: the status, else the hover text, else the selected
        preset's text, else the default hint. */
    juce::String getHintText() const;
    BrowserStatus& getStatus() noexcept { return status; }
    /** The hint line's text when nothing is hovered or selected and no status shows. */
    juce::String buildDefaultHint() const;
    /** The hover text for a point in the browser's coordinates (the mouse's, at each tick). */
    juce::String hoverTextAt (juce::Point<int> position);
    /** A preset's name with its tags and description, from the bank's index while it holds the file
        as it is now, else from a background read of the file (the name alone until it arrives). */
    juce::String presetHoverText (const juce::String& path);
    /** The save panel's help for the field under a point in the panel's coordinates. */
    juce::String panelHelpAt (juce::Point<int> position) const;
    BrowserStatus& getPanelStatus() noexcept { return panelStatus; }
    /** Run the checks of a tag list or description; a fault is shown as a status and gives false. */
    bool checkTags (const juce::String& tagText);
    bool checkDescription (const juce::String& text);

    /** Re-reads the folder list and the shown view from the disk; the favourites too, unless an
        action hands over the list it has just stored. */
    void refreshBank (const std::optional<juce::StringArray>& storedFavourites = std::nullopt);
    /** Lists the presets whose words match the search field's, or leaves the search view when it is empty. */
    void runSearch();
    q19p::BankScanner& getScanner() noexcept { return scanner; }
    /** Starts a background pass over the bank, which also looks for the starred presets, unless
        one is running; true when it started one. */
    bool startScanPass();
    SearchEditor& getSearchField() noexcept { return search; }
    /** Selects the row of the processor's current preset, showing its folder first. */
    void selectLoadedPreset();
    bool selectFileRowByPath (const juce::String& path);
    void focusFileList (bool selectFirst);
    /** The nearest plug-in window among the parents; null when none. */
    InlineMenuHost* findEditor() const;

    std::array<juce::TextButton*, 6> getActionButtons() noexcept;
    BankLists& getLists() noexcept { return lists; }
    BankLoader& getLoader() noexcept { return loader; }
    BrowserListBox& getFileList() noexcept { return files; }
    CatListBox& getFolderList() noexcept { return cats; }
    HoldToMenu& getFileHold() noexcept { return filesHold; }
    HoldToMenu& getFolderHold() noexcept { return catsHold; }
    juce::TextButton& getStar() noexcept { return star; }
    OutsideCatcher& getOutsideCatcher() noexcept { return catcher; }

    /** The square of a preset row in which its star is painted and clicked. */
    static juce::Rectangle<int> starBox (int rowHeight);
    bool hitsRowStar (int row, const juce::MouseEvent&) const;

    //============================================================================== juce::ListBoxModel of "files"
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    //==============================================================================
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    /** The dragged row's picture is a window of its own that fades out after the drop; a display
        without a compositor may keep its last picture on the window beneath, so the whole window
        is painted afresh once the fade is over.
    */
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;
    static constexpr int dragPictureFadeMs = 120; // JUCE's fade of a dropped drag picture

    std::function<void (const juce::String&)> onPresetLoaded;
    std::function<void (const juce::String&)> onPresetRenamed;
    std::function<void (const juce::String&)> onHiddenStatus;
    std::function<bool (const juce::String&)> fitsHelpLine;

    bool renamingPreset = false;
    bool editingDescription = false;
    bool folderPanel = false;
    juce::String renamingFolder;  // the folder the folder panel renames; empty when it creates one
    juce::String newFolderParent; // the folder that receives a new folder

private:
    void timerCallback() override;
    // The save panel's name field made read-only, in the fixed-name colour, with its label.
    void showFixedName (const juce::String& name, const juce::String& label);
    // What the mode switch calls a stored mode value as loading sets it; empty without that switch.
    juce::String modeText (float storedMode) const;
    // The mode loading a preset without a role sets; empty for a role preset and for a tone preset,
    // which stores no mode and leaves each instance's mode as it is.
    juce::String modeSetByLoading (const PresetData& preset) const;
    // The RENAME and EDIT panels' line on the file's stored role, with roleNote after a role.
    juce::String storedRoleLine (const PresetData& preset, const juce::String& roleNote) const;
    void fillDescriptionAndTags (const juce::String& description, const juce::StringArray& tags);
    // Shows the filled save panel in front and focuses one of its fields.
    void showSavePanel (juce::Component& fieldToFocus);
    // The status of a failed write: the save check's own refusal when it has one now (the name was
    // taken or the loaded file changed meanwhile), else why the file cannot be written, else fallback.
    juce::String saveFailureMessage (const juce::File& loaded, juce::int64 loadedTime, bool saveAs,
                                     const juce::String& name, const juce::File& file, const juce::String& fallback) const;
    // Rewrites a preset file in place through rewrite; the loaded preset and the A/B slots that
    // recorded the file's previous version take its new time. A failure is shown as a status: the
    // refusal that rewrite gave, else why the file cannot be written, else failureMessage.
    bool rewriteInPlace (const juce::File& file, const std::function<bool (juce::String& refusal)>& rewrite,
                         const juce::String& failureMessage);
    // The selected preset's text and the favourites or search view after one of its files changed.
    void refreshAfterEdit();
    void openTagMenuForSelection();
    void wireLists();
    void wireLoader();
    void wirePanels();
    void wireKeys();
    void applyColours();
    void applyPanelColours();
    void layoutPanels();
    void panelVisibilityChanged (bool shown, std::initializer_list<juce::Component*> buttons);
    void placeScrimBehindPanel();
    juce::Component* visiblePanel() const noexcept;
    bool isInsidePanel (const juce::Component*) const;
    bool handlePanelKey (const juce::KeyPress&);
    bool handleFileListKey (const juce::KeyPress&);
    void focusCurrentView();
    void updateOutsideCatcher();
    void deliverHold (juce::ListBox&, juce::ListBoxModel&, const juce::MouseEvent&);
    void starDroppedPreset (const juce::String& path);
    /** Selects the row that holds path for an action on the selected preset; reports and gives -1 when none does. */
    int selectMenuRow (const juce::String& path, const juce::String& notDone);
    /** Opens a folder of the bank (or the bank itself) in the desktop's file manager. */
    void openInFileManager (const juce::String& folder);
    /** Where the window's in-window menu stood when it was last shown, in the window's coordinates. */
    juce::Point<int> lastMenuPosition() const;
    void folderKeySelection (int row);
    /** What follows a move to the Trash: the loaded preset and the go-back record. */
    void followTrashedEntry (const juce::File& trashed);
    /** A folder that exists as itself (not a link) strictly inside the bank, so DELETE may take it. */
    bool isTrashableFolder (const juce::File& folder) const;
    /** After a folder deletion, or its refusal because it is gone: the parent shows, presets are the target. */
    void showParentOfTrashedFolder (const juce::String& folder, const std::optional<juce::StringArray>& storedFavourites = std::nullopt);
    void toggleStar (int row);
    /** Rebuilds the favourites or search view later on the message thread, keeping the selection. */
    void requestViewRefresh();
    void refreshCurrentView();
    void clearSearch();
    /** The processor's current preset while its file is there; empty otherwise. */
    juce::String loadedPresetPath();
    /** Selects the row of the loaded preset at path where the shown view lists it, remembering its
        neighbours for the bar's arrows; false when the view does not list it. */
    bool selectLoadedRow (const juce::String& path);
    void passAdopted (const q19p::BankScanner::Adoption&);
    /** Takes the stars a pass found without their presets off the list, and shows the list so. */
    void pruneStarsOfMissingPresets (const juce::StringArray& missingStars);
    void reloadChangedFavourites();
    juce::Rectangle<int> hintStrip() const;
    // Renaming, folders and moves.
    /** The folder panel in its plain NEW FOLDER form, for the folder shown on the left. */
    void showFolderPanel();
    void renameFolderFromPanel();
    void reportRenamedPresetGone (const juce::File& file, const juce::String& oldName);
    /** A new name that still holds the "?" standing for bytes of the old name that are not text:
        says so and gives true, since "?" cannot be in a name. */
    bool refuseStandInsFromOldName (const juce::String& newName, const juce::String& oldName);
    /** True when folders[folderIndex] is the bank root or a real folder inside the bank; else
        reports that nothing was moved and re-reads the lists. */
    bool checkDestinationFolder (int folderIndex);
    struct MoveOutcome
    {
        int stars = 0; // moveFavourites' count: negative for stars that cannot follow
        juce::String favMessage;
        std::optional<juce::StringArray> storedFavourites; // the list as the move left it, when it was read
    };
    /** Moves a preset or folder into folders[destinationIndex] without replacing anything; the
        followers run and that folder is shown. When something stands at target it reports
        takenText; when the move fails, failedText and what happened. Either changes nothing and
        gives no outcome. */
    std::optional<MoveOutcome> moveIntoFolder (const juce::File& source, const juce::File& target, int destinationIndex,
                                               const juce::String& takenText, const juce::String& failedText);
    /** The current preset (renamed to newName when given), A/B identities and go-back record follow a move. */
    void followMovedEntry (const juce::File& from, const juce::File& to, const juce::String& newName);
    /** Shows the folder in the folder view and highlights its row. */
    void showFolderAt (const juce::File& folder);
    /** Where the pointer is in the browser, from its events; a point outside it when it is elsewhere. */
    juce::Point<int> pointerPosition() const;
    void updateHoverText();
    // A background read of a preset file came back: the hover line may name its details now.
    void presetDetailsArrived();
    void updatePanelHelp();
    /** The help code of the save panel's name field in the panel's present mode. */
    int nameFieldHelpCode() const;
    juce::String controlHoverText (juce::Point<int> position) const;
    float scale() const noexcept { return (float) getWidth() / 720.0f; }
    int scaled (float k) const noexcept;

    BrowserLAF browserLook;
    juce::Component::SafePointer<juce::Component> focusToRestore;
    PluginProcessor& pluginProcessor;
    CatListBox cats { "cats" };
    BrowserListBox files { "files", this };
    CatModel catModel;
    HoldToMenu filesHold, catsHold;
    juce::TextButton newFolderButton { "NEW FOLDER" }, saveButton { "SAVE" }, saveAsButton { "SAVE AS" },
        renameButton { "RENAME" }, deleteButton { "DELETE" }, closeButton { "CLOSE" };
    BankLists lists;
    BankLoader loader { pluginProcessor, lists };

    // Click bookkeeping of "files", written by selectedRowsChanged.
    int previousSelectedRow = -1;
    int lastSelectedRow = -1;
    bool selectionChangedByPress = false;
    juce::int64 selectionPressTime = 0;
    int rowLoadedByClick = -1; // the row a single click loaded, until the next double-click

    BrowserStatus status;
    BrowserStatus panelStatus; // a status shown in the open save panel's help line too
    juce::String hoverText;
    PointerTracker pointer { *this };
    q19p::PresetDetailsCache presetDetails { [this] { presetDetailsArrived(); } };

    SearchEditor search;
    juce::TextButton tagsButton { "TAGS" };
    GlyphFitLAF starLook;
    juce::TextButton star { juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) };
    bool favouritesOnly = false;
    juce::Label countLabel;
    std::unique_ptr<SavePanel> savePanel;
    std::unique_ptr<SaveScrim> scrim;
    OutsideCatcher catcher { *this };
    std::unique_ptr<WarningInlinePanel> warningPanel;
    // The path the description panel edits and the version it was read from (message thread).
    juce::String descriptionEditPath;
    q19p::FileVersion descriptionEditVersion;
    int dragHoverRow = -1;
    int tickCount = 0;

    // Repaints the window once a dropped drag picture has faded (see dragOperationEnded); owned, so
    // it never fires for a browser that is gone.
    struct WindowRepaintAfterDrag : private juce::Timer
    {
        explicit WindowRepaintAfterDrag (juce::Component& browserToUse) : browser (browserToUse) {}
        void start() { startTimer (2 * dragPictureFadeMs); }
        void timerCallback() override
        {
            stopTimer();
            if (auto* window = browser.getTopLevelComponent())
                window->repaint();
        }
        juce::Component& browser;
    } repaintAfterDrag { *this };

    q19p::BankScanner scanner { q19p::getBankRoot() }; // last: its pass is stopped and joined first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVBankBrowser)
};
