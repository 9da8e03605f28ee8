# Corrections to JUCE 7.0.5's LV2 wrapper, applied to a copy of its source at configure time:
# each is (what the wrapper says, what it should say).

# The audio buffer follows each block's length keeping its content, which reallocates whenever a
# block is longer than the one before: a heap allocation on the audio thread. Its content is
# overwritten at once, so it keeps its memory instead. And a host that does not bound its blocks
# (bufsz:boundedBlockLength and the options are optional) gets longer runs processed in pieces
# of the prepared size: the wrapper prepares for the host's maxBlockLength, or 4096 samples when
# it gives none.
set(OSTRAL_LV2_AVANT_1 [==[        // If this is hit, the host is trying to process more samples than it told us to prepare
        jassert (static_cast<int> (numSteps) <= processor->getBlockSize());
]==])
set(OSTRAL_LV2_APRES_1 "")

set(OSTRAL_LV2_AVANT_2 [==[        audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);
]==])
set(OSTRAL_LV2_APRES_2 "")

set(OSTRAL_LV2_AVANT_3 [==[        for (auto i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
            audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());
]==])
set(OSTRAL_LV2_APRES_3 [==[        for (uint32_t debutPiece = 0; debutPiece < numSteps; debutPiece += (uint32_t) processor->getBlockSize())
        {
        const auto pieceSteps = (uint32_t) jmin ((int) (numSteps - debutPiece), processor->getBlockSize());
        audio.setSize (audio.getNumChannels(), (int) pieceSteps, false, false, true);

        for (auto i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
            audio.copyFrom (i, 0, ports.getBufferForAudioInput (i) + debutPiece, audio.getNumSamples());
]==])

set(OSTRAL_LV2_AVANT_4 [==[                    std::fill (ptr, ptr + numSteps, 0.0f);]==])
set(OSTRAL_LV2_APRES_4 [==[                    std::fill (ptr + debutPiece, ptr + debutPiece + pieceSteps, 0.0f);]==])

set(OSTRAL_LV2_AVANT_5 [==[            if (dst != nullptr)
                std::copy (src, src + numSteps, dst);
        }
]==])
set(OSTRAL_LV2_APRES_5 [==[            if (dst != nullptr)
                std::copy (src, src + pieceSteps, dst + debutPiece);
        }

        midi.clear();
        }
]==])

set(OSTRAL_LV2_AVANT_6 [==[            if (! boundedBlockLength)
            {
                // The host doesn't provide the 'bounded block length' feature
                jassertfalse;
                return nullptr;
            }
]==])
set(OSTRAL_LV2_APRES_6 "")

set(OSTRAL_LV2_AVANT_7 [==[            if (! blockSize.hasValue())
            {
                // The host doesn't specify a maximum block size
                jassertfalse;
                return nullptr;
            }

            return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };]==])
set(OSTRAL_LV2_APRES_7 [==[            ignoreUnused (boundedBlockLength);
            const int64_t tailleMax = blockSize.hasValue() && *blockSize > 0 ? *blockSize : 4096;
            return new LV2PluginInstance { sampleRate, tailleMax, pathToBundle, *mapFeature };]==])

# The description, so that lv2_validate finds nothing to say: the doap properties need a
# doap:Project, the port properties of a parameter are not LV2 (its scale points say enough),
# the state's program property is defined with a label, the UI lists features and extension
# data each where LV2 puts them, and bounded blocks are optional.
set(OSTRAL_LV2_AVANT_8 [==[              "\tdoap:name \"" JucePlugin_Name "\" ;\n"]==])
set(OSTRAL_LV2_APRES_8 [==[              "\ta doap:Project ;\n"
              "\tdoap:name \"" JucePlugin_Name "\" ;\n"]==])

set(OSTRAL_LV2_AVANT_9 [==[              "\tlv2:optionalFeature\n"
              "\t\tlv2:hardRTCapable ;\n"
              "\tlv2:extensionData\n"
              "\t\tstate:interface ;\n"
              "\tlv2:requiredFeature\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n";]==])
