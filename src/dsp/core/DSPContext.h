#pragma once

#include <vector>

namespace stk
{
// Something that follows the processing rate of a DSPContext.
class DSPClient
{
public:
    virtual ~DSPClient() = default;
    virtual void sampleRateChanged (double /*newRate*/, double /*oldRate*/) {}
};
} // namespace stk

// The processing rate shared by an engine's small per-sample stages, with the clients to tell
// when it changes. Set at prepare time only.
class DSPContext
{
public:
    // Ignored unless the rate is above 0 and new; otherwise stores it and tells every client in
    // the order they were added.
    void setSampleRate (double newRate);
    double getSampleRate() const noexcept { return sampleRate; }

    void setRateDivisor (int divisor) noexcept { rateDivisor = divisor; }
    int getRateDivisor() const noexcept { return rateDivisor; }

    void addClient (stk::DSPClient& client) { clients.push_back (&client); }

private:
    double sampleRate = 44100.0;
    int rateDivisor = 1;
    std::vector<stk::DSPClient*> clients;
};

// A one-pole low-pass state bound to a context: state := (1 - p) v + p state, run by its owner.
struct OnePoleLP : public stk::DSPClient
{
    explicit OnePoleLP (DSPContext& owner) noexcept : context (&owner) {}
    ~OnePoleLP() override = default;

    DSPContext* context;
    double p = 1.0;
    double state = 0.0;
};
