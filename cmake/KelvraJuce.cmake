# JUCE's module code, compiled once into one static library that both plug-ins,
# the unit tests and the benchmarks link. JUCE's module targets are INTERFACE
# libraries that would otherwise compile every module again in every target.

if(KELVRA_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${KELVRA_AAX_SDK_PATH}")
endif()

add_library(kelvra_juce STATIC)

target_link_libraries(kelvra_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::FFTW3F)

target_compile_definitions(kelvra_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DSP_USE_STATIC_FFTW=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)

# Re-export what the module targets give their direct users (include paths,
# JUCE_MODULE_AVAILABLE_* definitions) without their sources.
target_include_directories(kelvra_juce
    INTERFACE $<TARGET_PROPERTY:kelvra_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(kelvra_juce
    INTERFACE $<TARGET_PROPERTY:kelvra_juce,COMPILE_DEFINITIONS>)

# Plug-ins are loaded next to other JUCE code in a host: keep every JUCE
# symbol inside the library that uses it.
set_target_properties(kelvra_juce PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
