# JUCE's module code, compiled once into static libraries that the plug-ins,
# the tests and the benchmarks link. JUCE's module targets are INTERFACE
# libraries that would otherwise compile every module again in every target.

if(KELVRA_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${KELVRA_AAX_SDK_PATH}")
endif()

# kelvra_add_juce_library(<name> MODULES <juce module target>... DEFINITIONS <definition>...)
# A static library of the given modules' code. Its users get the modules'
# include paths and JUCE_MODULE_AVAILABLE_* definitions, and the definitions
# given here, without compiling the modules themselves.
function(kelvra_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})

    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_compile_definitions(${name} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        ${ARG_DEFINITIONS})

    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

# What the plug-ins, the unit tests and the benchmarks build on.
kelvra_add_juce_library(kelvra_juce
    MODULES
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_gui_extra
    DEFINITIONS
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DSP_USE_STATIC_FFTW=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)

target_link_libraries(kelvra_juce PUBLIC PkgConfig::FFTW3F ${FFTW3F_THREADS_LIBRARY})

# Plug-ins are loaded next to other JUCE code in a host: keep every JUCE
# symbol inside the library that uses it.
set_target_properties(kelvra_juce PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
