/*
 * An equaliser runs its bands in series over an ambisonic signal, follows them with an output gain
 * and feeds one spectrum analyser before and one after. The host writes parameters; updateFilters
 * compares them with cached copies at the start of each block and redesigns the filters on a
 * change, while updateResponseCurve reads the same parameters afresh to compute the drawn curve.
 * prepareSignalPath must come before reset, because reset designs for the stored sample rate.
 * Saving, restoring and binding values share parameterTreeLock, and a restore from another thread
 * hands the binding over to the message thread.
 */
#include "QuorrenfeldAudioProcessor.h"

#include "AmbisonicBusProperties.h"
#include "HostPreparation.h"
#include "Lv2HostAnnouncement.h"
#include "dsp/NonFiniteGuard.h"
#include "ParameterState.h"
#include "ParameterValue.h"
#include "dsp/AmbisonicOrder.h"
#include "dsp/BandDesign.h"
#include "gui/QuorrenfeldAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    // The root type of the parameter tree. A saved state carries it, and a restore passes it to
    // the reader, so renaming it affects existing sessions.
    const juce::Identifier stateType { "QuorrenfeldParams" };

    constexpr int gridSize = 200;

    // Builds IDs that count from 0 while the displayed names count from 1: band 0 with "_freq"
    // gives "EQ0_freq", shown as "EQ 1 frequency". Saved states and hosts know the parameters by
    // these IDs.
    juce::String bandId (int band, const char* suffix)
    {
        return "EQ" + juce::String (band) + suffix;
    }

    juce::String bypassStringFromValue (float value, int /*maximumLength*/)
    {
        return value < 0.5f ? "Active" : "Bypass";
    }

    // The inverse of bypassStringFromValue. The comparison is exact and case-sensitive, and other
    // text counts as active.
    float bypassValueFromString (const juce::String& text)
    {
        return text == "Bypass" ? 1.0f : 0.0f;
    }

    // The ID must exist in the layout: getParameter returns null for an unknown one, and the
    // result is dereferenced here.
    float defaultValueOf (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
    {
        return ParameterRange::of (*parameters.getParameter (id)).fallback;
    }

    /** Truncates toward zero. The value is finite here; the clamp keeps the
        cast defined for any finite value without changing the result for
        values the parameter ranges can hold. */
    int truncateToInt (float value) noexcept
    {
        // 2.9 gives 2, -0.9 gives 0, and 5000 is clamped to 1024.
        return (int) juce::jlimit (-1024.0f, 1024.0f, value);
    }

    // Converts an order to filter groups of four channels: first order has 4 channels and takes
    // one group, third order has 16 and takes four.
    int groupsForOrder (int order) noexcept
    {
        return MultichannelIirFilter::groupsFor (channelsForOrder (order));
    }

    /** Exact float test on purpose: the cached value follows every change. */
    bool updateCache (float& cached, float value) noexcept
    {
        if (cached == value)
            return false;

        cached = value;
        return true;
    }
}

