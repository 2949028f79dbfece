#pragma once

#include "editor/EmbeddedPictures.h"

#include <vector>

/** Decodes embedded pictures into the image cache on several threads at once and waits for them,
    so that a window opening with a cold cache does not decode its film strips one after another.
    Later loads of the same pictures are cache hits. Call from the message thread.
*/
void decodeInParallel (const std::vector<Pictures::Blob>& pictures);
