/*
 * Turns down a frequency band of an Ambisonic buffer whenever a beam formed from that buffer is
 * loud in the band. prepareToPlay sizes the storage and ends in reset, which designs the filters
 * for the current parameters. processBlock cleans the input and cuts it into pieces that fit the
 * storage; processSubBlock then updates the parameters, detects the order, derives one gain per
 * sample from the beam and lets the split apply these gains. A last check discards the piece's
 * meter values and restarts the recursive states if anything became non-finite. preparedBlockSize
 * above 0 is the sign that storage exists, and detectedOrder carries the order between blocks.
 */
#include "TessarineAudioProcessor.h"

#include "AmbisonicBusProperties.h"
#include "HostPreparation.h"
#include "Lv2HostAnnouncement.h"
#include "dsp/NonFiniteGuard.h"
#include "ParameterState.h"
#include "ParameterValue.h"
#include "dsp/AmbisonicOrder.h"
#include "gui/TessarineAudioProcessorEditor.h"

#include <array>
#include <cmath>
#include <iterator>

namespace
{
    // Saved states carry this type through copyState, and setStateInformation hands the current
    // type to the reader, so renaming it sets new states apart from those already saved.
    const juce::Identifier stateType { "TessarineParams" };

    // The ID ties a parameter to its lookups in the constructor and to its value in saved states,
    // so it has to stay as it is; the name is for display.
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float start, float end, float interval,
                                                          float defaultValue, const char* label)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name,
            juce::NormalisableRange<float> (start, end, interval), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (label));
    }

    // Four partial sums, so that the additions need not wait for one another.
    template <typename Sum>
    Sum sumOfSquares (const float* samples, int numSamples) noexcept
    {
        // Sum is double for the detector and float for the gains. The product itself is formed in
        // float either way, and only the result is converted.
        Sum sums[4] {};
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
            for (int k = 0; k < 4; ++k)
                sums[k] += (Sum) (samples[i + k] * samples[i + k]);

        // Takes what is left when the count is no multiple of four: of 10 samples, the loop above
        // adds 0 to 7 and this one 8 and 9.
        for (; i < numSamples; ++i)
            sums[0] += (Sum) (samples[i] * samples[i]);

        return (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }

    // A view of samples of a buffer; JUCE allocates no channel table below 32 channels.
    juce::AudioBuffer<float> sampleRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
    {
        // Writes through the view land in the buffer it was made from, which must outlive it.
        return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, numSamples };
    }
}

//==============================================================================
TessarineAudioProcessor::TessarineAudioProcessor()
    : juce::AudioProcessor (createBusesProperties()),
      valueTreeState (*this, nullptr, stateType, createParameterLayout())
{
    // These point to atomics held by valueTreeState. Looking them up once here spares the audio
    // path a search by name. An ID that createParameterLayout lacks would give a null pointer.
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

    // The parameter is dereferenced at once, and getParameter returns null for an unknown ID, so
    // the IDs below must match the layout exactly.
    const auto rangeOf = [this] (const char* id) { return ParameterRange::of (*valueTreeState.getParameter (id)); };
    azimuthRange   = rangeOf ("virtualMicAzimuth");
    elevationRange = rangeOf ("virtualMicElevation");
    focusRange     = rangeOf ("virtualMicFocus");
    centreRange    = rangeOf ("bandCentre");
    widthRange     = rangeOf ("bandWidth");
    thresholdRange = rangeOf ("threshold");
    ratioRange     = rangeOf ("ratio");
    attackRange    = rangeOf ("attackTime");
    releaseRange   = rangeOf ("releaseTime");

    // A start value until prepareToPlay applies the same formula to the real block: 1024 samples
    // at 44.1 kHz (4 * 1024 = 4096) give about 0.089.
    meterSmoothing = 1.0f - std::exp (-4096.0f / 44100.0f);

    // The design is a stand-by that gives both filters their coefficient objects;
    // updateBandFilters later overwrites the coefficients in place.
    for (auto* filter : { &detectorLowPass, &detectorHighPass })
        *filter = std::make_unique<MonoIirFilter> (juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, 20.0f));
}

TessarineAudioProcessor::~TessarineAudioProcessor()
{
    // A host may destroy the processor on its own thread while the message
    // thread runs the value-tree state's timer.
    messageThreadHold.hold();
}