set(OSTRAL_LV2_APRES_9 [==[              "\tlv2:optionalFeature\n"
              "\t\tlv2:hardRTCapable ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n"
              "\tlv2:extensionData\n"
              "\t\tstate:interface ;\n"
              "\tlv2:requiredFeature\n"
              "\t\turid:map ;\n";]==])

set(OSTRAL_LV2_AVANT_10 [==[                      "\tlv2:portProperty lv2:enumeration " << (param.isBoolean() ? ", lv2:toggled " : "") << ";\n"
]==])
set(OSTRAL_LV2_APRES_10 "")

set(OSTRAL_LV2_AVANT_11 [==[              "\trdfs:seeAlso <dsp.ttl> .\n";]==])
set(OSTRAL_LV2_APRES_11 [==[              "\trdfs:seeAlso <dsp.ttl> .\n"
              "\n"
              "<" << JucePluginLV2UriProgram << ">\n"
              "\ta lv2:Parameter ;\n"
              "\trdfs:label \"Program\" ;\n"
              "\trdfs:range xsd:int .\n";]==])

set(OSTRAL_LV2_AVANT_12 [==[              "\t\tui:noUserResize ,\n" // resize and noUserResize are always present in the extension data array
]==])
set(OSTRAL_LV2_APRES_12 "")

set(OSTRAL_LV2_AVANT_13 [==[              "\t\t" << resizeFeatureString << " ,\n"
              "\t\topts:interface ,\n"]==])
set(OSTRAL_LV2_APRES_13 [==[              "\t\t" << resizeFeatureString << " ,\n"]==])

# Options are optional too: without them, the same default block.
set(OSTRAL_LV2_AVANT_14 [==[            if (options == nullptr)
            {
                // The host doesn't provide the 'options' feature
                jassertfalse;
                return nullptr;
            }
]==])
set(OSTRAL_LV2_APRES_14 "")

set(OSTRAL_LV2_AVANT_15 [==[            const auto blockSize = parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid));]==])
set(OSTRAL_LV2_APRES_15 [==[            const auto blockSize = options != nullptr ? parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid))
                                                      : Optional<int64_t>{};]==])

# A saved state is "size.base64": the size is read with no check and allocated at once, so a
# session whose size reads -1 or 4294967295 throws std::bad_alloc through the host. The size must
# be a plain count that the text after it can hold, or the state is refused as the host's own
# corrupt data.
set(OSTRAL_LV2_AVANT_16 [==[        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);]==])
set(OSTRAL_LV2_APRES_16 [==[        String text (static_cast<const char*> (data), (size_t) size);
        const auto point = text.indexOfChar ('.');
        const auto annonce = text.substring (0, point);

        if (point <= 0 || point > 10 || ! annonce.containsOnly ("0123456789")
            || annonce.getLargeIntValue() > (int64) (text.length() - point - 1) * 3 / 4)
            return LV2_STATE_ERR_UNKNOWN;

        MemoryBlock block;
        block.fromBase64Encoding (text);]==])

set(OSTRAL_LV2_NOMBRE 16)

# The plug-in `cible` is built against the corrected copy, written to `dossier`.
function(ostral_corriger_lv2 cible dossier)
    if(NOT TARGET ${cible}_LV2)
        return()
    endif()

    file(READ "${OSTRAL_JUCE_MODULES_DIR}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp" source)
    ostral_corriger_texte(source OSTRAL_LV2 LV2 "JUCE's LV2 wrapper needs none of our corrections any more")

    if(OSTRAL_CORRIGE)
        file(WRITE "${dossier}/juce_LV2_Client.cpp" "${source}")
        ostral_client_depuis(juce_audio_plugin_client_LV2 "juce_audio_plugin_client_LV2\\.cpp" "${dossier}/juce_LV2_Client.cpp")
    endif()
endfunction()
