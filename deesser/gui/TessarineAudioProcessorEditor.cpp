/*
 * Builds the plug-in's window and keeps it in step with the processor. The constructor binds the
 * sliders and the monitor button to their parameters through attachments, which carry values both
 * ways. setSize() then triggers resized(), which lays out the children and stores the panel and
 * caption rectangles that paint() draws from. A timer polls the processor's levels and order about
 * 30 times a second and hands them to the meters and the order display.
 */
#include "TessarineAudioProcessorEditor.h"

#include "TessarineAudioProcessor.h"

#include "gui/ScreenshotShortcut.h"

TessarineAudioProcessorEditor::TessarineAudioProcessorEditor (TessarineAudioProcessor& p,
                                                              juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p),
      valueTreeState (vts),
      audioProcessor (p)
{
    addAndMakeVisible (gainMeter);
    gainMeter.setShowTickLabels();
    gainMeter.setInverted();
    gainMeter.setFloor (-20.0f);
    // Empties the bar: an inverted meter starts at proportion 0, which paints it full. 0 dB over
    // the floor of -20 gives (0 + 20) / 20 = 1 and a height of 0. The floor comes first, as a
    // level is scaled only when it is set.
    gainMeter.setLevels (0.0f);
    gainMeter.setBarColour (juce::Colours::red.darker (0.4f));
    gainMeter.setTickColour (paletteLight());

    addAndMakeVisible (levelMeter);
    levelMeter.setShowTickLabels();
    levelMeter.setFloor (-60.0f);
    levelMeter.setBarColour (juce::Colours::green.darker (0.4f));
    levelMeter.setTickColour (paletteLight());

    // A juce::String made from a plain literal takes ASCII only, so these bytes need fromUTF8.
    const auto degrees = juce::String::fromUTF8 ("\xc2\xb0");

    // One row of the table below. The references lead to the editor's own members, so the
    // attachments made in the loop outlive the constructor, while the table does not.
    struct Control
    {
        juce::Slider& slider;
        std::unique_ptr<SliderAttachment>& attachment;
        juce::Label& label;
        const char* parameterID;
        juce::Slider::SliderStyle style;
        int textBoxWidth;
        juce::String suffix;
    };

    const Control controls[] {
        { azimuthSlider,   azimuthAttachment,   azimuthLabel,   "virtualMicAzimuth",   juce::Slider::Rotary,             55, degrees },
        { elevationSlider, elevationAttachment, elevationLabel, "virtualMicElevation", juce::Slider::LinearVertical,     70, degrees },
        { focusSlider,     focusAttachment,     focusLabel,     "virtualMicFocus",     juce::Slider::RotaryVerticalDrag, 70, "%" },
        { frequencySlider, frequencyAttachment, frequencyLabel, "bandCentre",          juce::Slider::RotaryVerticalDrag, 70, " Hz" },
        { bandwidthSlider, bandwidthAttachment, bandwidthLabel, "bandWidth",           juce::Slider::RotaryVerticalDrag, 70, " Oct." },
        { thresholdSlider, thresholdAttachment, thresholdLabel, "threshold",           juce::Slider::RotaryVerticalDrag, 70, " dB" },
        { ratioSlider,     ratioAttachment,     ratioLabel,     "ratio",               juce::Slider::RotaryVerticalDrag, 70, " : 1" },
        { attackSlider,    attackAttachment,    attackLabel,    "attackTime",          juce::Slider::RotaryVerticalDrag, 70, " ms" },
        { releaseSlider,   releaseAttachment,   releaseLabel,   "releaseTime",         juce::Slider::RotaryVerticalDrag, 70, " ms" },
    };

    for (const auto& control : controls)
    {
        addAndMakeVisible (control.slider);
        addAndMakeVisible (control.label);
        control.label.setFont (lookAndFeel.labelFont);
        control.label.setJustificationType (juce::Justification::centred);

        // The ID must exist in valueTreeState. The attachment gives the slider the parameter's
        // range and current value at once, and has to be destroyed before the slider it listens
        // to.
        control.attachment = std::make_unique<SliderAttachment> (valueTreeState, control.parameterID, control.slider);

        control.slider.setSliderStyle (control.style);
        control.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, control.textBoxWidth, 15);
        control.slider.setTextValueSuffix (control.suffix);
    }

    // Starting at the bottom, one full turn: the dial's pointer shows the azimuth seen from above.
    azimuthSlider.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    azimuthSlider.getProperties().set ("fromCentre", true);
    elevationSlider.getProperties().set ("FromCentre", true);

    addAndMakeVisible (monitorButton);
    monitorAttachment = std::make_unique<ButtonAttachment> (valueTreeState, "monitorBand", monitorButton);
    monitorButton.setButtonText ("Monitor");

    addAndMakeVisible (orderDisplay);

    // Set once every child is in place: JUCE tells components of a new
    // look-and-feel only when it is set, and the sliders' text boxes take their
    // colours from it when they are made.
    setLookAndFeel (&lookAndFeel);

    // Calls resized() at once, so the children have to be ready for layout by now.
    setSize (350, 370 + lookAndFeel.titleStripHeight);
    startTimer (33);
}

