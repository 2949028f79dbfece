#include "editor/ModKeysCard.h"

ModKeysCard::ModKeysCard()
{
    setVisible (false);
}

void ModKeysCard::mouseDown (const juce::MouseEvent&)
{
    close();
}

juce::Point<int> ModKeysCard::getPreferredSize (int areaWidth, int areaHeight) const
{
    return { areaWidth * 4 / 5, areaHeight * 4 / 5 };
}

void ModKeysCard::close()
{
    setVisible (false);
    if (backdropComponent != nullptr)
        backdropComponent->setVisible (false);
    if (onClose)
        onClose();
}
