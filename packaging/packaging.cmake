# Installation layout, manual pages and the Debian package.
#
#   <prefix>/bin/                       the five programs
#   <prefix>/share/vantorel/            the panel resource files
#   <prefix>/share/applications/        vantorel.desktop, vantorel-review.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/vantorel.svg
#   <prefix>/share/metainfo/            AppStream metadata
#   <prefix>/share/man/man1/            one manual page per program, made from its --help
#   <prefix>/share/doc/vantorel/        README.md, LICENSE
#
# The station's own files never go into the installation: the programs keep them in the station
# directory (core/station_dir.h).

set(VANTOREL_PROGRAMS vantorel-recorder vantorel-config vantorel-sensorsim vantorel-review)
if(TARGET vantorel)
  list(PREPEND VANTOREL_PROGRAMS vantorel)
endif()
foreach(program ${VANTOREL_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET vantorel)
  foreach(file VantorelV46.ui VantorelConfV46.ui VantorelPWCtrlV46.ui)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/vantorel)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantorel.desktop
    ${CMAKE_SOURCE_DIR}/packaging/vantorel-review.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantorel.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantorel.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages: help2man runs each program's --help and --version, so a page never says other
# than the program does; packaging/man/<program>.h2m adds the sections --help has no room for.
# Off by default in sanitizer builds, whose programs are not the ones shipped.
find_program(HELP2MAN_PROGRAM help2man)
find_program(GZIP_PROGRAM gzip)
if(VANTOREL_SANITIZE)
  set(man_default OFF)
else()
  set(man_default ON)
endif()
option(VANTOREL_MAN_PAGES "Make the manual pages with help2man" ${man_default})
if(VANTOREL_MAN_PAGES AND NOT (HELP2MAN_PROGRAM AND GZIP_PROGRAM))
  message(WARNING "help2man or gzip not found: no manual pages (scripts/install-deps.sh installs them)")
  set(VANTOREL_MAN_PAGES OFF)
endif()
if(VANTOREL_MAN_PAGES)
  set(VANTOREL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  set(pages)
  set(summary_vantorel "monitoring and recording station for up to eight measuring sensors")
  set(summary_vantorel-recorder "one monitoring run of the Vantorel station without windows")
  set(summary_vantorel-config "show and normalise Vantorel station configuration files")
  set(summary_vantorel-sensorsim "simulated sensors for the Vantorel station over TCP and pseudo-terminals")
  set(summary_vantorel-review "look back at the Vantorel station's output files: chart, statistics, export")
  foreach(program ${VANTOREL_PROGRAMS})
    if(NOT TARGET ${program})
      continue()
    endif()
    set(include ${CMAKE_SOURCE_DIR}/packaging/man/${program}.h2m)
    set(page ${VANTOREL_MAN_DIR}/${program}.1)
    # The station needs a platform to answer --help; the offscreen one needs no display.
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTOREL_MAN_DIR}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen VANTOREL_STATION_DIR=${VANTOREL_MAN_DIR}
              ${HELP2MAN_PROGRAM} --no-info --section=1 "--name=${summary_${program}}"
              --include=${include} --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP_PROGRAM} -9nf ${page}
      DEPENDS ${program} ${include}
      COMMENT "Manual page ${program}.1"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(vantorel_man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package: cpack -G DEB in the build directory (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "the Vantorel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantorel developers <vantorel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitoring and recording station for up to eight measuring sensors")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The Vantorel station monitors and records up to eight measuring sensors over \
RS-232 or TCP. Every reading is shown at once, judged against a set value and tolerance with \
statistics and a strip chart, and written to the sensor's output file. The package holds the \
station with its windows, a headless recorder, a configuration tool, a sensor simulator and a \
review program for the recorded files (chart with cursors, statistics and capability of a \
selection, CSV and picture export, also headless).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the executables (dpkg-shlibdeps); Qt's platform plugins are loaded
# at run time and so must be named, and so must the fonts: the printouts ask for Arial and Times New
# Roman, which fontconfig finds as their metric twins Liberation Sans and Liberation Serif. Without
# them a printout falls back to whatever face is installed, with other line breaks and page counts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
include(CPack)