juce::AudioProcessorValueTreeState::ParameterLayout TessarineAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The numbers are minimum, maximum, step and default. The minimum band width also serves
    // updateBandFilters as the narrowest band it may leave when it limits the edges.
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
    const auto sr = host_preparation::usableSampleRate (sampleRate);
    const auto maximumBlock = host_preparation::usableBlockSize (samplesPerBlock);

    // Long enough for any piece, because processBlock cuts at preparedBlockSize, which
    // prepareFilters sets to the same maximumBlock.
    detectorBuffer.setSize (1, maximumBlock);

    // The edges remember what was last designed, and 0 matches no real edge (even 1000 Hz with 3
    // octaves has its lower one near 354 Hz). So the next updateBandFilters designs both anew, as
    // a changed sample rate requires even when the parameters have not moved.
    for (auto* edge : { &lowerEdge, &upperEdge })
    {
        edge->reset (0);
        edge->setCurrentAndTargetValue (0.0f);
    }

    prepareFilters (sr, maximumBlock);
    compressor.prepare (sr, maximumBlock);

    // Gives the meters a time constant of 250 ms: a block of 512 samples at 48 kHz lasts 10.7 ms,
    // which makes a factor of about 0.042. It is applied once per piece.
    meterSmoothing = 1.0f - std::exp (-4.0f * (float) ((double) maximumBlock / sr));

    orderDetector.prepare (sr, maximumBlock, 100.0f);

    // Has to follow prepareFilters, since it designs the band with preparedSampleRate and does so
    // only once preparedBlockSize is set.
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
        // Parameters and designs come before the filter resets below, so that the filters start
        // from silence with the current band in place.
        updateCompressorParameters();
        updateBandFilters();

        virtualMic.update (fractionalOrder(), readParameter (virtualMicAzimuthParam, azimuthRange),
                           readParameter (virtualMicElevationParam, elevationRange));

        // The detected order survives a reset. If the next block turns out to have another,
        // processSubBlock resets the split again for that order's channels.
        const auto order = detectedOrder.load();
        split.reset (channelsForOrder (order));

        detectorLowPass->reset (0.0f);
        detectorHighPass->reset (0.0f);
    }
}

void TessarineAudioProcessor::prepareFilters (double sampleRate, int maximumBlock)
{
    const auto channels = channelsForOrder (maxOrder);

    // A host may prepare again with nothing changed; the split's storage and the ramp lengths then
    // stay valid. The band is still designed again, because prepareToPlay has cleared the edges.
    if (channels == preparedChannels && maximumBlock == preparedBlockSize && sampleRate == preparedSampleRate)
        return;

    preparedChannels = channels;
    preparedBlockSize = maximumBlock;
    preparedSampleRate = sampleRate;

    split.prepare (sampleRate, maximumBlock, channels);

    // About 23 ms of glide at every rate (1024 samples at 44.1 kHz).
    const auto rampLength = (int) std::lrint (sampleRate * 1024.0 / 44100.0);

    // For example, 48 kHz gives 1114.6 samples, rounded to 1115.
    for (auto* filter : { detectorLowPass.get(), detectorHighPass.get() })
    {
        filter->rampLength = rampLength;
        filter->reset (0.0f);
    }
}

void TessarineAudioProcessor::updateBandFilters() noexcept
{
    // The edges lie at equal ratios around the centre, a factor of 2^width apart: 5000 Hz and one
    // octave give about 3536 and 7071 Hz.
    const auto centre = readParameter (bandCentreParam, centreRange);
    const auto width = readParameter (bandWidthParam, widthRange);
    const auto halfWidth = std::pow (std::sqrt (2.0f), width);

    auto lower = centre / halfWidth;
    // The cap moves the upper edge alone: 14000 Hz with 3 octaves would reach 39.6 kHz and stops
    // at 20 kHz, while the lower edge stays near 4950 Hz.
    auto upper = juce::jmin (20000.0f, centre * halfWidth);

    // Below about 40.8 kHz the upper edge could reach Nyquist, where tan turns
    // negative and the sections unstable. Keep both edges below it and the
    // band at least as wide as the narrowest setting.
    const auto sampleRate = (float) preparedSampleRate;
    const auto edgeLimit = 0.49f * sampleRate;

    if (upper > edgeLimit)
    {
        upper = edgeLimit;
        // Without this the lower edge could end up above the limited upper one. At 22.05 kHz, a
        // centre of 14000 Hz and 0.1 octaves put the lower edge at about 13523 Hz but the limit at
        // 10804.5 Hz; the lower edge then moves to about 10081 Hz.
        lower = juce::jmin (lower, upper / std::pow (2.0f, widthRange.minimum));
    }

    // This runs for each piece, so the design is skipped while the edge stays the same. Equal
    // parameters and rate give exactly the same float, which makes the plain comparison enough.
    // The split and the detector's high-pass share one design, so the detector listens to the band
    // that the split cuts out.
    if (lower != lowerEdge.getTargetValue())
    {
        const auto design = ThreeWaySplit::designEdge (lower, sampleRate);
        split.setLowerEdge (design);
        *detectorHighPass->coefficients = design.highPass;
        lowerEdge.setTargetValue (lower);
    }

    // The mirror case: the upper edge supplies the detector's low-pass.
    if (upper != upperEdge.getTargetValue())
    {
        const auto design = ThreeWaySplit::designEdge (upper, sampleRate);
        split.setUpperEdge (design);
        *detectorLowPass->coefficients = design.lowPass;
        upperEdge.setTargetValue (upper);
    }
}

