#include "processor/ZUVGainReductionExtension.h"

#if JucePlugin_Build_VST3

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/funknown.h>
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <cstdint>
#include <cstring>

// Answers the gain-reduction query of a VST3 host. It lives as long as its processor, so it counts
// no references. getGainReductionValueInDb runs on the host's thread of choice and reads one atomic.
class ZUVGainReductionExtension final : public juce::VST3ClientExtensions,
                                        public Presonus::IGainReductionInfo
{
public:
    explicit ZUVGainReductionExtension (const std::atomic<float>& reported) : reportedDecibels (reported) {}

    // Only the gain-reduction interface is offered to the controller.
    int32_t queryIEditController (const Steinberg::TUID interfaceId, void** obj) override
    {
        return answer (obj, isSameId (interfaceId, Presonus::IGainReductionInfo_iid));
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override
    {
        return answer (obj, isSameId (interfaceId, Presonus::IGainReductionInfo_iid)
                                     || isSameId (interfaceId, Steinberg::FUnknown_iid));
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // 0 or negative; a value that is not a number reads as no reduction.
    double PLUGIN_API getGainReductionValueInDb() override
    {
        return -(double) std::max (0.0f, reportedDecibels.load());
    }

private:
    // Interface ids compare as two 64-bit halves.
    static bool isSameId (const Steinberg::TUID a, const Steinberg::TUID b) noexcept
    {
        std::uint64_t x[2], y[2];
        std::memcpy (x, a, sizeof (x));
        std::memcpy (y, b, sizeof (y));
        return x[0] == y[0] && x[1] == y[1];
    }

    Steinberg::tresult answer (void** obj, bool offered)
    {
        if (! offered)
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        auto* info = static_cast<Presonus::IGainReductionInfo*> (this);
        *obj = info;
        info->addRef();
        return Steinberg::kResultOk;
    }

    const std::atomic<float>& reportedDecibels;
};

std::unique_ptr<juce::VST3ClientExtensions> makeGainReductionExtension (const std::atomic<float>& reportedDecibels)
{
    return std::make_unique<ZUVGainReductionExtension> (reportedDecibels);
}

#else

std::unique_ptr<juce::VST3ClientExtensions> makeGainReductionExtension (const std::atomic<float>&)
{
    return {};
}

#endif
