/*
 * Builds the plug-in window from the rows of SurfaceLayout: a slider or toggle and its look are
 * made per row, stored by name, bound to the parameter of that name and placed by the same row.
 * Clicks, host changes and knob moves meet in buttonClicked and sliderValueChanged, which decide
 * what is visible and start the animated knob swaps. The surface timer polls the processor and
 * drives the meters, while two further timers step the swaps. Controls have to exist before
 * linkers, attachments and the first layout, because lookups by name are dereferenced without a
 * check.
 */
#include "editor/PluginGUI.h"

#include "editor/EmbeddedPictures.h"
#include "gui-shared/EditorFonts.h"
#include "gui-shared/PointerTracker.h"
#include "gui-shared/WindowFit.h"
#include "gui-shared/X11Events.h"
#include "processor/PluginProcessor.h"
#include "vocabulary/Identifiers.h"

namespace
{
using SurfaceLayout::Kind;

// The parameters bound to controls, in the order their attachments are made.
const char* const attachmentOrder[] {
    "qv_q19_infodump", "dilp", "dihp", "classAB", "outvol", "outvolms", "lpgain", "lpfreq", "hpgain", "hpfreq",
    "midside", "bellbtn1", "bellbtn2", "bypass", "sechpbtn", "sechpgain", "mix", "phase", "sechpfreq", "isobtn",
    "trim", "trimraw", "revbtn", "satorder", "lpbtn", "hpbtn", "involmsbtn", "outvolmsbtn", "mixms", "lshbtn",
    "hshbtn", "qv_q19_lspeakRev_btn", "qv_q19_hspeakRev_btn", "dualbtn", "q19_vk3m_t517hpf", "dualmonobtn",
    "qv_q19_vslmtr_btn", "qv_q19_vslmtr_sldr", "qv_q19_vslmtrrls_sldr", "qv_q19_evensat_btn",
};

// The sliders that applyLimiterSwitch shows and hides together with the limiter button.
const char* const limiterDisplays[] { "qv_q19_vslmtr_sldr", "qv_q19_vslmtrrls_sldr" };

// timerCallback passes one reading tick to the meter panel per surface tick, so the two periods
// have to agree or the meters would run at the wrong speed.
static_assert (PluginGUI::surfaceTickMs == GridMeterGUI::readingTickMs, "the surface's tick is the meters' tick");

// A swap advances 10000 of 150000 steps per tick, so it lasts 15 ticks, nominally 300 ms at 20 ms
// each.
constexpr int swapRampSteps = 150000;
constexpr int swapStepsPerTick = 10000;
constexpr int swapTickMs = 20;
// One breath of the GCC glow: gccGlowLevelAt rises, holds and falls within the first 1250 ms and
// rests for the remaining 750 ms.
constexpr int glowCycleMs = 2000;
const juce::Colour gccTextColour (0xFF00CC00);

bool isFader (const SurfaceLayout::Control& control) noexcept
{
    return control.kind == Kind::fader;
}

// The three controls the surface builds as plain toggles: the window names the A/B pair itself.
bool isPlainToggle (const juce::String& name)
{
    return name == "tt_ab" || name == "tt_abcopy" || name == "qv_q19_vslmtr_btn";
}

float easeInOut (float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}
} // namespace

