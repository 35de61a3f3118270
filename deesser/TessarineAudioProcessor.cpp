#include "TessarineAudioProcessor.h"

#include "AmbisonicBusProperties.h"
#include "Lv2HostAnnouncement.h"
#include "dsp/NonFiniteGuard.h"
#include "ParameterValue.h"
#include "gui/TessarineAudioProcessorEditor.h"

#include <array>
#include <cmath>

namespace
{
    const juce::Identifier stateType { "TessarineParams" };

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float start, float end, float interval,
                                                          float defaultValue, const char* label)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name,
            juce::NormalisableRange<float> (start, end, interval), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (label));
    }

    // Fallback and range of a float parameter, as the layout declares it.
    struct Range { float fallback, minimum, maximum; };

    constexpr Range azimuthRange   { 0.0f, -180.0f, 180.0f };
    constexpr Range elevationRange { 0.0f, -90.0f, 90.0f };
    constexpr Range focusRange     { 0.0f, 0.0f, 100.0f };
    constexpr Range centreRange    { 5000.0f, 1000.0f, 14000.0f };
    constexpr Range widthRange     { 1.0f, 0.1f, 3.0f };
    constexpr Range thresholdRange { -25.0f, -90.0f, 0.0f };
    constexpr Range ratioRange     { 4.0f, 1.0f, 20.0f };
    constexpr Range timeRange      { 40.0f, 5.0f, 250.0f };

    float read (const std::atomic<float>* parameter, Range range) noexcept
    {
        return juce::jlimit (range.minimum, range.maximum, readParameter (parameter, range.fallback));
    }

    constexpr double defaultSampleRate = 44100.0;
    constexpr int defaultBlockSize = 512;
    constexpr int filterGroupSize = 4;

    int groupsFor (int channels) noexcept
    {
        return (channels + filterGroupSize - 1) / filterGroupSize;
    }

    // Second-order Linkwitz-Riley low and high pass at one edge (the bilinear
    // transform of a squared first-order Butterworth section).
    struct EdgeDesign
    {
        std::array<float, 6> lowPass, highPass;
    };

    EdgeDesign designEdge (float frequency, float sampleRate) noexcept
    {
        const auto k = std::tan (juce::MathConstants<float>::pi * frequency / sampleRate);
        const auto u = k * k + 2.0f * k + 1.0f;

        // k^2 - 2k + 1 cancels to exactly 0 for k within about 2.4e-4 of 1, an
        // edge within a few hertz of a quarter of the rate; the square keeps
        // a2 positive there, and exactly 0 only at k = 1 itself.
        const auto a1 = 2.0f * (k * k - 1.0f) / u;
        const auto a2 = (k - 1.0f) * (k - 1.0f) / u;

        return { { k * k / u, 2.0f * k * k / u, k * k / u, 1.0f, a1, a2 },
                 { 1.0f / u, -2.0f / u, 1.0f / u, 1.0f, a1, a2 } };
    }

    void resetCrossoverFilter (MultichannelIirFilter& filter, int groups)
    {
        filter.activeGroups = juce::jmin ((int) filter.spec.numChannels, groups);
        filter.reset();
    }

    // A view of samples of a buffer; JUCE allocates no channel table below 32 channels.
    juce::AudioBuffer<float> sampleRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
    {
        return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, numSamples };
    }
}

//==============================================================================
TessarineAudioProcessor::TessarineAudioProcessor()
    : juce::AudioProcessor (createBusesProperties()),
      valueTreeState (*this, nullptr, stateType, createParameterLayout())
{
    virtualMicAzimuthParam   = valueTreeState.getRawParameterValue ("virtualMicAzimuth");
    virtualMicElevationParam = valueTreeState.getRawParameterValue ("virtualMicElevation");
    virtualMicFocusParam     = valueTreeState.getRawParameterValue ("virtualMicFocus");
    bandCentreParam          = valueTreeState.getRawParameterValue ("bandCentre");
    bandWidthParam           = valueTreeState.getRawParameterValue ("bandWidth");
    thresholdParam           = valueTreeState.getRawParameterValue ("threshold");
    ratioParam               = valueTreeState.getRawParameterValue ("ratio");
    attackTimeParam          = valueTreeState.getRawParameterValue ("attackTime");
    releaseTimeParam         = valueTreeState.getRawParameterValue ("releaseTime");
    monitorBandParam         = valueTreeState.getRawParameterValue ("monitorBand");

    meterSmoothing = 1.0f - std::exp (-4096.0f / 44100.0f);

    for (auto* filter : { &lowPathLowPass, &bandLowPass, &bandHighPass, &highPathHighPass, &allPassLowPass, &allPassHighPass })
        *filter = std::make_unique<MultichannelIirFilter>();

    for (auto* filter : { &detectorLowPass, &detectorHighPass })
        *filter = std::make_unique<MonoIirFilter> (juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, 20.0f));
}