void TessarineAudioProcessor::updateCompressorParameters() noexcept
{
    compressor.setThreshold (readParameter (thresholdParam, thresholdRange));
    compressor.setRatio (readParameter (ratioParam, ratioRange));
    compressor.setAttackTime (readParameter (attackTimeParam, attackRange));
    compressor.setReleaseTime (readParameter (releaseTimeParam, releaseRange));
}

float TessarineAudioProcessor::fractionalOrder() const noexcept
{
    // Focus scales the order the signal really has: 50 % of a third-order signal gives 1.5, and 0
    // % gives 0 at any order.
    return readParameter (virtualMicFocusParam, focusRange) / 100.0f * (float) detectedOrder.load();
}

void TessarineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying recursive states would otherwise sink into denormal numbers, which many processors
    // handle slowly. The previous mode returns when the scope ends.
    juce::ScopedNoDenormals noDenormals;

    // Before anything reads the input: a bad sample would stay in every
    // recursive state it reached.
    zeroNonFiniteSamples (buffer);

    const auto numSamples = buffer.getNumSamples();

    // Before the first prepareToPlay there is no storage: the input passes untouched.
    if (preparedBlockSize <= 0 || buffer.getNumChannels() == 0)
    {
        // Output channels without an input may hold leftover data, so they are silenced, as far as
        // the buffer has them.
        for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
            if (channel < buffer.getNumChannels())
                buffer.clear (channel, 0, numSamples);

        return;
    }

    // Every work buffer holds preparedBlockSize samples: a longer block is
    // processed in pieces, with every state carried from piece to piece.
    auto start = 0;

    // With 512 samples prepared, a block of 1200 runs as 512, 512 and 176. The test comes last, so
    // an empty block still makes one pass of length 0, which computeBandGains allows for in its
    // divisions.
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
    const auto ins = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), split.getNumPreparedChannels());
    const auto outs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    updateBandFilters();
    updateCompressorParameters();

    // Must come before the order detection, which is given the whole buffer and would otherwise
    // see leftover data in these channels.
    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, n);

    // The old order is read before it is overwritten, to notice a change. The new one must be
    // stored before computeBandGains, where fractionalOrder reads it.
    const auto previousOrder = detectedOrder.load();
    detectedOrder = orderDetector.process (buffer);
    const auto order = detectedOrder.load();
    // The detected order may call for more channels than the input has; the smaller number wins.
    const auto ch = juce::jmin (ins, channelsForOrder (order));

    // The crossover restarts from silence on the channels of a new order.
    if (order != previousOrder)
        split.reset (ch);

    MeterLevels levels {};
    // Taken before computeBandGains runs the compressor, as a later copy could already hold the
    // state that a restart has to undo.
    const auto compressorBefore = compressor.getState();
    // The gains come first because the beam needs the unprocessed input, and mixInto writes its
    // result over that buffer.
    const auto* gains = computeBandGains (buffer, levels);

    split.process (buffer, ch);
    // The switch is held as a float of 0 or 1, hence the comparison with 0.5.
    split.mixInto (buffer, gains, readParameter (monitorBandParam, 0.0f) >= 0.5f);

    // The input guard keeps NaN and infinity out, but a finite sample near
    // the float limit can still overflow a recursive state, and an infinite
    // state would stay for good: the compressor's level, for one, would hold
    // the band at a gain of 0 with a finite output. One check per block. The
    // filters start from silence; the compressor goes back to its level
    // before the block, a 200 ms average that silence would take as long to
    // rebuild, and the meters keep their last values.
    if (foundNonFinite (buffer, levels))
    {
        restartRecursiveStates (ch, compressorBefore);
        return;
    }

    // Stored only after the check: the next piece averages onto these values, so a NaN let in here
    // would stay in the meters.
    detectorLevel = levels.detector;
    gainLevel = levels.gain;
}

