# kelvra_add_plugin(<target> ...): one plug-in of the suite. The two plug-ins
# differ only in the arguments given here.
#
#   PRODUCT_NAME, VERSION, PLUGIN_CODE, LV2URI, LV2_CLASS (e.g. lv2:EQPlugin),
#   VST3_CATEGORIES (list), AAX_IDENTIFIER, AAX_CATEGORY (list, optional),
#   SOURCE_DIR

set(KELVRA_COMPANY_NAME "QRV Plugins")
set(KELVRA_COMPANY_WEBSITE "https://qrv-plugins.example")
set(KELVRA_COMPANY_EMAIL "support@qrv-plugins.example")
set(KELVRA_MANUFACTURER_CODE QRVp)
set(KELVRA_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(kelvra_add_plugin target)
    cmake_parse_arguments(ARG ""
        "PRODUCT_NAME;VERSION;PLUGIN_CODE;LV2URI;LV2_CLASS;AAX_IDENTIFIER;SOURCE_DIR"
        "VST3_CATEGORIES;AAX_CATEGORY"
        ${ARGN})

    if(NOT ARG_LV2_CLASS)
        message(FATAL_ERROR "kelvra_add_plugin(${target}): LV2_CLASS is required")
    endif()

    set(formats VST3 LV2 Standalone)
    if(KELVRA_AAX_SDK_PATH)
        list(APPEND formats AAX)
    endif()

    set(aax_args)
    if(ARG_AAX_IDENTIFIER)
        list(APPEND aax_args AAX_IDENTIFIER "${ARG_AAX_IDENTIFIER}")
    endif()
    if(ARG_AAX_CATEGORY)
        list(APPEND aax_args AAX_CATEGORY ${ARG_AAX_CATEGORY})
    endif()

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        DESCRIPTION "${ARG_PRODUCT_NAME}"
        VERSION "${ARG_VERSION}"
        COMPANY_NAME "${KELVRA_COMPANY_NAME}"
        COMPANY_WEBSITE "${KELVRA_COMPANY_WEBSITE}"
        COMPANY_EMAIL "${KELVRA_COMPANY_EMAIL}"
        BUNDLE_ID "com.QRVPlugins.${ARG_PRODUCT_NAME}"
        PLUGIN_MANUFACTURER_CODE ${KELVRA_MANUFACTURER_CODE}
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        FORMATS ${formats}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE
        VST3_CATEGORIES ${ARG_VST3_CATEGORIES}
        ${aax_args}
        LV2URI "${ARG_LV2URI}")

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${ARG_SOURCE_DIR}/*.cpp" "${ARG_SOURCE_DIR}/*.h")
    target_sources(${target} PRIVATE ${sources})
    target_include_directories(${target} PUBLIC "${ARG_SOURCE_DIR}")

    # Debian's JUCE defines the LV2 URI from the plug-in name before it reads
    # the generated LV2 defines, so the URI is passed directly as well.
    target_compile_definitions(${target} PUBLIC
        JucePlugin_LV2URI="${ARG_LV2URI}")

    target_link_libraries(${target} PRIVATE kelvra_shared)
    kelvra_use_project_warnings(${target})

    # JUCE's own POST_BUILD step, added by juce_add_plugin above, writes the
    # .ttl files first; steps of one target run in the order they were added.
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                "-DTTL=$<TARGET_FILE_DIR:${target}_LV2>/dsp.ttl"
                "-DURI=${ARG_LV2URI}"
                "-DCLASS=${ARG_LV2_CLASS}"
                -P "${KELVRA_CMAKE_DIR}/SetLv2Class.cmake"
        VERBATIM)
endfunction()
