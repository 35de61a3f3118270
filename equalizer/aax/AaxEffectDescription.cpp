/*
 * Turns the plug-in's build settings and one temporary processor into an effect description.
 * Names, version and category are read once; then each pairing of an input and an output stem
 * format is put to the processor's layout check, and each accepted pair adds one component.
 * Components therefore follow the order of the format list, with the output format changing
 * fastest.
 */
#include "AaxEffectDescription.h"

#ifndef JucePlugin_AAXDisableAudioSuite
 // The plain if further down needs a value even when the project leaves this undefined; 0 keeps
 // the AudioSuite IDs.
 #define JucePlugin_AAXDisableAudioSuite 0
#endif

juce::Array<juce::AudioChannelSet> aaxClientStemFormats()
{
    using Set = juce::AudioChannelSet;

    return { Set::mono(), Set::stereo(), Set::createLCR(), Set::createLCRS(), Set::quadraphonic(),
             Set::create5point0(), Set::create5point1(), Set::create6point0(), Set::create6point1(),
             Set::create7point0SDDS(), Set::create7point1SDDS(), Set::create7point0(), Set::create7point1(),
             Set::create7point0point2(), Set::create7point1point2(),
             Set::ambisonic (1), Set::ambisonic (2), Set::ambisonic (3) };
}

AaxEffectDescription describeAaxEffect (const juce::Array<juce::AudioChannelSet>& hostStemFormats)
{
    // The client builds its probe with the wrapper type set to AAX.
    auto& wrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    // Saved so that the process-wide setting says AAX only while the probe is being constructed.
    const auto previousWrapperType = wrapperType;
    wrapperType = juce::AudioProcessor::wrapperType_AAX;
    const std::unique_ptr<juce::AudioProcessor> probe (createPluginFilter());
    wrapperType = previousWrapperType;

    AaxEffectDescription effect;
    effect.effectIdentifier = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    effect.manufacturerName = JucePlugin_Manufacturer;
    effect.packageNames = { JucePlugin_Desc, JucePlugin_Name };
    effect.packageVersion = (juce::uint32) JucePlugin_VersionCode;
    effect.categoryBits = (juce::uint32) JucePlugin_AAXCategory;

    effect.effectNames = probe->getAlternateDisplayNames();
    effect.effectNames.insert (0, JucePlugin_Name);
    // The plug-in's own name sits at index 0, so it survives when an alternate name repeats it
    // exactly; names that differ only in case both stay.
    effect.effectNames.removeDuplicates (false);

    // Every parameter of a meter category becomes a meter tap.
    int numMeters = 0;

    // The upper 16 bits of a category hold its group, so input and output meters both match
    // whatever their lower bits.
    for (auto* parameter : probe->getParameters())
        if (((unsigned) parameter->getCategory() & 0xffff0000u) == ((unsigned) juce::AudioProcessorParameter::inputMeter & 0xffff0000u))
            ++numMeters;

    const auto hasInput = probe->getBusCount (true) > 0;
    const auto hasOutput = probe->getBusCount (false) > 0;

    for (const auto& input : hostStemFormats)
    {
        for (const auto& output : hostStemFormats)
        {
            juce::AudioProcessor::BusesLayout layout;

            if (hasInput)
                layout.inputBuses.add (input);

            if (hasOutput)
                layout.outputBuses.add (output);

            // Without an input bus the layout holds the output alone, so the answer is then the
            // same for every input format.
            if (! probe->checkBusesLayoutSupported (layout))
                continue;

            AaxComponentDescription component;
            component.inputStemFormat = input;
            component.outputStemFormat = output;
            component.manufacturerId = (juce::uint32) JucePlugin_AAXManufacturerCode;
            component.productId = (juce::uint32) JucePlugin_AAXProductId;
            component.canBypass = ! JucePlugin_AAXDisableBypass;
            component.nativePluginId = probe->getAAXPluginIDForMainBusConfig (input, output, false);

            // With AudioSuite disabled the ID keeps its default of 0.
            if (! JucePlugin_AAXDisableAudioSuite)
                component.audioSuitePluginId = probe->getAAXPluginIDForMainBusConfig (input, output, true);

            component.hasMidiNodes = JucePlugin_WantsMidiInput || JucePlugin_ProducesMidiOutput
                                     || JucePlugin_IsSynth || JucePlugin_IsMidiEffect;
            component.numMeters = numMeters;
            effect.components.push_back (component);
        }
    }

    return effect;
}