//==============================================================================
PluginGUI::PluginGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (p),
      meterPanel (p, [this] (bool combined, Globals::MeasuringPoints point, Globals::LevelType type, int channel)
                  { return meterReading (combined, point, type, channel); }),
      grMeter ([this] { return gainReduction(); }, Pictures::get (Pictures::Id::gainReduction), 0.9f),
      holdToBypass (p, [this] (const juce::String& control, bool heldOut) { showHeldOut (control, heldOut); }),
      swaps { { { "involmsbtn", "trim", "trimraw", "tempInputSlider", driveSwapTimer, {} },
                { "outvolmsbtn", "outvol", "outvolms", "tempOutputSlider", outSwapTimer, {} } } }
{
    for (auto& swap : swaps)
    {
        // Sets the ramp's length once; later targets reuse it. Current and target are then made
        // equal, so no ramp is running when the window opens.
        swap.ramp.reset (swapRampSteps);
        swap.ramp.setCurrentAndTargetValue (0.0f);
    }

    // A few small pictures: decoded whole, once per window.
    for (const auto& legend : SurfaceLayout::hidingLegends())
    {
        const auto picture = Pictures::legend (legend.text);
        // Pushed even if decoding fails, because paint pairs picture i with legend i; an invalid
        // image draws nothing but keeps the two lists in step.
        legendPictures.push_back (juce::ImageFileFormat::loadFrom (picture.data, picture.size));
    }

    // Added before the controls, so that it lies beneath them where they overlap.
    addAndMakeVisible (meterPanel);
    createControls();

    // The linkers take the sliders by reference, so this has to follow createControls.
    driveLinker = std::make_unique<SliderLinker> (*findSlider ("trim"), *findSlider ("outvol"));
    outLinker = std::make_unique<SliderLinker> (*findSlider ("trimraw"), *findSlider ("outvolms"));

    // Attaching pushes the parameters' present values into the controls, and the listeners are
    // already registered: visibility rules and swap buttons may react here, while some controls
    // are still unbound. The calls further down settle the state again once all of them hold their
    // values.
    createAttachments();
    EditorFonts::installAsDefault();

    // setSize leads to resized(), which looks up the controls and their looks, so they have to be
    // complete by now. With neither a parent nor a display the size is left as it is.
    if (auto* parent = getParentComponent())
        setSize (parent->getWidth(), parent->getHeight());
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setSize (display->userArea.getWidth(), display->userArea.getHeight());

    // The satorder button notifies only when its state changes, so a parameter at the toggle's
    // initial state would leave the In and Out pair unset without this call.
    updateSaturationOrderButtons();

    // Limiter: its displays follow the switch at once, the release shows its own text.
    addAndMakeVisible (grMeter);
    findSliderLook ("qv_q19_vslmtr_sldr")->setReversedFrames();
    auto& release = *findSlider ("qv_q19_vslmtrrls_sldr");
    // Has to come after the attachment, which installs a text function of its own on the slider
    // and would replace this one. updateText then redraws the value already present.
    release.textFromValueFunction = [] (double ms) { return releaseText (ms); };
    release.updateText();
    applyLimiterSwitch();
    grMeter.setName ("tt_gr");
    grMeter.setDimmedPredicate ([this] { return isBypassedOrIdle(); });

    // Set without notification: the window is reporting the current slot here, and a click would
    // ask the owner to switch it.
    abSwitch.setToggleState (pluginProcessor.getABSlotStore().getCurrentSlot() != 0, juce::dontSendNotification);
    findButtonLook ("tt_abcopy")->setState (pluginProcessor.getABSlotStore().getCurrentSlot() != 0 ? 1 : 0);
    setEcoState (pluginProcessor.getRequestedEcoMode());
    updateHostBypassLook();

    // startKnobSwap animates only while this is true; with it false, a swap button just sets the
    // knobs' visibility.
    userActionMode = true;
    // Runs the visibility rules by hand, since the slider sends no change if the parameter equals
    // the value it already had.
    sliderValueChanged (findSlider (ParamIDs::midside));

    // Delta takes Mix out of reach from the start, not only after its next change.
    applyMixAvailability();

    // Lets the linker tell a write by GCC from a move of the knobs, so that GCC's setting of one
    // gain is not carried over to the other.
    driveLinker->ignoreChange = [this] { return pluginProcessor.isGccWriting(); };
    // Link 0 is the trim and outvol pair, link 1 the trimraw and outvolms pair.
    driveLinker->onLinkedDrag = [this] (bool on) { pluginProcessor.setGainLink (0, on); };
    outLinker->onLinkedDrag = [this] (bool on) { pluginProcessor.setGainLink (1, on); };

    // One timer wakes the window for the surface and every meter.
    meterPanel.driveByOwner();
    grMeter.driveByOwner();

    addMouseListener (this, true);
    startTimer (surfaceTimer, surfaceTickMs);
    // Runs the first tick at once, so the readings and the dual mono button are right before the
    // first timer period has passed.
    timerCallback (surfaceTimer);
    hideStereoOnlyControls();
}

// Takes apart what refers to the controls before the controls themselves go: attachments and
// linkers hold references to sliders and buttons, and these in turn point to looks kept in
// separate maps. Clearing the links by hand makes the order of the members in the class
// irrelevant.
PluginGUI::~PluginGUI()
{
    pluginProcessor.takeMainOutGestureFlag();
    // The hold's callback, showHeldOut, works on the sliders, so the release is done while they
    // are still whole.
    holdToBypass.releaseAll();
    removeMouseListener (this);
    setLookAndFeel (nullptr);
    sliderAttachments.clear();
    buttonAttachments.clear();
    driveLinker.reset();
    outLinker.reset();

    for (auto& [name, slider] : sliders)
        slider->setLookAndFeel (nullptr);
    for (auto& [name, button] : buttons)
        button->setLookAndFeel (nullptr);
    abSwitch.setLookAndFeel (nullptr);
    abCopy.setLookAndFeel (nullptr);
}

//============================================================================== Construction
void PluginGUI::createControls()
{
    // A row's name is the key of its control and its look, so it has to be unique: a second row of
    // the same name would replace the first. Rows of other kinds get no component here.
    for (const auto& control : SurfaceLayout::controls())
    {
        if (SurfaceLayout::isSlider (control.kind))
            createSlider (control);
        else if (control.kind == Kind::toggle || control.kind == Kind::hotSpot)
            createToggle (control);
    }

    // Bound to the host's "changed" pulse only; added visible but never given a size.
    addAndMakeVisible (infoDumpToggle);
}

// Makes the slider and its look, wires them together and then hands both to the maps. The objects
// live on the heap, so the references given to setupSlider stay valid when ownership moves.
void PluginGUI::createSlider (const SurfaceLayout::Control& control)
{
    std::unique_ptr<juce::Slider> slider;
    if (control.kind == Kind::switch3)
        slider = std::make_unique<Slider_reverse> (control.name);
    else
        slider = std::make_unique<WheelSlider> (control.name);

    auto look = std::make_unique<LAFs::SliderLAF> (control.style, control.firstFlag, control.secondFlag);
    if (control.kind == Kind::switch3)
        look->hideValueBox();
    if (control.kind == Kind::animation)
        look->setAnimationMode();

    setupSlider (*slider, *look);

    if (control.kind == Kind::animation)
    {
        // The animation doubles take no input; startKnobSwap shows one for the length of a swap
        // and stepKnobSwap hides it again.
        slider->setEnabled (false);
        slider->setVisible (false);
    }
    if (control.kind == Kind::stepped)
        slider->setVisible (false);

    sliderLooks[control.name] = std::move (look);
    sliders[control.name] = std::move (slider);
}