bool TessarineAudioProcessor::foundNonFinite (juce::AudioBuffer<float>& buffer, const MeterLevels& levels) noexcept
{
    // A meter can be infinite while the samples are finite: a detector sample of 2e19 squares to
    // 4e38, more than a float can hold.
    const float meters[] { levels.detector, levels.gain };

    // This scan also repairs the output, so it must run whatever the other checks find. Keep it
    // out of a short-circuiting || behind them.
    auto found = zeroNonFiniteSamples (buffer);
    found |= anyNonFinite (meters, (int) std::size (meters));
    found |= split.hasNonFiniteState() || compressor.hasNonFiniteState();
    found |= detectorHighPass->hasNonFiniteState() || detectorLowPass->hasNonFiniteState();
    return found;
}

void TessarineAudioProcessor::restartRecursiveStates (int numChannels, Compressor::State compressorState) noexcept
{
    // Channels beyond these can wait: once the order rises, processSubBlock resets the larger set
    // before using it.
    split.reset (numChannels);
    compressor.setState (compressorState);
    detectorHighPass->reset (0.0f);
    detectorLowPass->reset (0.0f);
}

const float* TessarineAudioProcessor::computeBandGains (const juce::AudioBuffer<float>& buffer, MeterLevels& levels) noexcept
{
    const auto n = buffer.getNumSamples();

    // Detector: the beam, band-passed, its level and the per-sample gains.
    detectorBuffer.clear (0, 0, n);
    virtualMic.process (buffer, readParameter (virtualMicAzimuthParam, azimuthRange),
                        readParameter (virtualMicElevationParam, elevationRange), fractionalOrder(), detectorBuffer);

    {
        // The buffer is as long as a full prepared block. For a shorter piece the filters must
        // stop at n samples, or samples from outside the piece would run through their states.
        auto detectorBlock = juce::dsp::AudioBlock<float> (detectorBuffer).getSubBlock (0, (size_t) n);
        MonoIirFilter::processInSeries (*detectorHighPass, *detectorLowPass,
                                        juce::dsp::ProcessContextReplacing<float> (detectorBlock));
    }

    const auto* detector = detectorBuffer.getReadPointer (0);
    const auto a = meterSmoothing;

    const auto detectorSquares = sumOfSquares<double> (detector, n);

    // An empty piece would divide 0 by 0, and the resulting NaN would make foundNonFinite restart
    // the filters for no reason.
    const auto detectorRms = n > 0 ? (float) std::sqrt (detectorSquares / n) : 0.0f;
    // A running average over pieces: with a factor of 0.042, a level of 0.1 and a new RMS of 0.2
    // give about 0.104. The result stays in levels until processSubBlock accepts the piece.
    levels.detector = (1.0f - a) * detectorLevel.load() + a * detectorRms;

    // Has to run before getSampleGains, so that the gains read belong to this piece.
    compressor.process (detector, n);
    const auto* gains = compressor.getSampleGains().data();

    const auto gainSquares = sumOfSquares<float> (gains, n);

    const auto gainRms = n > 0 ? std::sqrt (gainSquares / (float) n) : 0.0f;
    levels.gain = (1.0f - a) * gainLevel.load() + a * gainRms;

    // The pointer leads to the gains obtained from the compressor and is not the caller's to free.
    // processSubBlock uses it before the compressor runs again.
    return gains;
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

// One program is reported although none are used, because some hosts cope badly with a count of 0.
int TessarineAudioProcessor::getNumPrograms() { return 1; }
int TessarineAudioProcessor::getCurrentProgram() { return 0; }
void TessarineAudioProcessor::setCurrentProgram (int) {}
const juce::String TessarineAudioProcessor::getProgramName (int) { return {}; }
void TessarineAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TessarineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first brings the tree up to date with the parameters, then returns a separate
    // copy, so writing it out does not touch the live tree.
    parameter_state::write (valueTreeState.copyState(), destData);
}

void TessarineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = parameter_state::read (data, sizeInBytes, valueTreeState.state.getType());

    // Data that yields no valid tree leaves the current parameters as they are.
    if (restored.isValid())
        valueTreeState.replaceState (restored);

    // Runs whether or not a state was restored.
    announceParameterValuesToLv2Host (*this);
}

bool TessarineAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isEqualAmbisonicLayout (layouts);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new TessarineAudioProcessor();
}
