# Corrections to JUCE 7.0.5's plug-in wrappers, applied to generated copies of the installed
# sources so that the system's JUCE stays as it is. Each correction is skipped, with a message,
# once a newer JUCE no longer has the fault; with the version they were written for, a correction
# that finds nothing to correct means the source differs from what we know (a distribution's
# patch), and the checks it adds would silently vanish: configuration stops.
include("${CMAKE_CURRENT_LIST_DIR}/CorrectifsLv2.cmake")

set(OSTRAL_JUCE_CORRIGE 7.0.5)

# A correction found no match: an error with the version they were written for, a note after.
function(ostral_correction_sans_objet enveloppe message)
    if(JUCE_VERSION VERSION_EQUAL OSTRAL_JUCE_CORRIGE)
        message(FATAL_ERROR "JUCE ${JUCE_VERSION}'s ${enveloppe} wrapper is not the source our corrections were written "
                            "for (a distribution patch?): none of them matched, and the checks they add would be lost. "
                            "Check cmake/CorrectifsEnveloppes.cmake against the installed source.")
    endif()
    message(STATUS "${message}")
endfunction()

# Builds the framework's wrapper target `client` (juce_audio_plugin_client_LV2, …) from `fichier`
# in place of its source whose name is `nom`.
function(ostral_client_depuis client nom fichier)
    get_target_property(sources juce::${client} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE ".*/${nom}$" "${fichier}")
    set_target_properties(${client} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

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
            ostral_client_depuis(juce_audio_plugin_client_LV2 "juce_audio_plugin_client_LV2\\.cpp" "${dossier}/juce_LV2_Client.cpp")
        else()
            ostral_correction_sans_objet(LV2 "JUCE's LV2 wrapper needs none of our corrections any more")
        endif()
    endif()

    # JUCE 7.0.5's VST3 wrapper reads a size at the end of a saved state ("JUCEPrivateData") and
    # believes it: a size larger than the state makes it read far outside it, and any size lets a
    # value tree of the framework's binary format be parsed, one recursion per level. The private
    # data it writes itself is a value tree of one property, some forty bytes: larger or
    # impossible sizes are refused with the whole state, as corrupt data is. The wrapper is
    # compiled from a corrected copy, its relative includes made absolute.
    if(TARGET ${cible}_VST3)
        set(OSTRAL_CLIENT_VST3 "${OSTRAL_JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
        file(READ "${OSTRAL_CLIENT_VST3}" OSTRAL_VST3_SOURCE)
        set(OSTRAL_VST3_AVANT [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]==])
        set(OSTRAL_VST3_APRES [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                if (privateDataSize > 1024 || size < privateDataSize + jucePrivDataIdentifierSize + 2 * sizeof (uint64))
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]==])
        string(FIND "${OSTRAL_VST3_SOURCE}" "${OSTRAL_VST3_AVANT}" OSTRAL_TAILLE_CRUE)

        if(OSTRAL_TAILLE_CRUE GREATER -1)
            string(REPLACE "${OSTRAL_VST3_AVANT}" "${OSTRAL_VST3_APRES}" OSTRAL_VST3_SOURCE "${OSTRAL_VST3_SOURCE}")
            string(REPLACE "#include \"../utility/" "#include \"${OSTRAL_JUCE_MODULES_DIR}/juce_audio_plugin_client/utility/"
                   OSTRAL_VST3_SOURCE "${OSTRAL_VST3_SOURCE}")
            file(WRITE "${dossier}/juce_VST3_Wrapper.cpp" "${OSTRAL_VST3_SOURCE}")
            ostral_client_depuis(juce_audio_plugin_client_VST3 "juce_audio_plugin_client_VST3\\.cpp" "${dossier}/juce_VST3_Wrapper.cpp")
        else()
            ostral_correction_sans_objet(VST3 "JUCE's VST3 wrapper no longer reads the private data's size unchecked: no correction needed")
        endif()
    endif()

    # JUCE 7.0.5's Standalone wrapper reads its saved state from its settings file with the same
    # unchecked "size.base64" reading as the LV2 wrapper: a damaged file whose size reads -1
    # aborts the application at every launch. The same check; the wrapper's three files are
    # compiled from corrected copies, their relative includes made absolute.
    if(TARGET ${cible}_Standalone)
        set(OSTRAL_CLIENT "${OSTRAL_JUCE_MODULES_DIR}/juce_audio_plugin_client")
        file(READ "${OSTRAL_CLIENT}/Standalone/juce_StandaloneFilterWindow.h" OSTRAL_FENETRE)
        set(OSTRAL_SA_AVANT [==[            if (data.fromBase64Encoding (settings->getValue ("filterState")) && data.getSize() > 0)]==])
        set(OSTRAL_SA_APRES [==[            const auto texte = settings->getValue ("filterState");
            const auto point = texte.indexOfChar ('.');
            const auto annonce = texte.substring (0, point);

            if (point <= 0 || point > 10 || ! annonce.containsOnly ("0123456789")
                || annonce.getLargeIntValue() > (int64) (texte.length() - point - 1) * 3 / 4)
                return;

            if (data.fromBase64Encoding (texte) && data.getSize() > 0)]==])
        string(FIND "${OSTRAL_FENETRE}" "${OSTRAL_SA_AVANT}" OSTRAL_TAILLE_CRUE)

        if(OSTRAL_TAILLE_CRUE GREATER -1)
            string(REPLACE "${OSTRAL_SA_AVANT}" "${OSTRAL_SA_APRES}" OSTRAL_FENETRE "${OSTRAL_FENETRE}")
            file(READ "${OSTRAL_CLIENT}/Standalone/juce_StandaloneFilterApp.cpp" OSTRAL_APPLI)
            foreach(texte OSTRAL_FENETRE OSTRAL_APPLI)
                string(REPLACE "#include \"../utility/" "#include \"${OSTRAL_CLIENT}/utility/" ${texte} "${${texte}}")
            endforeach()
            file(WRITE "${dossier}/Standalone/juce_StandaloneFilterWindow.h" "${OSTRAL_FENETRE}")
            file(WRITE "${dossier}/Standalone/juce_StandaloneFilterApp.cpp" "${OSTRAL_APPLI}")
            file(COPY "${OSTRAL_CLIENT}/juce_audio_plugin_client_Standalone.cpp" DESTINATION "${dossier}")
            ostral_client_depuis(juce_audio_plugin_client_Standalone "juce_audio_plugin_client_Standalone\\.cpp"
                                 "${dossier}/juce_audio_plugin_client_Standalone.cpp")
        else()
            ostral_correction_sans_objet(Standalone "JUCE's Standalone wrapper no longer reads its state's size unchecked: no correction needed")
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
        ostral_correction_sans_objet(VST3 "JUCE's VST3 wrapper no longer copies channel mappings per block: no correction needed")
    endif()
endfunction()