// The A/B pair are members of the window, so only their looks go into a map; findButton has to
// name them separately. Other toggles are owned by the buttons map.
void PluginGUI::createToggle (const SurfaceLayout::Control& control)
{
    const juce::String name (control.name);
    auto look = std::make_unique<LAFs::ButtonLAF> (control.style, control.firstFlag, control.secondFlag);

    juce::Button* button = nullptr;
    if (name == "tt_ab")
        button = &abSwitch;
    else if (name == "tt_abcopy")
        button = &abCopy;
    else
    {
        std::unique_ptr<juce::ToggleButton> toggle;
        // The A/B names were handled above, so in this branch the limiter switch is the one plain
        // toggle. The rest answer to the mouse within the row's hit area.
        if (isPlainToggle (name))
            toggle = std::make_unique<juce::ToggleButton>();
        else
        {
            auto hotSpot = std::make_unique<MToggleButton> (name);
            const auto area = control.hitArea;
            hotSpot->setHitArea (area.getX(), area.getY(), area.getWidth(), area.getHeight());
            toggle = std::move (hotSpot);
        }
        button = toggle.get();
        buttons[name] = std::move (toggle);
    }

    setupToggle (*button, *look, false);

    // The plain toggle was made without a name, and buttonClicked recognises the limiter switch by
    // it.
    if (name == "qv_q19_vslmtr_btn")
        button->setName (name);

    buttonLooks[name] = std::move (look);
}

// A parameter's ID is also the name of its control, so one string finds both; sliders are tried
// first. An ID without a control stops a debug build and is left unbound in a release build.
void PluginGUI::createAttachments()
{
    auto& state = pluginProcessor.getValueTreeState();

    for (const juce::String id : attachmentOrder)
    {
        if (id == ParamIDs::infoDump)
            buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, infoDumpToggle));
        else if (auto* slider = findSlider (id))
        {
            sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, *slider));
            readTypedValues (*slider);
        }
        else if (auto* button = findButton (id))
            buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, *button));
        else
            jassertfalse;
    }
}

// A typed text that holds no number, a number past the range or one read in part says what
// became of it; a text taken as typed withdraws what the line said of an earlier one.
void PluginGUI::readTypedValues (juce::Slider& slider)
{
    // Sliders of another class have no hook for typed text and are left alone.
    auto* typedInto = dynamic_cast<WheelSlider*> (&slider);
    if (typedInto == nullptr)
        return;

    // Copied into the lambdas, which outlive this call. The raw slider pointer is fine there,
    // because the slider itself stores the lambda.
    const auto id = slider.getName();
    typedInto->readTypedValue = [this, id] (const juce::String& text) { return pluginProcessor.readTypedValue (id, text); };
    typedInto->onTypedValueJudged = [this, typedInto, id] (const TypedValue::Result& result, const juce::String& typed)
    {
        // One message is remembered for the whole window, so a value typed into one knob also
        // withdraws what was said about another. The old text is needed for the withdrawal and is
        // therefore cleared only afterwards.
        if (onMessageWithdrawn != nullptr && lastTypedValueMessage.isNotEmpty())
            onMessageWithdrawn (lastTypedValueMessage);
        lastTypedValueMessage = {};

        if (result.outcome == TypedValue::Outcome::taken)
            return;

        // Built from the control's name, the text as typed and the judged value written the way
        // the knob itself writes it.
        lastTypedValueMessage = TypedValue::message (result.outcome, TypedValue::controlName (id), typed,
                                                     typedInto->getTextFromValue (result.value));
        report (lastTypedValueMessage);
    };
}

// Needs the slider to carry its row's name already, because the drag style is chosen from the row:
// faders and three-way switches follow vertical movement, knobs both directions.
void PluginGUI::setupSlider (juce::Slider& slider, LAFs::SliderLAF& look)
{
    const auto* control = SurfaceLayout::find (slider.getName());
    const auto fader = control != nullptr && (isFader (*control) || control->kind == Kind::switch3);
    slider.setSliderStyle (fader ? juce::Slider::RotaryVerticalDrag : juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&look);
    look.attach (slider);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

// Making the button toggle on a click means that buttonClicked sees the new state, not the one
// before the press.
void PluginGUI::setupToggle (juce::Button& button, LAFs::ButtonLAF& look, bool clickNow)
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&look);
    look.attach (button);
    button.addListener (this);
    addAndMakeVisible (button);
    if (clickNow)
        buttonClicked (&button);
}

//============================================================================== Layout
juce::Rectangle<int> PluginGUI::toPixels (juce::Rectangle<int> design) const noexcept
{
    // Rows are measured in half units of a 580-wide surface, and the width alone sets the scale
    // for both axes. At a width of 870 the scale is 0.75, so 101 becomes 75.75 and is cut to 75.
    const auto scale = 0.5 * (double) getWidth() / 580.0;
    const auto convert = [scale] (int v) { return (int) ((double) v * scale); };
    return { convert (design.getX()), convert (design.getY()), convert (design.getWidth()), convert (design.getHeight()) };
}

