/*
 * Builds and lays out one band's page of controls. The constructor sets up looks, suffixes,
 * captions and menu entries but no values or ranges, which the attachments bring once the editor
 * moves them in. resized() then cuts the bounds into four rows, and the destructor detaches the
 * look-and-feel while the controls still exist.
 */
#include "EqTabPage.h"

EqTabPage::EqTabPage()
{
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (gainSlider);
    addAndMakeVisible (frequencySlider);
    addAndMakeVisible (qSlider);
    addAndMakeVisible (bypassButton);
    addAndMakeVisible (typeBox);

    // Setting the text box style after the sliders became children also makes
    // their text boxes take the page's colours.
    for (auto* slider : { &gainSlider, &frequencySlider, &qSlider })
        slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 75, 20);

    gainSlider.setTextValueSuffix (" dB");
    gainSlider.getProperties().set ("FromCentre", true);
    frequencySlider.setTextValueSuffix (" Hz");

    typeNames.addArray ({ "Low shelf", "High pass", "Peak/cut", "Low pass", "High shelf", "Band pass", "Notch" });
    // Ids start at 1 because JUCE keeps 0 for "nothing selected": "Low shelf" gets 1, "Notch" 7.
    // The list must be filled before the attachment is made, since the attachment selects an entry
    // by the number of items.
    typeBox.addItemList (typeNames, 1);
    typeBox.setLookAndFeel (&lookAndFeel);

    for (auto [label, text] : { std::pair { &gainLabel, "Gain" }, { &frequencyLabel, "Frequency" }, { &qLabel, "Q" } })
    {
        addAndMakeVisible (*label);
        label->setFont (lookAndFeel.labelFont);
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
    }

    bypassButton.setButtonText ("Bypass");
}

EqTabPage::~EqTabPage()
{
    // lookAndFeel is declared after the controls and so destroyed before them; the pointers to it
    // must be cleared first.
    setLookAndFeel (nullptr);
    typeBox.setLookAndFeel (nullptr);
}

void EqTabPage::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (10);
    area.removeFromRight (10);
    area.removeFromBottom (10);

    // A quarter of the full height, so the fourth row is the one cut short
    // by the bottom margin.
    const auto rowHeight = juce::roundToInt ((float) getHeight() * 0.25f);
    const auto labelColumn = juce::roundToInt (labelWidth);

    auto gainRow = area.removeFromTop (rowHeight);
    auto frequencyRow = area.removeFromTop (rowHeight);
    auto qRow = area.removeFromTop (rowHeight);
    // removeFromTop() gives no more than is left: at a height of 200 the rows are 50, 50, 50 and
    // 40 pixels.
    auto switchRow = area.removeFromTop (rowHeight);

    const auto gainLabelArea = gainRow.removeFromLeft (labelColumn);
    const auto frequencyLabelArea = frequencyRow.removeFromLeft (labelColumn);
    const auto qLabelArea = qRow.removeFromLeft (labelColumn);
    // Cut off before bypassButton is placed, as the toggle takes the rest of the row.
    const auto typeArea = switchRow.removeFromRight (120);

    gainSlider.setBounds (gainRow);
    gainLabel.setBounds (gainLabelArea);
    frequencySlider.setBounds (frequencyRow);
    frequencyLabel.setBounds (frequencyLabelArea);
    qSlider.setBounds (qRow);
    qLabel.setBounds (qLabelArea);
    bypassButton.setBounds (switchRow);
    typeBox.setBounds (typeArea);
}
