#pragma once

// The window width that the Default preset keeps for the editor's first size.
namespace q19p
{
constexpr int minStoredWindowWidth = 290;
constexpr int maxStoredWindowWidth = 16384;

// The width stored in the Default, or 0 when there is none or it is out of range.
int readDefaultWindowWidth();

// Stores the width in the Default, creating a width-only Default when there is none.
bool storeDefaultWindowWidth (int width);
} // namespace q19p
