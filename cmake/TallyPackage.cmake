# What `cmake --install` puts where, beyond the programs (see tally_program),
# and the Debian package CPack builds from it:
#   cmake --build build/x --target package    (or: cd build/x && cpack -G DEB)

# The demo data folder, for a first look: copy it and point --data at the copy.
# The demo's Procomm, word processor and spreadsheet are scripts: they keep
# their exec bits.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tally/demo
        USE_SOURCE_PERMISSIONS
        PATTERN ".gitkeep" EXCLUDE)

# The package's documents, as Debian has them: the copyright, and the
# changelog compressed (its last entry names the maintainer and the release).
set(TALLY_MAINTAINER "TALLY developers <tally@tally.invalid>" CACHE STRING
    "The package's maintainer: a name and a mail address")
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date_ok "${TALLY_RELEASE_DATE}")
if(NOT date_ok)
  message(FATAL_ERROR "TALLY_RELEASE_DATE is not YYYY-MM-DD: ${TALLY_RELEASE_DATE}")
endif()
set(year ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
# The weekday by Zeller's congruence (January and February count as months
# 13 and 14 of the year before).
set(y ${year})
set(m ${month})
if(m LESS 3)
  math(EXPR m "${m} + 12")
  math(EXPR y "${y} - 1")
endif()
math(EXPR weekday "(${day} + (13 * (${m} + 1)) / 5 + ${y} % 100 + (${y} % 100) / 4 + (${y} / 100) / 4 + 5 * (${y} / 100)) % 7")
set(weekdays Sat Sun Mon Tue Wed Thu Fri)
list(GET weekdays ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${month_index} month_name)
if(day LESS 10)
  set(day_text "0${day}")
else()
  set(day_text "${day}")
endif()
set(TALLY_RELEASE_DAY "${weekday_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog >
          ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The programs carry no .comment section (the compiler's name and version,
# of no use to a user): taken out of the installed copies.
get_property(programs GLOBAL PROPERTY TALLY_PROGRAMS)
if(CMAKE_OBJCOPY)
  foreach(program ${programs})
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tally)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen tool for historical stock quotations")
set(CPACK_PACKAGE_DESCRIPTION
    "TALLY reads the sessions a communications program captured from a historical
quotes service (LOG files), keeps one TKR price file per issue and writes
fixed-column PRN listings for spreadsheets. tally is the full-screen program
for an 80 x 25 terminal; tally-batch does the same work from scripts,
tally-chart draws the price histories, and tally-procomm and tally-mmm34
let a retrieval be tried offline.")
set(CPACK_PACKAGE_CONTACT "${TALLY_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link come from dpkg-shlibdeps; the printer goes
# to the spooler when one is installed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-bsd | lpr")
set(CPACK_STRIP_FILES ON)
include(CPack)
