# Corrections to JUCE 7.0.5's Standalone wrapper, applied to copies of its sources at configure
# time.

# The wrapper reads its saved state from its settings file with the same unchecked "size.base64"
# reading as the LV2 wrapper: a damaged file whose size reads -1 aborts the application at every
# launch. The same check.
set(OSTRAL_STANDALONE_AVANT_1 [==[            if (data.fromBase64Encoding (settings->getValue ("filterState")) && data.getSize() > 0)]==])
set(OSTRAL_STANDALONE_APRES_1 [==[            const auto texte = settings->getValue ("filterState");
            const auto point = texte.indexOfChar ('.');
            const auto annonce = texte.substring (0, point);

            if (point <= 0 || point > 10 || ! annonce.containsOnly ("0123456789")
                || annonce.getLargeIntValue() > (int64) (texte.length() - point - 1) * 3 / 4)
                return;

            if (data.fromBase64Encoding (texte) && data.getSize() > 0)]==])
set(OSTRAL_STANDALONE_NOMBRE 1)

# The plug-in `cible` is built against corrected copies of the wrapper's three files, written to
# `dossier`, their relative includes made absolute.
function(ostral_corriger_standalone cible dossier)
    if(NOT TARGET ${cible}_Standalone)
        return()
    endif()

    set(client "${OSTRAL_JUCE_MODULES_DIR}/juce_audio_plugin_client")
    file(READ "${client}/Standalone/juce_StandaloneFilterWindow.h" fenetre)
    ostral_corriger_texte(fenetre OSTRAL_STANDALONE Standalone
                          "JUCE's Standalone wrapper no longer reads its state's size unchecked: no correction needed")

    if(NOT OSTRAL_CORRIGE)
        return()
    endif()

    file(READ "${client}/Standalone/juce_StandaloneFilterApp.cpp" appli)
    foreach(texte fenetre appli)
        string(REPLACE "#include \"../utility/" "#include \"${client}/utility/" ${texte} "${${texte}}")
    endforeach()
    file(WRITE "${dossier}/Standalone/juce_StandaloneFilterWindow.h" "${fenetre}")
    file(WRITE "${dossier}/Standalone/juce_StandaloneFilterApp.cpp" "${appli}")
    file(COPY "${client}/juce_audio_plugin_client_Standalone.cpp" DESTINATION "${dossier}")
    ostral_client_depuis(juce_audio_plugin_client_Standalone "juce_audio_plugin_client_Standalone\\.cpp"
                         "${dossier}/juce_audio_plugin_client_Standalone.cpp")
endfunction()
