/*
 * Starts hidden; closing also hides the backdrop and clears the hover hint.
 */
#include "editor/InlineMenu.h"

InlineMenu::InlineMenu()
{
    setVisible (false);
}

void InlineMenu::close()
{
    setVisible (false);
    if (backdropComponent != nullptr)
        backdropComponent->setVisible (false);
    if (onHover)
        onHover ({});
}