//==============================================================================
QuorrenfeldAudioProcessor::QuorrenfeldAudioProcessor()
    : juce::AudioProcessor (createBusesProperties()),
      parameters (*this, nullptr, stateType, createParameterLayout())
{
    // The raw values are atomics owned by the value tree state, so the audio thread can read them
    // without a lock or a lookup by name. numBands must not exceed maxBands, the number of bands
    // in the layout, since an unknown ID yields a null pointer.
    for (int i = 0; i < numBands; ++i)
    {
        frequencyParams[(size_t) i] = parameters.getRawParameterValue (bandId (i, "_freq"));
        gainParams[(size_t) i]      = parameters.getRawParameterValue (bandId (i, "_dBgain"));
        qParams[(size_t) i]         = parameters.getRawParameterValue (bandId (i, "_Q"));
        typeParams[(size_t) i]      = parameters.getRawParameterValue (bandId (i, "_type"));
        bypassParams[(size_t) i]    = parameters.getRawParameterValue (bandId (i, "_bypass"));
    }

    outputGainParam = parameters.getRawParameterValue ("outputGain");

    bindParameterValues();

    // The response grid: 200 points from 20 Hz to 20 kHz, equally spaced in
    // log frequency, computed in single precision.
    frequencies.resize (gridSize);
    logFrequencies.resize (gridSize);
    responseMagnitudes.assign (gridSize, 1.0);

    // The step is ln(1000) / 199, about 0.0347, so each point lies about 3.5 % above the one
    // before. Dividing by gridSize - 1 puts the last point, k = 199, at 20 kHz.
    const auto logLow = std::log (20.0f);
    const auto step = (std::log (20000.0f) - logLow) / (float) (gridSize - 1);

    for (int k = 0; k < gridSize; ++k)
    {
        logFrequencies[(size_t) k] = (float) k * step + logLow;
        frequencies[(size_t) k] = (double) std::exp (logFrequencies[(size_t) k]);
    }

    for (auto& filter : bandFilters)
        filter = std::make_unique<MultichannelIirFilter>();

    preSpectrum = std::make_unique<float[]> ((size_t) SpectrumAnalyser::frameSize);
    postSpectrum = std::make_unique<float[]> ((size_t) SpectrumAnalyser::frameSize);
    std::fill_n (preSpectrum.get(), SpectrumAnalyser::frameSize, -100.0f);
    std::fill_n (postSpectrum.get(), SpectrumAnalyser::frameSize, -100.0f);
    analysersEnabled.store (false);

    // Must be filled before the reset at the end of this constructor, whose readBand and
    // readOutputGain calls pass these defaults along with each parameter.
    for (int i = 0; i < numBands; ++i)
    {
        auto& defaults = bandDefaults[(size_t) i];
        defaults.frequency = defaultValueOf (parameters, bandId (i, "_freq"));
        defaults.q         = defaultValueOf (parameters, bandId (i, "_Q"));
        defaults.gainDb    = defaultValueOf (parameters, bandId (i, "_dBgain"));
        defaults.bypass    = defaultValueOf (parameters, bandId (i, "_bypass"));
        defaults.type      = truncateToInt (defaultValueOf (parameters, bandId (i, "_type")));
    }

    outputGainDefault = defaultValueOf (parameters, "outputGain");

    // A host may process or reset before it prepares: start prepared for a
    // default rate and block size, with every band designed.
    prepareSignalPath (host_preparation::fallbackSampleRate, host_preparation::fallbackBlockSize);
    // Runs after prepareSignalPath, which stores the rate and raises redesignPending, so this call
    // designs every band.
    QuorrenfeldAudioProcessor::reset();
}

QuorrenfeldAudioProcessor::~QuorrenfeldAudioProcessor()
{
    // A host may destroy the processor on its own thread while the message
    // thread runs the value-tree state's timer.
    messageThreadHold.hold();
}

juce::AudioProcessorValueTreeState::ParameterLayout QuorrenfeldAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "outputGain", 0 }, "Output Gain",
        juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB")));

    // One entry for each of eight bands. With a larger maxBands the extra entries would be 0 Hz,
    // below the 20 Hz where the frequency range starts.
    static constexpr float defaultFrequencies[maxBands] { 50.0f, 125.0f, 250.0f, 500.0f,
                                                          1000.0f, 2000.0f, 5000.0f, 10000.0f };

    for (int i = 0; i < maxBands; ++i)
    {
        const auto number = juce::String (i + 1);

        // The skew of 0.4 gives low frequencies more of the control's travel: the halfway point is
        // 20 + 19980 * 0.5^2.5, about 3552 Hz, instead of 10010 Hz.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_freq"), 0 }, "EQ " + number + " frequency",
            juce::NormalisableRange<float> (20.0f, 20000.0f, 0.001f, 0.4f), defaultFrequencies[i],
            juce::AudioParameterFloatAttributes().withLabel ("Hz")));

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_dBgain"), 0 }, "EQ " + number + " gain",
            juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f), 0.0f));

        // With a skew of 0.5 the halfway point is 0.1 + 23.9 * 0.25, about 6.1.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_Q"), 0 }, "EQ " + number + " Q",
            juce::NormalisableRange<float> (0.1f, 24.0f, 0.00001f, 0.5f), 1.0f));

        // The step of 1 limits the type to the whole numbers 0 to 6, which readBand turns into an
        // int.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_type"), 0 }, "EQ" + number + " type",
            juce::NormalisableRange<float> (0.0f, 6.0f, 1.0f), 2.0f));

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_bypass"), 0 }, "EQ" + number + " bypass",
            juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (bypassStringFromValue)
                                                 .withValueFromStringFunction (bypassValueFromString)));
    }

    return layout;
}

//==============================================================================
const juce::String QuorrenfeldAudioProcessor::getName() const { return "Quorrenfeld"; }

void QuorrenfeldAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    prepareSignalPath (sampleRate, maximumExpectedSamplesPerBlock);
    reset();
    announceParameterValuesToLv2Host (*this);
}

