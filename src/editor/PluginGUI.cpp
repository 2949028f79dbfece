#include "editor/PluginGUI.h"

#include "editor/EditorFonts.h"
#include "editor/EmbeddedPictures.h"
#include "editor/ParallelDecode.h"
#include "editor/WindowFit.h"
#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"

namespace
{
using SurfaceLayout::Kind;

bool isSliderKind (Kind kind) noexcept
{
    return kind == Kind::knob || kind == Kind::fader || kind == Kind::switch3 || kind == Kind::display;
}

// Stacked knobs the Mid/Side buttons choose between: the MS knob shows while its button is on.
const std::pair<const char*, const char*> stackedKnobs[] { { "trim", "involmsbtn" }, { "trimraw", "involmsbtn" },
                                                           { "outvol", "outvolmsbtn" }, { "outvolms", "outvolmsbtn" } };

// The limiter's read-outs show only while it is on.
bool isLimiterReadout (const juce::String& name)
{
    return name == "qv_q19_vslmtr_sldr" || name == "qv_q19_vslmtrrls_sldr";
}
} // namespace

PluginGUI::PluginGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p), pluginProcessor (p)
{
    EditorFonts::installAsDefault();
    setInterceptsMouseClicks (false, true);

    std::vector<Pictures::Blob> strips;
    for (const auto& control : SurfaceLayout::controls())
        strips.push_back (isSliderKind (control.kind) ? Pictures::sliderStrip (control.style) : Pictures::buttonStrip (control.style));
    decodeInParallel (strips);

    for (const auto& control : SurfaceLayout::controls())
    {
        if (isSliderKind (control.kind) && sliderFrames.count (control.style) == 0)
            sliderFrames[control.style] = Pictures::cutFrames (Pictures::load (Pictures::sliderStrip (control.style)),
                                                               SurfaceLayout::sliderFrameCount (control.style));

        if (control.kind != Kind::toggle)
            continue;

        auto look = std::make_unique<LAFs::ButtonLAF> (control.style);
        if (look->isVectorStyle())
        {
            auto button = std::make_unique<juce::ToggleButton>();
            // The A/B buttons are named by the window; every other control by its parameter id,
            // which is how hosts find the parameter under the mouse.
            if (! juce::String (control.name).startsWith ("tt_ab"))
                button->setName (control.name);
            button->setLookAndFeel (look.get());
            addAndMakeVisible (*button);
            vectorButtons[control.name] = std::move (button);
            looks.push_back (std::move (look));
        }
        else if (buttonFrames.count (control.style) == 0)
        {
            buttonFrames[control.style] = Pictures::cutFrames (Pictures::load (Pictures::buttonStrip (control.style)), 2);
        }
    }

    refreshButtonStates();
    startTimer (0, 30);
}

PluginGUI::~PluginGUI()
{
    for (auto& [name, button] : vectorButtons)
        button->setLookAndFeel (nullptr);
}

float PluginGUI::parameterProportion (const juce::String& id) const
{
    if (auto* parameter = pluginProcessor.getValueTreeState().getParameter (id))
        return parameter->getValue();
    return 0.0f;
}

bool PluginGUI::parameterIsOn (const juce::String& id) const
{
    return parameterProportion (id) >= 0.5f;
}

bool PluginGUI::isControlShown (const SurfaceLayout::Control& control) const
{
    const juce::String name (control.name);

    for (const auto& [knob, button] : stackedKnobs)
        if (name == knob)
            return parameterIsOn (button) == (name.endsWith ("raw") || name.endsWith ("ms"));

    if (isLimiterReadout (name))
        return parameterIsOn ("qv_q19_vslmtr_btn");

    return control.kind != Kind::hotSpot && control.kind != Kind::meter;
}

const juce::Image* PluginGUI::currentFrame (const SurfaceLayout::Control& control) const
{
    const auto& table = isSliderKind (control.kind) ? sliderFrames : buttonFrames;
    const auto found = table.find (control.style);
    if (found == table.end() || found->second.empty())
        return nullptr;

    const auto& frames = found->second;
    const auto last = (int) frames.size() - 1;

    if (! isSliderKind (control.kind))
        return &frames[(size_t) (control.bound && parameterIsOn (control.name) ? 1 : 0)];

    // The limiter display runs its frames backwards; the routing switch runs its position the
    // other way (DI at the top).
    auto proportion = parameterProportion (control.name);
    if (control.style == 22 || control.kind == Kind::switch3)
        proportion = 1.0f - proportion;
    return &frames[(size_t) juce::jlimit (0, last, juce::roundToInt (proportion * (float) last))];
}

juce::Rectangle<float> PluginGUI::pictureBounds (const SurfaceLayout::Control& control, juce::Rectangle<int> frame)
{
    const auto bounds = control.bounds.toFloat();
    if (! isSliderKind (control.kind) || frame.isEmpty())
        return bounds;

    // A slider's frame spans its full width at its top, in the strip's proportions.
    return bounds.withHeight (bounds.getWidth() * (float) frame.getHeight() / (float) frame.getWidth());
}

void PluginGUI::paint (juce::Graphics& g)
{
    const auto k = WindowFit::childScaleFor (getHeight());
    g.addTransform (juce::AffineTransform::scale (k));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (const auto& control : SurfaceLayout::controls())
    {
        if (vectorButtons.count (control.name) != 0 || ! isControlShown (control))
            continue;

        if (const auto* frame = currentFrame (control); frame != nullptr && frame->isValid())
            g.drawImage (*frame, pictureBounds (control, frame->getBounds()), juce::RectanglePlacement::stretchToFit);
    }
}

void PluginGUI::resized()
{
    const auto k = WindowFit::childScaleFor (getHeight());
    for (auto& [name, button] : vectorButtons)
        if (const auto* control = SurfaceLayout::find (name))
            button->setBounds (WindowFit::designToPixels (control->bounds, k));
}

float PluginGUI::valuesSignature() const
{
    float signature = 0.0f;
    int index = 1;
    for (auto* parameter : pluginProcessor.getParameters())
        signature += parameter->getValue() * (float) index++;
    return signature;
}

void PluginGUI::refreshButtonStates()
{
    for (auto& [name, button] : vectorButtons)
    {
        const auto* control = SurfaceLayout::find (name);
        button->setToggleState (control != nullptr && control->bound && parameterIsOn (name), juce::dontSendNotification);
        button->setVisible (name != "dualmonobtn" || pluginProcessor.getTotalNumInputChannels() >= 2);
    }
}

void PluginGUI::notifyHostOfStateChange()
{
    if (! pluginProcessor.takeHostStateChanged())
        return;

    // Audio Units hosts save a changed state only after a parameter moved.
    if (pluginProcessor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit
        || pluginProcessor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3)
    {
        if (auto* infoDump = pluginProcessor.getValueTreeState().getParameter (ParamIDs::infoDump))
        {
            infoDump->beginChangeGesture();
            infoDump->setValueNotifyingHost (1.0f);
            infoDump->setValueNotifyingHost (0.0f);
            infoDump->endChangeGesture();
        }
    }

    pluginProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void PluginGUI::timerCallback (int)
{
    notifyHostOfStateChange();

    if (const auto signature = valuesSignature(); signature != lastSignature)
    {
        lastSignature = signature;
        refreshButtonStates();
        repaint();
    }
}