void PluginGUI::placeSlider (juce::Rectangle<int> design, juce::Slider& slider, LAFs::SliderLAF& look)
{
    const auto bounds = toPixels (design);
    slider.setBounds (bounds);

    const auto* control = SurfaceLayout::find (slider.getName());
    const auto vertical = control != nullptr && (isFader (*control) || control->kind == Kind::switch3);
    // The pixels of dragging that cover the full range: a fader 200 high needs 160, a knob 60 high
    // needs 120. At least 1 is kept, because the slider requires a positive distance even in a
    // tiny window.
    slider.setMouseDragSensitivity (juce::jmax (1, (int) ((vertical ? 0.8 : 2.0) * bounds.getHeight())));
    look.setGeometry ((float) bounds.getWidth(), (float) bounds.getHeight(), 0, 0, 0, 0);
}

void PluginGUI::placeToggle (juce::Rectangle<int> design, juce::Button& button, LAFs::ButtonLAF& look)
{
    const auto bounds = toPixels (design);
    button.setBounds (bounds);
    look.setGeometry ((float) bounds.getWidth(), (float) bounds.getHeight(), 0, 0, 0, 0);
}

void PluginGUI::resized()
{
    for (const auto& control : SurfaceLayout::controls())
    {
        // Rows without an area have no place on the surface, so their control keeps the bounds it
        // has.
        if (control.bounds.isEmpty())
            continue;

        if (auto* slider = findSlider (control.name))
            placeSlider (control.bounds, *slider, *findSliderLook (control.name));
        else if (auto* button = findButton (control.name))
            placeToggle (control.bounds, *button, *findButtonLook (control.name));
    }

    const auto W = (float) getWidth();
    // Measured in whole units of the 580 width, not in the half units of the rows: at a width of
    // 1160, 180.5 becomes 361.
    const auto in580 = [W] (float v) { return (int) (v * W / 580.0f); };
    meterPanel.setBounds (in580 (180.5f), in580 (82.5f), in580 (225.0f), in580 (285.0f));
    grMeter.setBounds (in580 (464.5f), in580 (533.0f), in580 (58.0f), in580 (19.0f));

    const auto w = (int) (30.0f * W / 580.0f), h = (int) (15.0f * W / 580.0f);
    // Centred on the point 432, 393. At a width of 580 the box is 30 by 15 and starts at 417, 386,
    // as half of 15 is cut to 7.
    gccTextBox = { (int) (432.0f * W / 580.0f) - w / 2, (int) (393.0f * W / 580.0f) - h / 2, w, h };
}

void PluginGUI::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    for (size_t i = 0; i < legendPictures.size(); ++i)
    {
        const auto& legend = SurfaceLayout::hidingLegends()[i];
        // A legend is drawn by the window rather than by its control, so it has to be left out
        // here while the control is hidden.
        if (const auto* control = findControl (legend.control); control != nullptr && control->isVisible())
            g.drawImage (legendPictures[i], legendArea (legend));
    }

    // The meters repaint over the surface many times a second: the number is laid out only when shown.
    if (! g.clipRegionIntersects (gccTextBox))
        return;

    const auto W = (float) getWidth();
    g.setFont (juce::Font (12.0f * W / 580.0f));
    g.setColour (gccTextColour);
    g.drawFittedText (juce::String (roundedGccDb (pluginProcessor.getGccDisplay().differenceDb), 1), gccTextBox,
                      juce::Justification::centred, 1);
}

//============================================================================== Lookups
juce::Slider* PluginGUI::findSlider (const juce::String& name) const
{
    // An unknown name gives null. Callers that dereference the result at once rely on fixed names
    // from the layout table.
    const auto found = sliders.find (name);
    return found != sliders.end() ? found->second.get() : nullptr;
}

juce::Button* PluginGUI::findButton (const juce::String& name) const
{
    // The A/B pair is not in the map. The cast is needed because this lookup is const but hands
    // out buttons that callers may change.
    if (name == "tt_ab")
        return const_cast<juce::ToggleButton*> (&abSwitch);
    if (name == "tt_abcopy")
        return const_cast<juce::ToggleButton*> (&abCopy);

    const auto found = buttons.find (name);
    return found != buttons.end() ? found->second.get() : nullptr;
}

juce::Component* PluginGUI::findControl (const juce::String& name) const
{
    if (auto* slider = findSlider (name))
        return slider;
    return findButton (name);
}

LAFs::SliderLAF* PluginGUI::findSliderLook (const juce::String& name) const
{
    const auto found = sliderLooks.find (name);
    return found != sliderLooks.end() ? found->second.get() : nullptr;
}

LAFs::ButtonLAF* PluginGUI::findButtonLook (const juce::String& name) const
{
    const auto found = buttonLooks.find (name);
    return found != buttonLooks.end() ? found->second.get() : nullptr;
}

bool PluginGUI::isOn (const juce::String& buttonName) const
{
    // A name without a button counts as off.
    const auto* button = findButton (buttonName);
    return button != nullptr && button->getToggleState();
}

// Changes nothing if the control is missing or already in the wanted state, so the rules can call
// it on every change without causing repaints. A real change also repaints the control's legend,
// which lies outside the control and would otherwise stay on screen.
void PluginGUI::show (const juce::String& name, bool visible)
{
    auto* control = findControl (name);
    if (control == nullptr || control->isVisible() == visible)
        return;

    control->setVisible (visible);
    for (const auto& legend : SurfaceLayout::hidingLegends())
        if (name == legend.control)
            repaint (legendArea (legend).getSmallestIntegerContainer());
}