// Sizes everything for the highest order and the largest block, so that the audio thread later
// only lowers or restores the number of active groups within this storage. Used by the constructor
// with fallback values and by prepareToPlay with the host's.
void QuorrenfeldAudioProcessor::prepareSignalPath (double sampleRate, int maximumBlockSize)
{
    const auto rate = host_preparation::usableSampleRate (sampleRate);
    const auto maximumBlock = host_preparation::usableBlockSize (maximumBlockSize);

    currentSampleRate.store (rate);

    const auto groups = groupsForOrder (maxOrder);

    for (auto& filter : bandFilters)
    {
        filter->spec = { rate, (juce::uint32) maximumBlock, (juce::uint32) groups };
        filter->activeGroups = groups;
        filter->reset();
    }

    preAnalyser.prepare (rate);
    postAnalyser.prepare (rate);

    orderDetector.prepare (rate, maximumBlock, 200.0f);

    // The designs depend on the sample rate, which the parameter caches don't include. After a
    // change from 44.1 to 96 kHz with untouched controls every cache comparison would match, and
    // the old coefficients would stay.
    redesignPending = true;
}

// The prepared storage stays, so a block or reset that arrives afterwards still finds it.
void QuorrenfeldAudioProcessor::releaseResources() {}

void QuorrenfeldAudioProcessor::reset()
{
    // Host threads call this too: everything here reuses prepared storage.
    previousGain = readOutputGain();
    // Designs come before the filter resets, so that the filters restart at the current
    // coefficients and don't glide there from older ones. previousGain is set for the same reason:
    // the next block starts at the current gain without a ramp.
    updateFilters();

    for (auto& filter : bandFilters)
        filter->reset();
}

// Takes one snapshot of a band's parameters without touching the caches, which lets
// updateResponseCurve use it alongside updateFilters. The gain is kept both in dB and as a factor:
// 6 dB gives about 1.995.
QuorrenfeldAudioProcessor::BandInputs QuorrenfeldAudioProcessor::readBand (int band) const noexcept
{
    const auto i = (size_t) band;
    const auto& defaults = bandDefaults[i];

    BandInputs inputs;
    inputs.frequency = readParameter (frequencyParams[i], defaults.frequency);
    inputs.q         = readParameter (qParams[i], defaults.q);
    inputs.gainDb    = readParameter (gainParams[i], defaults.gainDb);
    inputs.gain      = juce::Decibels::decibelsToGain (inputs.gainDb);
    inputs.bypass    = readParameter (bypassParams[i], defaults.bypass);
    inputs.type      = truncateToInt (readParameter (typeParams[i], (float) defaults.type));
    return inputs;
}

float QuorrenfeldAudioProcessor::readOutputGain() const noexcept
{
    return juce::Decibels::decibelsToGain (readParameter (outputGainParam, outputGainDefault));
}

// Brings the coefficients in line with the parameters. Called from processBlock and reset; without
// a change it ends after the comparisons and designs nothing.
void QuorrenfeldAudioProcessor::updateFilters() noexcept
{
    // Reads and lowers the flag in one step, so a new sample rate forces a single redesign.
    auto changed = std::exchange (redesignPending, false);

    for (int band = 0; band < numBands; ++band)
    {
        const auto i = (size_t) band;
        const auto inputs = readBand (band);

        // The |= evaluates its right side even when changed is already true. With a
        // short-circuiting || the later caches would miss their new values, and the design below
        // reads from those caches.
        changed |= updateCache (cachedFrequency[i], inputs.frequency);
        changed |= updateCache (cachedQ[i], inputs.q);
        changed |= updateCache (cachedGainDb[i], inputs.gainDb);
        changed |= updateCache (cachedGain[i], inputs.gain);

        if (inputs.type != cachedType[i])
        {
            cachedType[i] = inputs.type;
            changed = true;
        }

        const auto bypassFlag = inputs.bypass != 0.0f;

        if (bypassFlag != cachedBypassFlag[i])
        {
            bypassState[i] = truncateToInt (inputs.bypass);
            cachedBypassFlag[i] = bypassFlag;
            changed = true;
        }
    }

    if (! changed)
        return;

    const auto rate = currentSampleRate.load();

    // A change in one band redesigns them all. The new values are written into each filter's
    // existing coefficient object, so the filter keeps its pointer.
    for (int band = 0; band < numBands; ++band)
    {
        const auto i = (size_t) band;
        *bandFilters[i]->coefficients = designBand (bypassState[i] == 1, cachedType[i], cachedFrequency[i],
                                                    cachedQ[i], cachedGain[i], rate);
    }
}