TessarineAudioProcessor::~TessarineAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TessarineAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat ("virtualMicAzimuth",   "Virtual Mic Azimuth",   -180.0f, 180.0f, 0.1f, 0.0f, "deg"),
                makeFloat ("virtualMicElevation", "Virtual Mic Elevation",  -90.0f,  90.0f, 0.1f, 0.0f, "deg"),
                makeFloat ("virtualMicFocus",     "Virtual Mic Focus",        0.0f, 100.0f, 1.0f, 0.0f, "%"),
                makeFloat ("bandCentre",          "Band Centre Frequency", 1000.0f, 14000.0f, 1.0f, 5000.0f, "Hz"),
                makeFloat ("bandWidth",           "Band Width",               0.1f,   3.0f, 0.1f, 1.0f, "Octaves"),
                makeFloat ("threshold",           "Threshold",              -90.0f,   0.0f, 0.1f, -25.0f, "dB"),
                makeFloat ("ratio",               "Ratio",                    1.0f,  20.0f, 0.1f, 4.0f, " : 1"),
                makeFloat ("attackTime",          "Attack Time",              5.0f, 250.0f, 0.1f, 40.0f, "ms"),
                makeFloat ("releaseTime",         "Release Time",             5.0f, 250.0f, 0.1f, 40.0f, "ms"),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "monitorBand", 0 }, "Monitor", false));

    return layout;
}

//==============================================================================
const juce::String TessarineAudioProcessor::getName() const { return "Tessarine"; }

void TessarineAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Some hosts report a rate of 0 or an empty block before they know better.
    const auto sr = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : defaultSampleRate;
    const auto maximumBlock = samplesPerBlock > 0 ? samplesPerBlock : defaultBlockSize;
    const auto channels = (maxOrder + 1) * (maxOrder + 1);

    detectorBuffer.setSize (1, maximumBlock);
    lowBuffer.setSize (channels, maximumBlock);
    allPassLowBuffer.setSize (channels, maximumBlock);
    allPassHighBuffer.setSize (channels, maximumBlock);
    bandBuffer.setSize (channels, maximumBlock);
    highBuffer.setSize (channels, maximumBlock);

    for (auto* edge : { &lowerEdge, &upperEdge })
    {
        edge->reset (0);
        edge->setCurrentAndTargetValue (0.0f);
    }

    prepareFilters (sr, maximumBlock);
    compressor.prepare (sr, maximumBlock);

    meterSmoothing = 1.0f - std::exp (-4.0f * (float) ((double) maximumBlock / sr));

    const auto blockMilliseconds = (float) maximumBlock * 1000.0f / (float) sr;
    orderDetector.period = juce::jmax (1, (int) std::floor (100.0f / blockMilliseconds));
    orderDetector.counter = 0;

    gainBuffer.resize ((size_t) maximumBlock);

    reset();
    announceParameterValuesToLv2Host (*this);
}

void TessarineAudioProcessor::releaseResources() {}

void TessarineAudioProcessor::reset()
{
    compressor.reset();
    detectorBuffer.clear();

    // JUCE's VST3 client can reset before the first prepareToPlay: then there
    // is no rate to design for and no storage to reset.
    if (preparedBlockSize > 0)
    {
        updateCompressorParameters();
        updateBandFilters();

        virtualMic.update (fractionalOrder(), read (virtualMicAzimuthParam, azimuthRange),
                           read (virtualMicElevationParam, elevationRange));

        const auto order = detectedOrder.load();

        for (auto* filter : { lowPathLowPass.get(), bandHighPass.get(), bandLowPass.get(),
                              highPathHighPass.get(), allPassLowPass.get(), allPassHighPass.get() })
            resetCrossoverFilter (*filter, groupsFor ((order + 1) * (order + 1)));

        detectorLowPass->reset (0.0f);
        detectorHighPass->reset (0.0f);
    }

    std::fill (gainBuffer.begin(), gainBuffer.end(), 0.0f);
}