juce::Rectangle<float> PluginGUI::legendArea (const SurfaceLayout::HidingLegend& legend) const noexcept
{
    // Where the faceplate would have printed it: the background is drawn over the same width.
    return legend.bounds.toFloat() * ((float) getWidth() / (float) WindowFit::designWidth);
}

//============================================================================== Processor readings
bool PluginGUI::hasStereoInput() const
{
    return pluginProcessor.getTotalNumInputChannels() >= 2;
}

bool PluginGUI::isBypassedOrIdle() const
{
    return pluginProcessor.isBypassed() || ! pluginProcessor.isAudioRunning();
}

float PluginGUI::gainReduction() const
{
    // The meter polls this, so it falls back to 0 while nothing is processed instead of holding
    // the last reduction.
    return isBypassedOrIdle() ? 0.0f : pluginProcessor.readLimiterGainReduction();
}

float PluginGUI::meterReading (bool combined, Globals::MeasuringPoints point, Globals::LevelType type, int channel) const
{
    // -60 serves as the resting level while the plug-in is bypassed or idle.
    return isBypassedOrIdle() ? -60.0f : pluginProcessor.getMeterProcessor().getValue (combined, point, type, channel);
}

int PluginGUI::currentRoutingMode() const
{
    // Without a stereo input the mode counts as 0, whatever the parameter holds. Otherwise 1 and 2
    // are the values that tt_routemid and tt_routeside set.
    if (! hasStereoInput())
        return 0;
    return juce::roundToInt (findSlider (ParamIDs::midside)->getValue());
}

//============================================================================== Small rules
int PluginGUI::nextEcoMode (int mode) noexcept
{
    // Steps 2, 1, 0 and back to 2; an unexpected value also leads to 2.
    return mode == 2 ? 1 : mode == 1 ? 0 : 2;
}

float PluginGUI::roundedGccDb (float differenceDb) noexcept
{
    const auto rounded = std::roundf (10.0f * differenceDb) / 10.0f;
    // Turns a negative zero into a plain one, so the text does not read "-0.0": -0.04 rounds to
    // -0.0 and is returned as 0. A difference of 0.26 gives 0.3.
    return std::abs (rounded) < 0.05f ? 0.0f : rounded;
}

// Between 0.15 and 1: 125 ms is halfway up and gives 0.575, 250 to 1000 ms gives 1, 1125 ms is
// halfway down and gives 0.575 again. From 1250 ms it rests at 0.15, which is also the level at 0,
// so the cycle wraps without a jump.
float PluginGUI::gccGlowLevelAt (int phaseMs) noexcept
{
    const auto phase = (float) phaseMs;
    float f = 0.0f;
    if (phase < 250.0f)
        f = easeInOut (phase / 250.0f);
    else if (phase <= 1000.0f)
        f = 1.0f;
    else if (phase < 1250.0f)
        f = 1.0f - easeInOut ((phase - 1000.0f) / 250.0f);
    return 0.15f + 0.85f * f;
}

juce::String PluginGUI::releaseText (double milliseconds)
{
    // One decimal below 100 ms, whole numbers from there on: 99.5 stays "99.5", 250.4 becomes
    // "250".
    return milliseconds < 100.0 ? juce::String (milliseconds, 1) : juce::String (juce::roundToInt (milliseconds));
}

int PluginGUI::frameForValue (juce::Slider& slider, int frameCount)
{
    // The lowest value gives frame 0 and the highest the last frame; halfway through 101 frames
    // gives 50.
    return juce::roundToInt ((double) (frameCount - 1) * slider.valueToProportionOfLength (slider.getValue()));
}

//============================================================================== Clicks
void PluginGUI::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    if (button == &abSwitch)
    {
        if (onABSwitch != nullptr)
            onABSwitch (abSwitch.getToggleState() ? 1 : 0);
        abCopy.repaint();
    }
    else if (button == &abCopy)
    {
        if (onABCopy != nullptr)
            onABCopy();
        repaint();
        // The click has just flipped the toggle, so a second press would show it off. It is forced
        // on for every press, and the look then times its return.
        abCopy.setToggleState (true, juce::dontSendNotification);
        fallBackLater (abCopy);
    }
    else if (name == "tt_eco")
    {
        // Starts from the mode the processor holds, not the one shown, as it may have changed
        // since the last tick. Showing the result here saves waiting for that tick, which then
        // finds nothing to update.
        const auto next = nextEcoMode (pluginProcessor.getRequestedEcoMode());
        pluginProcessor.setEcoMode (next, true);
        setEcoState (next);
        pluginProcessor.raiseHostStateChanged();
    }
    else if (name == "isobtn")
        show ("mixms", button->getToggleState() && currentRoutingMode() > 0);
    else if (name == "dualbtn")
        applyMixAvailability();
    else if (name == "gcc")
    {
        pressGcc();
        repaint (gccTextBox);
        button->setToggleState (true, juce::dontSendNotification);
        fallBackLater (*button);
    }
    else if (name == "tt_routedi" || name == "tt_routemid" || name == "tt_routeside")
        findSlider (ParamIDs::midside)->setValue (name == "tt_routedi" ? 0.0 : name == "tt_routemid" ? 1.0 : 2.0,
                                                  juce::sendNotificationSync);
    else if (name == "tt_mixdry" || name == "tt_mixwet")
    {
        auto& mix = *findSlider ("mix");
        // The mix parameter counts dryness: its maximum is all dry, its minimum all wet. The
        // synchronous notification lets the attachment write the parameter before this returns.
        mix.setValue (name == "tt_mixdry" ? mix.getMaximum() : mix.getMinimum(), juce::sendNotificationSync);
    }
    else if (name == "tt_satin" || name == "tt_satout")
        findButton ("satorder")->triggerClick();
    else if (name == "satorder")
    {
        // Clicks on tt_satin and tt_satout also end up here: they trigger satorder, whose
        // attachment owns the parameter, and the pair is then redrawn from its new state.
        updateSaturationOrderButtons();
        findButton ("tt_satin")->repaint();
        findButton ("tt_satout")->repaint();
    }
    else if (name == "qv_q19_vslmtr_btn")
        applyLimiterSwitch();
    else
    {
        for (auto& swap : swaps)
            if (name == swap.button)
                startKnobSwap (swap);
    }
}