TessarineAudioProcessorEditor::~TessarineAudioProcessorEditor()
{
    // Off first, while every child is still there: nothing may point at the
    // member look-and-feel once it is gone.
    setLookAndFeel (nullptr);
    // No callback may reach the members once their destruction begins.
    stopTimer();
}

//==============================================================================
void TessarineAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Local bounds: a host may place the editor anywhere in its own window.
    const auto bounds = getLocalBounds();

    g.setColour (paletteBase().darker (0.3f));
    g.fillRect (bounds.toFloat());

    lookAndFeel.drawTitleStrip (g, bounds, JucePlugin_Name, JucePlugin_VersionString);

    constexpr auto cornerSize = 8.0f;
    // Shadows go first, so that the panel fills cover whatever falls inside them.
    lookAndFeel.drawPanelShadow (g, virtualMicPanel, cornerSize);
    lookAndFeel.drawPanelShadow (g, deEsserPanel, cornerSize);

    g.setColour (paletteBase());
    g.fillRoundedRectangle (virtualMicPanel.toFloat(), cornerSize);
    g.fillRoundedRectangle (deEsserPanel.toFloat(), cornerSize);

    g.setFont (lookAndFeel.displayFont);
    // Changes only the height and keeps the typeface of displayFont, so the two calls can't be
    // swapped.
    g.setFont (20.0f);
    g.setColour (juce::Colours::white);

    // The captions are not added as children; their text is drawn here at the bounds resized()
    // gave them.
    for (auto* caption : { &virtualMicCaption, &deEsserCaption })
        g.drawText (caption->getText(), caption->getBounds().translated (5, 0),
                    juce::Justification::topLeft, true);
}

bool TessarineAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return handleScreenshotKey (key, *this, JucePlugin_Name);
}

