# kelvra_use_project_warnings(<target>...): JUCE's recommended warning flags on
# the project's own sources in these targets, and not on the JUCE module code
# that some of them compile as well (a plug-in's shared code, the host tests).
# JUCE's headers count as system headers there, so that what is reported is
# the project's own.

get_target_property(kelvra_warning_flags juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)

function(kelvra_use_project_warnings)
    foreach(target IN LISTS ARGN)
        get_target_property(sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        set(own_sources)

        foreach(source IN LISTS sources)
            if(NOT IS_ABSOLUTE "${source}")
                set(source "${target_dir}/${source}")
            endif()

            if(source MATCHES "^${PROJECT_SOURCE_DIR}/.*\\.cpp$")
                list(APPEND own_sources "${source}")
            endif()
        endforeach()

        if(own_sources)
            set_source_files_properties(${own_sources} TARGET_DIRECTORY ${target} PROPERTIES
                COMPILE_OPTIONS "-isystem;${JUCE_MODULES_DIR};${kelvra_warning_flags}")
        endif()
    endforeach()
endfunction()