// Order matters here: clean the input, update the designs, detect the order, feed the first
// analyser, run the bands, apply the gain, check for overflow, and feed the second analyser with
// the finished output.
void QuorrenfeldAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Audio thread: no allocation, no lock.
    juce::ScopedNoDenormals noDenormals;

    // Before anything reads the input: a bad sample would stay in every
    // recursive state it reached.
    zeroNonFiniteSamples (buffer);

    const auto numSamples = buffer.getNumSamples();
    const auto targetGain = readOutputGain();

    updateFilters();

    const auto order = orderDetector.process (buffer);
    detectedOrder.store (order, std::memory_order_release);

    // Higher channels that carry no signal cost no filtering: at first order one group runs. The
    // limit to spec.numChannels keeps the count within the storage that prepareSignalPath sized.
    if (order != lastOrder)
    {
        lastOrder = order;

        for (auto& filter : bandFilters)
            filter->activeGroups = juce::jmin ((int) filter->spec.numChannels, groupsForOrder (order));
    }

    feedAnalyser (preAnalyser, buffer);

    // Output channels without a matching input may hold leftovers from the host, so they are
    // silenced before the bands run over the buffer.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // The bands in series on one interleaving of the channels; a block longer
    // than announced runs through them piece by piece.
    std::array<MultichannelIirFilter*, maxBands> activeBands {};
    // Packs the bands that aren't bypassed to the front in band order: with only bands 0 and 2
    // active, slots 0 and 1 hold them and the count is 2.
    auto numActiveBands = 0;

    for (int band = 0; band < numBands; ++band)
        if (bypassState[(size_t) band] != 1)
            activeBands[(size_t) numActiveBands++] = bandFilters[(size_t) band].get();

    MultichannelIirFilter::processInSeries (activeBands.data(), numActiveBands, buffer);

    // JUCE 7's applyGainRamp tests the two gains for exact equality: gains
    // that differ by rounding alone are applied as a constant here, and a
    // constant gain of one leaves the samples untouched.
    if (juce::approximatelyEqual (previousGain, targetGain))
    {
        if (! juce::approximatelyEqual (previousGain, 1.0f))
        {
            const auto gain = juce::approximatelyEqual (previousGain, 0.0f) ? 0.0f : previousGain;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.applyGain (channel, 0, numSamples, gain);
        }
    }
    else
    {
        // Each channel gets the same ramp across the whole block. A move from 0 to 6 dB runs from
        // 1 to about 1.995 here, and the next block holds 1.995 as a constant.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.applyGainRamp (channel, 0, numSamples, previousGain, targetGain);
    }

    previousGain = targetGain;

    // Comes before the second analyser, so that no NaN or infinity reaches its samples.
    restartIfNonFinite (buffer);

    feedAnalyser (postAnalyser, buffer);
}

void QuorrenfeldAudioProcessor::restartIfNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    // The input guard keeps NaN and infinity out, but a finite sample near
    // the float limit can still overflow a band's recursion or the output
    // gain, and an infinite state would stay for good. One check per block:
    // the output's bad samples become silence, and the bands start afresh.
    auto found = zeroNonFiniteSamples (buffer);

    // A state can overflow on the last samples of a block while the output is still finite, so the
    // states are tested as well as the buffer. All bands are then cleared together, since they run
    // in series and one passes its bad samples to the next.
    for (const auto& filter : bandFilters)
        found |= filter->hasNonFiniteState();

    if (found)
        for (auto& filter : bandFilters)
            filter->clearState();
}

void QuorrenfeldAudioProcessor::feedAnalyser (SpectrumAnalyser& analyser, const juce::AudioBuffer<float>& buffer) noexcept
{
    // Raise, then test: both sequentially consistent, so that an editor that
    // cleared analysersEnabled and then sees the flag down knows that no push
    // is running and none can start.
    analysersFeeding.store (true);

    // While the analysers are disabled the block is simply not pushed; the flag still goes up and
    // down around the test.
    if (analysersEnabled.load())
        analyser.pushSamples (buffer);

    // The release order makes the writes of the push visible to a thread that reads the lowered
    // flag with acquire order.
    analysersFeeding.store (false, std::memory_order_release);
}