void TessarineAudioProcessor::prepareFilters (double sampleRate, int maximumBlock)
{
    const auto channels = (maxOrder + 1) * (maxOrder + 1);

    if (channels == preparedChannels && maximumBlock == preparedBlockSize && sampleRate == preparedSampleRate)
        return;

    preparedChannels = channels;
    preparedBlockSize = maximumBlock;
    preparedSampleRate = sampleRate;

    const auto groups = groupsFor (channels);

    for (auto* filter : { lowPathLowPass.get(), bandHighPass.get(), bandLowPass.get(),
                          highPathHighPass.get(), allPassLowPass.get(), allPassHighPass.get() })
    {
        filter->spec = { sampleRate, (juce::uint32) maximumBlock, (juce::uint32) groups };
        filter->activeGroups = groups;
        filter->reset();
    }

    // About 23 ms of glide at every rate (1024 samples at 44.1 kHz).
    const auto rampLength = (int) std::lrint (sampleRate * 1024.0 / 44100.0);

    for (auto* filter : { detectorLowPass.get(), detectorHighPass.get() })
    {
        filter->rampLength = rampLength;
        filter->reset (0.0f);
    }
}

void TessarineAudioProcessor::updateBandFilters() noexcept
{
    const auto centre = read (bandCentreParam, centreRange);
    const auto width = read (bandWidthParam, widthRange);
    const auto halfWidth = std::pow (std::sqrt (2.0f), width);

    auto lower = centre / halfWidth;
    auto upper = juce::jmin (20000.0f, centre * halfWidth);

    // Below about 40.8 kHz the upper edge could reach Nyquist, where tan turns
    // negative and the sections unstable. Keep both edges below it and the
    // band at least as wide as the narrowest setting.
    const auto sampleRate = (float) preparedSampleRate;
    const auto edgeLimit = 0.49f * sampleRate;

    if (upper > edgeLimit)
    {
        upper = edgeLimit;
        lower = juce::jmin (lower, upper / std::pow (2.0f, widthRange.minimum));
    }

    if (lower != lowerEdge.getTargetValue())
    {
        const auto design = designEdge (lower, sampleRate);
        *bandHighPass->coefficients = design.highPass;
        *lowPathLowPass->coefficients = design.lowPass;
        *detectorHighPass->coefficients = design.highPass;
        lowerEdge.setTargetValue (lower);
    }

    if (upper != upperEdge.getTargetValue())
    {
        const auto design = designEdge (upper, sampleRate);
        *highPathHighPass->coefficients = design.highPass;
        *bandLowPass->coefficients = design.lowPass;
        *allPassHighPass->coefficients = design.highPass;
        *allPassLowPass->coefficients = design.lowPass;
        *detectorLowPass->coefficients = design.lowPass;
        upperEdge.setTargetValue (upper);
    }
}

void TessarineAudioProcessor::updateCompressorParameters() noexcept
{
    compressor.setThreshold (read (thresholdParam, thresholdRange));
    compressor.setRatio (read (ratioParam, ratioRange));
    compressor.setAttackTime (read (attackTimeParam, timeRange));
    compressor.setReleaseTime (read (releaseTimeParam, timeRange));
}

float TessarineAudioProcessor::fractionalOrder() const noexcept
{
    return read (virtualMicFocusParam, focusRange) / 100.0f * (float) detectedOrder.load();
}

void TessarineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Before anything reads the input: a bad sample would stay in every
    // recursive state it reached.
    zeroNonFiniteSamples (buffer);

    const auto numSamples = buffer.getNumSamples();

    // Before the first prepareToPlay there is no storage: the input passes untouched.
    if (preparedBlockSize <= 0 || buffer.getNumChannels() == 0)
    {
        for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
            if (channel < buffer.getNumChannels())
                buffer.clear (channel, 0, numSamples);

        return;
    }

    // Every work buffer holds preparedBlockSize samples: a longer block is
    // processed in pieces, with every state carried from piece to piece.
    auto start = 0;

    do
    {
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        auto piece = sampleRange (buffer, start, length);
        processSubBlock (piece);
        start += length;
    }
    while (start < numSamples);
}

