# JUCE's modules are source-only: each target that links one compiles it again. To build them
# once, they are compiled into static libraries here, and every target of the project links one
# of those instead of the modules themselves. Consumers get the modules' headers as system
# headers (our warnings stay about our code) and the same configuration macros the modules were
# compiled with, so that class layouts agree across the whole program.

get_target_property(OSTRAL_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# Configuration shared by the modules and their users.
set(OSTRAL_JUCE_CONFIG
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # Lets tests and tools turn the message loop for a while (runDispatchLoopUntil); the
    # plug-in never runs a modal loop.
    JUCE_MODAL_LOOPS_PERMITTED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    $<$<PLATFORM_ID:Linux>:LINUX=1>)

# ostral_bibliotheque_juce(NAME MODULES m... [DEFINITIONS d...])
function(ostral_bibliotheque_juce nom)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})

    add_library(${nom} STATIC)
    set(disponibles)
    foreach(module IN LISTS ARG_MODULES)
        target_link_libraries(${nom} PRIVATE juce::${module})
        list(APPEND disponibles JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()

    target_compile_definitions(${nom} PUBLIC ${OSTRAL_JUCE_CONFIG} ${ARG_DEFINITIONS} ${disponibles})
    target_include_directories(${nom} SYSTEM PUBLIC "${OSTRAL_JUCE_MODULES_DIR}")
    target_link_libraries(${nom} PUBLIC PkgConfig::OSTRAL_CODECS Threads::Threads ${CMAKE_DL_LIBS})
    target_compile_features(${nom} PUBLIC cxx_std_17)
    # Not our code: its warnings are JUCE's business.
    target_compile_options(${nom} PRIVATE -w)
    set_target_properties(${nom} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    # What a plug-in wrapper must be told about the modules it sits on.
    set_target_properties(${nom} PROPERTIES OSTRAL_MODULES_DISPONIBLES "${disponibles}")
endfunction()

# Compiler settings for the project's own targets.
function(ostral_reglages_cible cible)
    target_compile_options(${cible} PRIVATE -Wall -Wextra)
    set_target_properties(${cible} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# ostral_juce_restreint(CIBLE BIBLIOTHEQUE module...): CIBLE compiles against the headers of the
# listed modules only, so that including any other is a build error, and takes its JUCE code
# from BIBLIOTHEQUE at link time with the same configuration macros.
function(ostral_juce_restreint cible bibliotheque)
    set(dossier "${CMAKE_BINARY_DIR}/juce-restreint/${cible}")
    file(MAKE_DIRECTORY "${dossier}")
    foreach(module IN LISTS ARGN)
        file(CREATE_LINK "${OSTRAL_JUCE_MODULES_DIR}/${module}" "${dossier}/${module}" SYMBOLIC)
    endforeach()

    get_target_property(definitions ${bibliotheque} INTERFACE_COMPILE_DEFINITIONS)
    target_include_directories(${cible} SYSTEM PUBLIC "${dossier}")
    target_compile_definitions(${cible} PUBLIC ${definitions})
    target_compile_features(${cible} PUBLIC cxx_std_17)
    target_link_libraries(${cible} INTERFACE ${bibliotheque})
endfunction()
