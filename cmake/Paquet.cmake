# The Debian package users install: the plug-in in the system's LV2 and VST3 folders (hosts find
# them there with no setting), the Standalone as `ostral` and the command-line tools in
# /usr/bin, their manual pages in English and French, the tools' English messages, a desktop entry with an icon drawn from the logo, the
# copyright and a changelog. scripts/paquet.sh builds the data (target ostral_paquet_donnees)
# and runs `cpack -G DEB`: ostral_VERSION_ARCH.deb in the build folder.

set(OSTRAL_PAQUET "${PROJECT_BINARY_DIR}/paquet")
set(OSTRAL_ARTEFACTS_PAQUET "${PROJECT_BINARY_DIR}/plugin/OstralPlugin_artefacts/${CMAKE_BUILD_TYPE}")
set(OSTRAL_VERSION "${PROJECT_VERSION}")

# The icon, drawn by the logo's own code.
add_executable(ostral-icone tools/icone/main.cpp)
target_link_libraries(ostral-icone PRIVATE ostral_processeur)
ostral_reglages_cible(ostral-icone)

# Manual pages and changelog with the version filled in, compressed as Debian wants them.
set(OSTRAL_DONNEES_PAQUET "${OSTRAL_PAQUET}/ostral.png")
add_custom_command(OUTPUT "${OSTRAL_PAQUET}/ostral.png"
                   COMMAND ostral-icone "${OSTRAL_PAQUET}/ostral.png" 256
                   DEPENDS ostral-icone)

# The English pages in paquet/, the French ones in paquet/fr/.
set(OSTRAL_PAGES ostral.1 ostral-rendu.1 ostral-compagnon.1)
foreach(texte ${OSTRAL_PAGES} changelog fr/ostral.1 fr/ostral-rendu.1 fr/ostral-compagnon.1)
    configure_file("paquet/${texte}" "${OSTRAL_PAQUET}/${texte}" @ONLY)
    # Compressed beside the page, which stays as configured: the package takes the .gz.
    add_custom_command(OUTPUT "${OSTRAL_PAQUET}/${texte}.gz"
                       COMMAND gzip -9nkf "${texte}"
                       WORKING_DIRECTORY "${OSTRAL_PAQUET}"
                       DEPENDS "${OSTRAL_PAQUET}/${texte}")
    list(APPEND OSTRAL_DONNEES_PAQUET "${OSTRAL_PAQUET}/${texte}.gz")
endforeach()

add_custom_target(ostral_paquet_donnees DEPENDS ${OSTRAL_DONNEES_PAQUET} ostral_catalogues)

install(DIRECTORY "${OSTRAL_ARTEFACTS_PAQUET}/LV2/Ostral.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${OSTRAL_ARTEFACTS_PAQUET}/VST3/Ostral.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(PROGRAMS "${OSTRAL_ARTEFACTS_PAQUET}/Standalone/Ostral" DESTINATION bin RENAME ostral)
install(TARGETS ostral-rendu ostral-compagnon RUNTIME DESTINATION bin)

# Stripped as Debian strips binaries and shared objects (CPack's own stripping reaches only what
# is installed as a target, and leaves the .comment sections).
foreach(elf bin/ostral bin/ostral-rendu bin/ostral-compagnon lib/lv2/Ostral.lv2/libOstral.so
            lib/vst3/Ostral.vst3/Contents/x86_64-linux/Ostral.so)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${elf}\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
list(TRANSFORM OSTRAL_PAGES APPEND ".gz" OUTPUT_VARIABLE OSTRAL_PAGES_GZ)
list(TRANSFORM OSTRAL_PAGES_GZ PREPEND "${OSTRAL_PAQUET}/" OUTPUT_VARIABLE OSTRAL_PAGES_ANGLAISES)
list(TRANSFORM OSTRAL_PAGES_GZ PREPEND "${OSTRAL_PAQUET}/fr/" OUTPUT_VARIABLE OSTRAL_PAGES_FRANCAISES)
install(FILES ${OSTRAL_PAGES_ANGLAISES} DESTINATION share/man/man1)
install(FILES ${OSTRAL_PAGES_FRANCAISES} DESTINATION share/man/fr/man1)
install(FILES "${OSTRAL_CATALOGUE_ANGLAIS}" DESTINATION share/locale/en/LC_MESSAGES)
install(FILES paquet/ostral.desktop DESTINATION share/applications)
install(FILES "${OSTRAL_PAQUET}/ostral.png" DESTINATION share/icons/hicolor/256x256/apps)
install(FILES paquet/copyright "${OSTRAL_PAQUET}/changelog.gz" DESTINATION share/doc/ostral)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostral)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Belvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Belvane <ostral@belvane.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "true-peak clipper and limiter for mastering (LV2, VST3, standalone)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ostral raises the signal by an input gain, shaves the largest crests with an
oversampled soft clipper, holds the rest with a lookahead limiter driven by an
estimate of the peaks between samples, and keeps the output under a ceiling
in dBTP. It meters what it removes, has a Delta switch and an Auto button
that finds the input gain for -10 LUFS. Its window is in French.
.
This package holds the LV2 and VST3 plug-ins, the standalone application,
ostral-rendu (the plug-in on audio files, and a loudness measurement) and
ostral-compagnon (sees and sets the running instances).")
# The libraries the binaries link are found by dpkg-shlibdeps. The framework opens the X11
# libraries with dlopen and draws its text with the fonts of /etc/fonts: no tool can see those,
# so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1, fonts-dejavu-core")
include(CPack)