void TessarineAudioProcessor::processSubBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto bufferChannels = buffer.getNumChannels();
    const auto workChannels = lowBuffer.getNumChannels();
    const auto ins = juce::jmin (getTotalNumInputChannels(), bufferChannels, workChannels);
    const auto outs = juce::jmin (getTotalNumOutputChannels(), bufferChannels);

    updateBandFilters();
    updateCompressorParameters();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, n);

    for (int channel = 0; channel < ins; ++channel)
    {
        lowBuffer.copyFrom (channel, 0, buffer, channel, 0, n);
        bandBuffer.copyFrom (channel, 0, buffer, channel, 0, n);
        highBuffer.copyFrom (channel, 0, buffer, channel, 0, n);
    }

    const auto previousOrder = detectedOrder.load();
    detectedOrder = orderDetector.process (buffer);
    const auto order = detectedOrder.load();
    const auto ch = juce::jmin (ins, (order + 1) * (order + 1));

    if (order != previousOrder)
    {
        // Reuses the filters' storage (their ProcessSpec is unchanged), so this stays
        // allocation-free on the audio thread.
        for (auto* filter : { lowPathLowPass.get(), bandHighPass.get(), bandLowPass.get(),
                              highPathHighPass.get(), allPassLowPass.get(), allPassHighPass.get() })
            resetCrossoverFilter (*filter, groupsFor (ch));
    }

    // Detector: the beam, band-passed, its level and the per-sample gains.
    detectorBuffer.clear (0, 0, n);
    virtualMic.process (buffer, read (virtualMicAzimuthParam, azimuthRange),
                        read (virtualMicElevationParam, elevationRange), fractionalOrder(), detectorBuffer);

    {
        auto detectorBlock = juce::dsp::AudioBlock<float> (detectorBuffer).getSubBlock (0, (size_t) n);
        const juce::dsp::ProcessContextReplacing<float> context (detectorBlock);
        detectorHighPass->process (context);
        detectorLowPass->process (context);
    }

    const auto* detector = detectorBuffer.getReadPointer (0);
    const auto a = meterSmoothing;

    auto detectorSquares = 0.0;
    for (int i = 0; i < n; ++i)
        detectorSquares += (double) (detector[i] * detector[i]);

    const auto detectorRms = n > 0 ? (float) std::sqrt (detectorSquares / n) : 0.0f;
    detectorLevel = (1.0f - a) * detectorLevel.load() + a * detectorRms;

    compressor.process (detector, n, gainBuffer.data());
    const auto* gains = compressor.getSampleGains().data();

    auto gainSquares = 0.0f;
    for (int i = 0; i < n; ++i)
        gainSquares += gains[i] * gains[i];

    const auto gainRms = n > 0 ? std::sqrt (gainSquares / (float) n) : 0.0f;
    gainLevel = (1.0f - a) * gainLevel.load() + a * gainRms;

    // Low path: the lower-edge low pass, then the upper-edge all-pass built as
    // the difference of the upper edge's low and high pass.
    auto low = sampleRange (lowBuffer, 0, n);
    auto allPassLow = sampleRange (allPassLowBuffer, 0, n);
    auto allPassHigh = sampleRange (allPassHighBuffer, 0, n);
    auto band = sampleRange (bandBuffer, 0, n);
    auto high = sampleRange (highBuffer, 0, n);

    lowPathLowPass->process (low);

    for (int k = 0; k < ch; ++k)
    {
        allPassLowBuffer.copyFrom (k, 0, lowBuffer, k, 0, n);
        allPassHighBuffer.copyFrom (k, 0, lowBuffer, k, 0, n);
    }

    allPassLowPass->process (allPassLow);
    allPassHighPass->process (allPassHigh);

    for (int k = 0; k < ch; ++k)
        juce::FloatVectorOperations::subtract (lowBuffer.getWritePointer (k), allPassLowBuffer.getReadPointer (k),
                                               allPassHighBuffer.getReadPointer (k), n);

    bandHighPass->process (band);
    bandLowPass->process (band);
    highPathHighPass->process (high);

    // The band is negated as it enters the output; -(x g) equals (-x) g bit for bit.
    for (int k = 0; k < ch; ++k)
        juce::FloatVectorOperations::multiply (bandBuffer.getWritePointer (k), gains, n);

    const auto monitor = readParameter (monitorBandParam, 0.0f) >= 0.5f;

    buffer.clear (0, n);

    for (int k = 0; k < ch; ++k)
    {
        auto* out = buffer.getWritePointer (k);
        juce::FloatVectorOperations::negate (out, bandBuffer.getReadPointer (k), n);

        if (! monitor)
        {
            juce::FloatVectorOperations::add (out, lowBuffer.getReadPointer (k), n);
            juce::FloatVectorOperations::add (out, highBuffer.getReadPointer (k), n);
        }
    }
}

double TessarineAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TessarineAudioProcessor::acceptsMidi() const { return false; }
bool TessarineAudioProcessor::producesMidi() const { return false; }
bool TessarineAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TessarineAudioProcessor::createEditor()
{
    return new TessarineAudioProcessorEditor (*this, valueTreeState);
}

bool TessarineAudioProcessor::hasEditor() const { return true; }

int TessarineAudioProcessor::getNumPrograms() { return 1; }
int TessarineAudioProcessor::getCurrentProgram() { return 0; }
void TessarineAudioProcessor::setCurrentProgram (int) {}
const juce::String TessarineAudioProcessor::getProgramName (int) { return {}; }
void TessarineAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TessarineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TessarineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (valueTreeState.state.getType()))
            valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));

    announceParameterValuesToLv2Host (*this);
}

bool TessarineAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isEqualAmbisonicLayout (layouts);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessarineAudioProcessor();
}
