#pragma once

#include "gui-shared/ClosingBackdrop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The menu the plug-in draws inside its own window: one or more pages of rows, one page shown at
    a time. Keys and the mouse move a highlight whose hint goes to the help line; choosing a row
    closes the menu and then hands its id to the opener. A click on the backdrop (the area given
    to show, outside the menu) closes it without a result.

    Laid out in the window's 580 x 559 logical space; the window gives the menu and its backdrop
    a scale transform. Message thread only.
*/
class InlineMenu : public juce::Component
{
public:
    /** One row. An id of -100 or less links to page (-id - 100). A default item is a separator. */
    struct Item
    {
        Item() = default;
        /** A choice or a page link. */
        Item (int itemId, juce::String itemText, bool isEnabled, bool isTicked, juce::String itemHint)
            : id (itemId), text (std::move (itemText)), enabled (isEnabled), ticked (isTicked), separator (false),
              hint (std::move (itemHint))
        {
        }

        static Item makeHeading (juce::String headingText);
        static Item makeSeparator() { return {}; }

        /** Whether the row can be highlighted and chosen. */
        bool isSelectable() const noexcept { return enabled && ! separator && ! heading; }
        bool isPageLink() const noexcept { return id <= -100; }
        int linkedPage() const noexcept { return -id - 100; }
        int height() const noexcept { return separator ? 7 : heading ? 18 : 22; }

        int id = 0;
        juce::String text;
        bool enabled = false;
        bool ticked = false;
        bool separator = true;
        bool heading = false;
        juce::String hint;
    };

    using Page = std::vector<Item>;
    using Pages = std::vector<Page>;
    using Backdrop = ClosingBackdrop;

    InlineMenu();

    /** Opens the menu on its first page at anchor, kept inside area (also the backdrop's bounds),
        both in the parent's coordinates. An empty page list leaves the menu as it was.
    */
    void show (juce::Component& parent, juce::Point<int> anchor, juce::Rectangle<int> area, Pages pages,
               std::function<void (int)> onResult);
    /** Hides the menu and its backdrop and drops the pages and the callback without calling it. */
    void close();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    Backdrop& getBackdrop() noexcept { return backdrop; }
    const Backdrop& getBackdrop() const noexcept { return backdrop; }
    int getPageIndex() const noexcept { return page; }
    int getSelectedRow() const noexcept { return selected; }
    const Pages& getPages() const noexcept { return pages; }

    /** Receives the hint of the highlighted row, or of a greyed row under the mouse, or an empty text. */
    std::function<void (const juce::String&)> onHint;

    static constexpr float itemFontHeight = 14.4f;
    static constexpr float headingFontHeight = 12.0f;

private:
    void showPage (int index);
    void updateBounds();
    int rowUnder (juce::Point<int>) const;
    int rowAt (juce::Point<int>) const;
    void moveSelection (int step);
    void reportHint();
    void choose (int id);
    void activate (const Item&);
    const Page& shownPage() const { return pages[(size_t) page]; }

    Backdrop backdrop;
    Pages pages;
    int page = 0;
    int selected = -1;
    int hovered = -1;   // the row under the mouse, selectable or not
    juce::Point<int> anchor;
    juce::Rectangle<int> area;
    std::function<void (int)> onResult;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineMenu)
};
