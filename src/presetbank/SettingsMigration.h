#pragma once

// Moves settings files of earlier versions ("Q19 Zarith_*.settings" in ~/.config/Orvane/Q19 Zarith,
// then in ~/.config/Orvane) into the current settings folder. A file whose name is already taken
// there stays where it is; nothing is ever replaced and nothing is reported.
void migrateLegacySettingsFiles();
