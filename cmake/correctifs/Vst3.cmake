# Corrections to JUCE 7.0.5's VST3 wrapper, applied to copies of its sources at configure time.

# The wrapper reads a size at the end of a saved state ("JUCEPrivateData") and believes it: a
# size larger than the state makes it read far outside it, and any size lets a value tree of the
# framework's binary format be parsed, one recursion per level. The private data it writes itself
# is a value tree of one property, some forty bytes: larger or impossible sizes are refused with
# the whole state, as corrupt data is.
set(OSTRAL_VST3_AVANT_1 [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]==])
set(OSTRAL_VST3_APRES_1 [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                if (privateDataSize > 1024 || size < privateDataSize + jucePrivDataIdentifierSize + 2 * sizeof (uint64))
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]==])
set(OSTRAL_VST3_NOMBRE 1)

# The wrapper copies a channel mapping, and the vector inside it, for every input bus of every
# block: a heap allocation on the audio thread. The wrapper sees a corrected copy of that header;
# nothing else includes it.
set(OSTRAL_VST3COMMON_AVANT_1 "const auto mapping = map[busIndex];")
set(OSTRAL_VST3COMMON_APRES_1 "const auto& mapping = map[busIndex];")
set(OSTRAL_VST3COMMON_NOMBRE 1)

# The plug-in `cible` is built against the corrected copies, written to `dossier`; the wrapper's
# relative includes made absolute.
function(ostral_corriger_vst3 cible dossier)
    if(NOT TARGET ${cible}_VST3)
        return()
    endif()

    set(client "${OSTRAL_JUCE_MODULES_DIR}/juce_audio_plugin_client")
    file(READ "${client}/VST3/juce_VST3_Wrapper.cpp" source)
    ostral_corriger_texte(source OSTRAL_VST3 VST3
                          "JUCE's VST3 wrapper no longer reads the private data's size unchecked: no correction needed")

    if(OSTRAL_CORRIGE)
        string(REPLACE "#include \"../utility/" "#include \"${client}/utility/" source "${source}")
        file(WRITE "${dossier}/juce_VST3_Wrapper.cpp" "${source}")
        ostral_client_depuis(juce_audio_plugin_client_VST3 "juce_audio_plugin_client_VST3\\.cpp" "${dossier}/juce_VST3_Wrapper.cpp")
    endif()

    set(entete "juce_audio_processors/format_types/juce_VST3Common.h")
    file(READ "${OSTRAL_JUCE_MODULES_DIR}/${entete}" source)
    ostral_corriger_texte(source OSTRAL_VST3COMMON VST3
                          "JUCE's VST3 wrapper no longer copies channel mappings per block: no correction needed")

    if(OSTRAL_CORRIGE)
        file(WRITE "${dossier}/${entete}" "${source}")
        target_include_directories(${cible}_VST3 BEFORE PRIVATE "${dossier}")
    endif()
endfunction()