void PluginGUI::fallBackLater (juce::Button& button)
{
    if (auto* look = dynamic_cast<LAFs::ButtonLAF*> (&button.getLookAndFeel()); look != nullptr && look->isMomentary())
        look->startMomentaryFallback (button);
}

void PluginGUI::setEcoState (int mode)
{
    // Remembered so that the surface tick can tell a change made elsewhere from one already shown.
    ecoShown = mode;
    auto& eco = *findButton ("tt_eco");
    findButtonLook ("tt_eco")->setState (mode);
    // Lit in modes 0 and 1, off in mode 2. A notification here would reach buttonClicked and step
    // the mode once more.
    eco.setToggleState (mode != 2, juce::dontSendNotification);
    eco.repaint();
}

// Just one of the two can be clicked at a time. Either click merely flips satorder, so a click on
// the one already lit would select the other if it were not disabled.
void PluginGUI::updateSaturationOrderButtons()
{
    const auto toOutput = isOn ("satorder");
    auto& in = *findButton ("tt_satin");
    auto& out = *findButton ("tt_satout");
    in.setToggleState (toOutput, juce::dontSendNotification);
    in.setEnabled (! toOutput);
    out.setToggleState (! toOutput, juce::dontSendNotification);
    out.setEnabled (toOutput);
}

void PluginGUI::applyLimiterSwitch()
{
    const auto on = isOn ("qv_q19_vslmtr_btn");
    for (const auto* display : limiterDisplays)
        show (display, on);
    grMeter.setVisible (on);
    repaint();
    grMeter.repaint();
}

void PluginGUI::applyMixAvailability()
{
    auto& mix = *findSlider ("mix");
    // Two separate causes take Mix out of reach, so both are asked whenever one changes; otherwise
    // the end of a hold would enable the knob while dualbtn is still on.
    const auto available = ! isOn ("dualbtn") && ! holdToBypass.isHeldOut ("mix");
    mix.setAlpha (available ? 1.0f : 0.5f);
    mix.setEnabled (available);
}

//============================================================================== Visibility
void PluginGUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider != nullptr && slider->getName() == ParamIDs::midside)
        applyVisibilityRules();
}

// Derives visibility from the routing, the stereo input and the buttons' states rather than from
// what was shown before, so it can be run again at any time.
void PluginGUI::applyVisibilityRules()
{
    const auto mode = juce::roundToInt (findSlider (ParamIDs::midside)->getValue());
    const auto midSide = hasStereoInput() && mode != 0;

    show ("involmsbtn", midSide);
    show ("outvolmsbtn", midSide);
    // Opened in Mid or Side with isolation off, the isolation button's own rule has not run yet.
    show ("mixms", midSide && isOn ("isobtn"));

    // A swap in flight keeps its double until its last frame, then applies these rules again.
    for (const auto& swap : swaps)
        if (! isTimerRunning (swap.timerId))
            showStackedKnob (swap);

    show ("isobtn", hasStereoInput() && mode > 0);
}

// Leaves exactly one knob of the stack visible. The M/S knob needs Mid or Side routing as well as
// its button, so in mode 0 the main knob is shown even if the button is still on.
void PluginGUI::showStackedKnob (const KnobSwap& swap)
{
    const auto midSide = hasStereoInput() && juce::roundToInt (findSlider (ParamIDs::midside)->getValue()) != 0;
    const auto msShown = midSide && isOn (swap.button);
    show (swap.msKnob, msShown);
    show (swap.mainKnob, ! msShown);
    show (swap.animationDouble, false);
}

// For mono inputs. The routing control is hidden here because the visibility rules do not touch
// it; running them afterwards brings the main knobs to the front.
void PluginGUI::hideStereoOnlyControls()
{
    if (hasStereoInput())
        return;

    for (const auto* name : { "isobtn", "midside", "outvolmsbtn", "involmsbtn" })
        show (name, false);
    applyVisibilityRules();
}

