# Corrections to JUCE 7.0.5's plug-in wrappers, applied to generated copies of the installed
# sources so that the system's JUCE stays as it is: one file per wrapper in cmake/correctifs/,
# each a table of (what the wrapper says, what it should say), all applied through one helper
# under one rule. Either all of a table's corrections apply or none does. When none does with a
# newer JUCE, it has moved on and the copy is dropped, with a message; with the version they were
# written for, the source differs from what we know (a distribution's patch) and the checks the
# corrections add would silently vanish: configuration stops, as it does when only some apply.

set(OSTRAL_JUCE_CORRIGE 7.0.5)

# Applies the table `table` (`table`_NOMBRE pairs `table`_AVANT_i, `table`_APRES_i) to the text in
# `variable`; sets OSTRAL_CORRIGE in the caller. `message` says why none applying can be right.
function(ostral_corriger_texte variable table enveloppe message)
    set(texte "${${variable}}")
    set(trouves 0)

    foreach(i RANGE 1 ${${table}_NOMBRE})
        string(FIND "${texte}" "${${table}_AVANT_${i}}" position)
        if(position GREATER -1)
            math(EXPR trouves "${trouves} + 1")
            string(REPLACE "${${table}_AVANT_${i}}" "${${table}_APRES_${i}}" texte "${texte}")
        endif()
    endforeach()

    if(trouves EQUAL ${table}_NOMBRE)
        set(${variable} "${texte}" PARENT_SCOPE)
        set(OSTRAL_CORRIGE TRUE PARENT_SCOPE)
        return()
    endif()

    if(trouves GREATER 0)
        message(FATAL_ERROR "JUCE's ${enveloppe} wrapper changed: ${trouves} of the ${${table}_NOMBRE} corrections of "
                            "${table} in cmake/correctifs/ still apply")
    endif()

    if(JUCE_VERSION VERSION_EQUAL OSTRAL_JUCE_CORRIGE)
        message(FATAL_ERROR "JUCE ${JUCE_VERSION}'s ${enveloppe} wrapper is not the source our corrections were written "
                            "for (a distribution patch?): none of ${table} matched, and the checks they add would be "
                            "lost. Check cmake/correctifs/ against the installed source.")
    endif()

    message(STATUS "${message}")
    set(OSTRAL_CORRIGE FALSE PARENT_SCOPE)
endfunction()

# Builds the framework's wrapper target `client` (juce_audio_plugin_client_LV2, …) from `fichier`
# in place of its source whose name is `nom`.
function(ostral_client_depuis client nom fichier)
    get_target_property(sources juce::${client} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE ".*/${nom}$" "${fichier}")
    set_target_properties(${client} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/correctifs/Lv2.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/correctifs/Vst3.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/correctifs/Standalone.cmake")

# `cible` is the juce_add_plugin target; the copies go to `dossier`.
function(ostral_corriger_enveloppes cible dossier)
    ostral_corriger_lv2(${cible} "${dossier}")
    ostral_corriger_vst3(${cible} "${dossier}")
    ostral_corriger_standalone(${cible} "${dossier}")
endfunction()