// Multiplies the bands' magnitudes at each grid point, as filters in series do: two bands of 6 dB
// at one frequency give 1.995 * 1.995, about 3.98 or 12 dB. The product starts at 1, so with every
// band bypassed the curve is flat. The output gain is not part of it. Allocates, so it doesn't
// belong on the audio thread.
void QuorrenfeldAudioProcessor::updateResponseCurve()
{
    const auto rate = currentSampleRate.load();
    const auto numPoints = frequencies.size();

    // Grid points beyond Nyquist (below 40 kHz) read the response at Nyquist.
    std::vector<double> evaluated (frequencies), magnitudes (numPoints), combined (numPoints, 1.0);

    for (auto& f : evaluated)
        f = juce::jmin (f, 0.5 * rate);

    juce::dsp::IIR::Coefficients<float> design;

    for (int band = 0; band < numBands; ++band)
    {
        const auto inputs = readBand (band);

        if (truncateToInt (inputs.bypass) == 1)
            continue;

        design = designBand (false, inputs.type, inputs.frequency, inputs.q, inputs.gain, rate);
        design.getMagnitudeForFrequencyArray (evaluated.data(), magnitudes.data(), numPoints, rate);

        for (size_t k = 0; k < numPoints; ++k)
            combined[k] *= magnitudes[k];
    }

    // Copied in one go after the last band, so responseMagnitudes never receives a partial
    // product. Both arrays have gridSize entries.
    std::copy (combined.begin(), combined.end(), responseMagnitudes.begin());
}

double QuorrenfeldAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorrenfeldAudioProcessor::acceptsMidi() const { return false; }
bool QuorrenfeldAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuorrenfeldAudioProcessor::createEditor()
{
    return new QuorrenfeldAudioProcessorEditor (*this, parameters);
}

bool QuorrenfeldAudioProcessor::hasEditor() const { return true; }

int QuorrenfeldAudioProcessor::getNumPrograms() { return 1; }
int QuorrenfeldAudioProcessor::getCurrentProgram() { return 0; }
void QuorrenfeldAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorrenfeldAudioProcessor::getProgramName (int) { return {}; }
void QuorrenfeldAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void QuorrenfeldAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The lock covers only the copy of the tree. Writing it out works on that copy and doesn't
    // hold up other users of the lock.
    const auto state = [this]
    {
        const juce::ScopedLock lock (parameterTreeLock);
        return parameters.copyState();
    }();

    parameter_state::write (state, destData);
}

void QuorrenfeldAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = parameter_state::read (data, sizeInBytes, parameters.state.getType());

    const juce::ScopedLock lock (parameterTreeLock);

    // An invalid tree leaves the current parameters as they are.
    if (restored.isValid())
        parameters.replaceState (restored);

    // replaceState puts a new tree in place, and the bound values would otherwise keep referring
    // to the nodes of the old one.
    valueRebinder.rebind();
    announceParameterValuesToLv2Host (*this);
}

// Taking the lock waits for a queued binding that is already running; one that runs later finds a
// null owner and does nothing.
QuorrenfeldAudioProcessor::ValueRebinder::~ValueRebinder()
{
    const juce::ScopedLock lock (link->lock);
    link->owner = nullptr;
}

void QuorrenfeldAudioProcessor::ValueRebinder::rebind()
{
    // juce::Value is not thread-safe: bind on the message thread only.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        link->owner->bindParameterValues();
        return;
    }

    // One queued call serves every restore made before it runs.
    if (link->queued.exchange (true))
        return;

    // The lambda holds its own reference to the link, which therefore outlives the rebinder if the
    // message arrives late.
    const auto queued = juce::MessageManager::callAsync ([shared = link]
    {
        // Lowered before binding, so that a restore arriving during the binding queues another
        // call instead of being missed.
        shared->queued = false;

        const juce::ScopedLock lock (shared->lock);

        if (shared->owner != nullptr)
            shared->owner->bindParameterValues();
    });

    // If the message couldn't be posted, no callback will lower the flag, and a flag left up would
    // block every later request.
    if (! queued)
        link->queued = false;
}

void QuorrenfeldAudioProcessor::bindParameterValues()
{
    // On the message thread setStateInformation already holds this lock when it gets here;
    // juce::CriticalSection is re-entrant, so the second entry doesn't block.
    const juce::ScopedLock lock (parameterTreeLock);

    for (int i = 0; i < numBands; ++i)
    {
        frequencyValues[(size_t) i].referTo (parameters.getParameterAsValue (bandId (i, "_freq")));
        gainValues[(size_t) i].referTo (parameters.getParameterAsValue (bandId (i, "_dBgain")));
        qValues[(size_t) i].referTo (parameters.getParameterAsValue (bandId (i, "_Q")));
    }
}

bool QuorrenfeldAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isEqualAmbisonicLayout (layouts);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper calls this to create an instance and takes ownership of it.
    return new QuorrenfeldAudioProcessor();
}
