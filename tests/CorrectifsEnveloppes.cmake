# The wrapper corrections' rule, on made-up tables: all apply, or configuration stops when only
# some do, or when none does with the framework version they were written for; with another
# version none applying is a note. Run as: cmake -DRACINE=<source dir> -P CorrectifsEnveloppes.cmake
if(DEFINED CAS)
    # One case, in a process of its own: a fatal error ends only it.
    include("${RACINE}/cmake/CorrectifsEnveloppes.cmake")
    set(JUCE_VERSION ${VERSION})
    set(T_NOMBRE 2)
    set(T_AVANT_1 "aa")
    set(T_APRES_1 "AA")
    set(T_AVANT_2 "bb")
    set(T_APRES_2 "BB")
    set(texte "${CAS}")
    ostral_corriger_texte(texte T Essai "plus rien a corriger")
    message(STATUS "resultat ${OSTRAL_CORRIGE} ${texte}")
    return()
endif()

foreach(cas "7.0.5|aa-bb|0|resultat TRUE AA-BB"
            "7.0.5|aa-cc|1|1 of the 2 corrections"
            "7.0.5|cc-dd|1|not the source our corrections were written"
            "8.0.0|aa-cc|1|1 of the 2 corrections"
            "8.0.0|cc-dd|0|resultat FALSE cc-dd")
    string(REPLACE "|" ";" cas "${cas}")
    list(GET cas 0 version)
    list(GET cas 1 texte)
    list(GET cas 2 echec)
    list(GET cas 3 attendu)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DRACINE=${RACINE} -DVERSION=${version} -DCAS=${texte}
                            -P "${CMAKE_CURRENT_LIST_FILE}"
                    RESULT_VARIABLE code OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
    string(REPLACE "\n" " " sortie "${sortie}")
    string(REGEX REPLACE " +" " " sortie "${sortie}")
    if((echec AND code EQUAL 0) OR (NOT echec AND NOT code EQUAL 0) OR NOT sortie MATCHES "${attendu}")
        message(FATAL_ERROR "JUCE ${version}, «${texte}»: status ${code}, expected «${attendu}»: ${sortie}")
    endif()
endforeach()
message(STATUS "5 cases as expected")