//============================================================================== Knob swaps
void PluginGUI::startKnobSwap (KnobSwap& swap)
{
    auto& mainKnob = *findSlider (swap.mainKnob);
    auto& msKnob = *findSlider (swap.msKnob);
    auto& animationDouble = *findSlider (swap.animationDouble);
    const auto msOn = isOn (swap.button);

    if (! userActionMode)
    {
        stopTimer (swap.timerId);
        animationDouble.setVisible (false);
        msKnob.setVisible (msOn);
        mainKnob.setVisible (! msOn);
        return;
    }

    // The button has already changed, so its state names the knob to arrive at.
    auto& source = msOn ? mainKnob : msKnob;
    auto& destination = msOn ? msKnob : mainKnob;
    const auto& sourceLook = *findSliderLook (source.getName());
    const auto frameCount = findSliderLook (destination.getName())->getFrameCount();

    // A knob never painted yet has no last frame: it would have shown its value's.
    auto start = sourceLook.getLastFrame();
    if (start < 0)
        start = frameForValue (source, sourceLook.getFrameCount());

    auto proportion = destination.valueToProportionOfLength (destination.getValue());
    // For the drive pair the position is worked out from the slider's minimum, maximum and skew
    // factor. With a range of 0 to 10, a skew of 1 and a value of 7.5 it is 0.75, which among 101
    // frames is frame 75.
    if (swap.timerId == driveSwapTimer)
        proportion = juce::NormalisableRange<float> ((float) destination.getMinimum(), (float) destination.getMaximum(), 0.0001f,
                                                     (float) destination.getSkewFactor())
                         .convertTo0to1 ((float) destination.getValue());

    // Sets the starting point first, since the ramp runs from its current value. If start and
    // target are equal no ramp begins, and the first tick finishes the swap.
    swap.ramp.setCurrentAndTargetValue ((float) start);
    swap.ramp.setTargetValue ((float) juce::roundToInt ((double) (frameCount - 1) * proportion));

    // Forced before the double becomes visible, so it does not appear with the frame of an earlier
    // swap.
    findSliderLook (swap.animationDouble)->setForcedFrame (start);
    animationDouble.setVisible (true);
    mainKnob.setVisible (false);
    msKnob.setVisible (false);
    startTimer (swap.timerId, swapTickMs);
}

void PluginGUI::stepKnobSwap (KnobSwap& swap)
{
    swap.ramp.skip (swapStepsPerTick);

    auto& animationDouble = *findSlider (swap.animationDouble);
    // The fraction is dropped, but the last step lands on the target exactly. From frame 20 to 80
    // the double moves about 4 frames per tick.
    findSliderLook (swap.animationDouble)->setForcedFrame ((int) swap.ramp.getCurrentValue());
    animationDouble.repaint();

    if (swap.ramp.isSmoothing())
        return;

    // Stopped before the rules run: applyVisibilityRules passes over a swap whose timer is running
    // and would leave this stack as it is.
    stopTimer (swap.timerId);
    const auto msOn = isOn (swap.button);
    show (swap.msKnob, msOn);
    show (swap.mainKnob, ! msOn);
    animationDouble.setVisible (false);
    // The knobs were just set by the button alone; the rules also take in a change of routing made
    // during the swap.
    applyVisibilityRules();
}

//============================================================================== Timers
void PluginGUI::timerCallback (int timerID)
{
    // A swap timer does nothing but step its own swap; the polling below belongs to the surface
    // timer.
    for (auto& swap : swaps)
        if (timerID == swap.timerId)
            return stepKnobSwap (swap);

    if (timerID != surfaceTimer)
        return;

    notifyHostOfStateChange();

    // Picks up a mode that was changed by something other than the window's own button.
    if (const auto mode = pluginProcessor.getRequestedEcoMode(); mode != ecoShown)
        setEcoState (mode);

    updateGccDisplay();
    checkGccWait();
    updateDualMonoButton();
    updateHostBypassLook();
    updateHoldToBypass();
    X11Events::stopPointerPolling();
    // Set before the meters read, so this tick's readings already use the present routing. Both
    // meters get their ticks from here, having handed over their timing in the constructor.
    meterPanel.setChannelMode (currentRoutingMode());
    meterPanel.timerCallback (GridMeterGUI::readingTimer);
    grMeter.timerCallback (0);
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
            // Moves the parameter to 1 and back to 0 inside one gesture, so the host sees a
            // movement while the value ends where it rests.
            infoDump->beginChangeGesture();
            infoDump->setValueNotifyingHost (1.0f);
            infoDump->setValueNotifyingHost (0.0f);
            infoDump->endChangeGesture();
        }
    }

    pluginProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void PluginGUI::updateGccDisplay()
{
    const auto shown = roundedGccDb (pluginProcessor.getGccDisplay().differenceDb);
    // Both values are rounded to tenths, so a real change is about 0.1 and the margin merely
    // absorbs float error. An unchanged number costs no repaint.
    if (std::abs (shown - gccShownDb) > 0.01f)
    {
        repaint (gccTextBox);
        gccShownDb = shown;
    }

    // On from 0.5 dB, off below 0.3 dB, dark while nothing is heard.
    const auto tenths = std::lroundf (10.0f * std::abs (shown));
    gccGlowOn = (gccGlowOn ? tenths >= 3 : tenths >= 5) && ! isBypassedOrIdle();

    auto level = 0.0f;
    if (gccGlowOn)
    {
        gccGlowPhaseMs = (gccGlowPhaseMs + surfaceTickMs) % glowCycleMs;
        level = gccGlowLevelAt (gccGlowPhaseMs);
    }
    else
    {
        // The next glow then begins with its rise. While off, the level is 0, below the 0.15 a lit
        // glow rests at.
        gccGlowPhaseMs = 0;
    }
    findButtonLook ("gcc")->setGlowLevel (juce::jlimit (0.0f, 1.0f, level));
}

