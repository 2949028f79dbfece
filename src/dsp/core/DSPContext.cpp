/*
 * Stores a changed sample rate before telling the clients, so their callbacks already read it.
 */
#include "dsp/core/DSPContext.h"

void DSPContext::setSampleRate (double newRate)
{
    if (! (newRate > 0.0) || newRate == sampleRate)
        return;

    const auto oldRate = sampleRate;
    sampleRate = newRate;

    for (auto* client : clients)
        client->sampleRateChanged (newRate, oldRate);
}