void TessarineAudioProcessorEditor::resized()
{
    auto area = lookAndFeel.editorContentArea (getLocalBounds());

    levelMeter.setBounds (area.removeFromLeft (35).withTrimmedRight (5));
    gainMeter.setBounds (area.removeFromRight (35).withTrimmedLeft (5));

    // Three columns: two of a third each, the third as wide again or what is left.
    const auto layOutRow = [] (juce::Rectangle<int> row, int columnWidth, int lastWidth,
                               std::initializer_list<juce::Component*> components)
    {
        // Three entries are read without a check, so each list must hold at least three.
        auto column = components.begin();
        (*column++)->setBounds (row.removeFromLeft (columnWidth));
        (*column++)->setBounds (row.removeFromLeft (columnWidth));
        (*column)->setBounds (row.removeFromLeft (lastWidth));
    };

    deEsserPanel = area.removeFromTop (225);
    {
        auto inner = deEsserPanel.reduced (5);
        const auto halfWidth = (int) (inner.getWidth() * 0.5);

        auto header = inner.removeFromTop (20);
        deEsserCaption.setBounds (deEsserPanel.getX(), deEsserPanel.getY(), halfWidth, 20);
        monitorButton.setBounds (header.withTrimmedLeft (halfWidth));

        // Half of what the header leaves, less a label row. A panel of 225 has 195 left here,
        // giving 97.5 - 20 = 77 after truncation. With the label rows and the gap the rows ask for
        // 199, so removeFromTop() gives the last labels the 16 that remain.
        const auto rowHeight = (int) (inner.getHeight() * 0.5 - 20.0);
        const auto columnWidth = inner.getWidth() / 3;
        // The rest is at least one column wide, so this takes columnWidth: a width of 100 gives
        // 33, 33, 33 and leaves 1 unused, where the lower panel makes its last column 34.
        const auto lastWidth = juce::jmin (columnWidth, inner.getWidth() - 2 * columnWidth);

        layOutRow (inner.removeFromTop (rowHeight), columnWidth, lastWidth, { &frequencySlider, &bandwidthSlider, &thresholdSlider });
        layOutRow (inner.removeFromTop (20),        columnWidth, lastWidth, { &frequencyLabel, &bandwidthLabel, &thresholdLabel });
        inner.removeFromTop (5);
        layOutRow (inner.removeFromTop (rowHeight), columnWidth, lastWidth, { &ratioSlider, &attackSlider, &releaseSlider });
        layOutRow (inner.removeFromTop (20),        columnWidth, lastWidth, { &ratioLabel, &attackLabel, &releaseLabel });
    }

    area.removeFromTop (10);
    virtualMicPanel = area.removeFromTop (125);
    {
        auto inner = virtualMicPanel;
        virtualMicCaption.setBounds (inner.removeFromTop (20));
        inner = inner.reduced (5);

        const auto columnWidth = inner.getWidth() / 3;
        const auto lastWidth = inner.getWidth() - 2 * columnWidth;

        // Fits exactly: 125 less the caption's 20 and the border's 10 is 95, or 75 + 20.
        layOutRow (inner.removeFromTop (75), columnWidth, lastWidth, { &azimuthSlider, &elevationSlider, &focusSlider });
        layOutRow (inner.removeFromTop (20), columnWidth, lastWidth, { &azimuthLabel, &elevationLabel, &focusLabel });
    }

    orderDisplay.setBounds (lookAndFeel.orderDisplayArea (getLocalBounds()));
}

// Tells the plug-in wrapper which parameter a component controls. The index is the position in the
// list, so a parameter inserted or moved in the processor's layout has to be matched here.
// Components outside the list, such as the labels, give -1.
int TessarineAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    // In the order of the processor's parameter layout.
    const juce::Component* const sliders[] { &azimuthSlider, &elevationSlider, &focusSlider,
                                             &frequencySlider, &bandwidthSlider, &thresholdSlider,
                                             &ratioSlider, &attackSlider, &releaseSlider };

    for (int index = 0; index < (int) std::size (sliders); ++index)
        if (sliders[index] == &component)
            return index;

    return -1;
}

// Levels arrive as linear gains and are shown in dB, no lower than -100. A gain of 0.5 becomes
// about -6 dB, or (20 - 6) / 20 = 0.7 of the gain meter's scale, so its bar hangs over 0.3 of the
// height.
void TessarineAudioProcessorEditor::timerCallback()
{
    // The meters repaint only when their level changes, the order display only when the order does.
    gainMeter.setLevels (juce::Decibels::gainToDecibels (audioProcessor.gainLevel.load(), -100.0f));
    levelMeter.setLevels (juce::Decibels::gainToDecibels (audioProcessor.detectorLevel.load(), -100.0f));

    // Read once, so that the order compared is also the one stored, even if the processor changes
    // it meanwhile.
    const auto order = audioProcessor.detectedOrder.load (std::memory_order_acquire);

    if (order != orderDisplay.order)
    {
        orderDisplay.order = order;
        orderDisplay.repaint();
    }
}