// GCC sets Main Out at once, or once the measurement it waits for is ready; a press it cannot
// answer that way says why.
void PluginGUI::pressGcc()
{
    // Both readings are taken before the trigger, which may change Main Out, so they describe the
    // moment of the press.
    const auto stats = pluginProcessor.readLoudnessStats();
    const auto mainOutBefore = pluginProcessor.getValueTreeState().getRawParameterValue (ParamIDs::outvol)->load();
    const auto applied = pluginProcessor.triggerGcc();
    // A new press drops the wait of an earlier one, so that one is not reported any more.
    gccWait = {};

    // Accepted but still armed means that the measurement is awaited, and checkGccWait reports on
    // it later. Accepted and not armed means Main Out is set. For a refusal, the reasons are tried
    // in order: no signal, too little processed sound, and what remains is a drag.
    if (applied && pluginProcessor.isGccArmed())
        gccWait = { true, mainOutBefore };
    else if (applied)
        return;
    else if (stats.state == LoudnessStats::nothingMeasured || isBypassedOrIdle())
        report ("GCC - no signal to match yet: play audio first.");
    else if (float matched = 0.0f; ! pluginProcessor.solveGccGainDb (stats, matched))
        report (mixLeavesNothingToMatch());
    else
        report ("GCC - Main Out is being dragged: NOT set.");
}

// GCC matches no MIX at or near all dry: with so little processed sound left, Main Out would
// swing widely for a small change of loudness.
juce::String PluginGUI::mixLeavesNothingToMatch()
{
    auto& mix = *findSlider (ParamIDs::mix);
    if (mix.getValue() >= mix.getMaximum())
        return "GCC - MIX is all dry: nothing to match.";

    // Uses the knob's own text, so the message names the same figure the user sees.
    return "GCC - MIX at " + mix.getTextFromValue (mix.getValue()) + " is nearly all dry: too little to match.";
}

// A request that waited for the measurement and ended without setting Main Out.
void PluginGUI::checkGccWait()
{
    if (! gccWait.waiting || pluginProcessor.isGccArmed())
        return;

    // Cleared before reporting, so the message appears once and not on every later tick.
    gccWait.waiting = false;
    // An unchanged Main Out is taken as the sign that the request ended without setting it.
    if (pluginProcessor.getValueTreeState().getRawParameterValue (ParamIDs::outvol)->load() == gccWait.mainOutAtPress)
        report ("GCC - still measuring: Main Out was NOT set.");
}

void PluginGUI::report (const juce::String& text)
{
    // Without a listener the message is dropped.
    if (onMessage != nullptr)
        onMessage (text);
}

// The power button edits the plug-in's own "bypass"; a host that bypasses the plug-in with a switch
// of its own (LV2) is shown on it too, so the button always tells whether Q19 is heard.
void PluginGUI::updateHostBypassLook()
{
    const auto hostBypassed = pluginProcessor.isHostBypassed();
    if (hostBypassed == hostBypassShown)
        return;

    hostBypassShown = hostBypassed;
    // Changes the look's state and leaves the toggle alone, so showing the host's bypass does not
    // write the plug-in's own parameter.
    findButtonLook (ParamIDs::bypass)->setState (hostBypassed ? 1 : 0);
    findButton (ParamIDs::bypass)->repaint();
}

void PluginGUI::updateDualMonoButton()
{
    auto& dualMono = *findButton ("dualmonobtn");
    // Offered in mode 0 with a stereo input. It is checked on every surface tick instead of in the
    // visibility rules, and touched only when the answer changes.
    const auto wanted = hasStereoInput() && juce::roundToInt (findSlider (ParamIDs::midside)->getValue()) == 0;
    if (wanted != dualMono.isVisible())
    {
        dualMono.setVisible (wanted);
        dualMono.setEnabled (wanted);
    }
}

void PluginGUI::updateHoldToBypass()
{
    // The keys are known only while the mouse is over the window and the window kept its focus.
    // Both are read from what the window's events left behind (the focus events set the process's
    // foreground flag): a tick asks the window system nothing.
    const auto focused = juce::Process::isForegroundProcess();
    // True for the single tick in which the focus goes, which ends a hold whose key release may
    // not arrive here. On later ticks the mouse position alone decides, so the keys count again
    // while the pointer is over the window.
    const auto lostFocus = windowWasFocused && ! focused;
    windowWasFocused = focused;
    const auto keysSeen = ! lostFocus && PointerTracker::isUnderMouse (*getTopLevelComponent());

    // Stays empty when the pointer is over none of the controls; if several match, the last one in
    // the list wins.
    juce::String underMouse;
    for (const auto& name : HoldToBypass::controlNames())
        if (auto* control = findSlider (name); control != nullptr && PointerTracker::isUnderMouse (*control))
            underMouse = name;

    // The result comes back through showHeldOut, the callback given in the constructor.
    holdToBypass.update (juce::ModifierKeys::currentModifiers, keysSeen, underMouse);
}

void PluginGUI::showHeldOut (const juce::String& control, bool heldOut)
{
    if (control == "mix")
    {
        // Mix is not set from heldOut directly, because dualbtn can disable it too.
        // applyMixAvailability asks holdToBypass itself, so the hold has to be recorded there
        // before this callback runs.
        applyMixAvailability();
    }
    else if (auto* slider = findSlider (control))
    {
        // For the other controls the hold is the one reason handled here, so its end restores them
        // fully.
        slider->setAlpha (heldOut ? 0.5f : 1.0f);
        slider->setEnabled (! heldOut);
    }

    if (auto* slider = findSlider (control))
        slider->repaint();
}
