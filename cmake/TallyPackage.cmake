# What `cmake --install` puts where, beyond the programs (see tally_program),
# and the Debian package CPack builds from it:
#   cmake --build build/x --target package    (or: cd build/x && cpack -G DEB)

# The demo data folder, for a first look: copy it and point --data at the copy.
# The demo's Procomm, word processor and spreadsheet are scripts: they keep
# their exec bits.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tally/demo
        USE_SOURCE_PERMISSIONS
        PATTERN ".gitkeep" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tally)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen tool for historical stock quotations")
set(CPACK_PACKAGE_DESCRIPTION
    "TALLY reads the sessions a communications program captured from a historical
quotes service (LOG files), keeps one TKR price file per issue and writes
fixed-column PRN listings for spreadsheets. tally is the full-screen program
for an 80 x 25 terminal; tally-batch does the same work from scripts.")
set(CPACK_PACKAGE_CONTACT "TALLY maintainers <tally@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link come from dpkg-shlibdeps; the printer goes
# to the spooler when one is installed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-bsd | lpr")
set(CPACK_STRIP_FILES ON)
include(CPack)
