# Corrections to JUCE 7.0.5's plug-in wrappers, applied to generated copies of the installed
# sources so that the system's JUCE stays as it is. Each correction is skipped, with a message,
# once the installed source no longer has the fault.
include("${CMAKE_CURRENT_LIST_DIR}/CorrectifsLv2.cmake")

# `cible` is the juce_add_plugin target; the copies go to `dossier`.
function(ostral_corriger_enveloppes cible dossier)
    # JUCE 7.0.5's LV2 wrapper: the plug-in is built against a corrected copy of it, generated from
    # the installed one (cmake/CorrectifsLv2.cmake says what and why).
    if(TARGET ${cible}_LV2)
        set(OSTRAL_CLIENT_LV2 "${OSTRAL_JUCE_MODULES_DIR}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
        file(READ "${OSTRAL_CLIENT_LV2}" OSTRAL_LV2_SOURCE)
        ostral_corriger_client_lv2(OSTRAL_LV2_SOURCE)

        if(OSTRAL_LV2_CORRIGE)
            file(WRITE "${dossier}/juce_LV2_Client.cpp" "${OSTRAL_LV2_SOURCE}")
            get_target_property(OSTRAL_SOURCES_LV2 juce::juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
            list(TRANSFORM OSTRAL_SOURCES_LV2 REPLACE ".*/juce_audio_plugin_client_LV2\\.cpp$"
                 "${dossier}/juce_LV2_Client.cpp")
            set_target_properties(juce_audio_plugin_client_LV2 PROPERTIES INTERFACE_SOURCES "${OSTRAL_SOURCES_LV2}")
        else()
            message(STATUS "JUCE's LV2 wrapper needs none of our corrections any more")
        endif()
    endif()

    # JUCE 7.0.5's VST3 wrapper copies a channel mapping, and the vector inside it, for every input
    # bus of every block: a heap allocation on the audio thread. The wrapper sees a corrected copy of
    # that header, generated from the installed one; nothing else includes it.
    file(READ "${OSTRAL_JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h" OSTRAL_VST3COMMON)
    string(FIND "${OSTRAL_VST3COMMON}" "const auto mapping = map[busIndex];" OSTRAL_COPIE_FAUTIVE)

    if(OSTRAL_COPIE_FAUTIVE GREATER -1)
        string(REPLACE "const auto mapping = map[busIndex];" "const auto& mapping = map[busIndex];"
               OSTRAL_VST3COMMON "${OSTRAL_VST3COMMON}")
        file(WRITE "${dossier}/juce_audio_processors/format_types/juce_VST3Common.h" "${OSTRAL_VST3COMMON}")
        target_include_directories(${cible}_VST3 BEFORE PRIVATE "${dossier}")
    else()
        message(STATUS "JUCE's VST3 wrapper no longer copies channel mappings per block: no correction needed")
    endif()
endfunction()
