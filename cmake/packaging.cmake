# Install rules and the Debian package.
#
#   cmake --install <build> [--prefix <dir>]     bin/wrenbic, bin/wrenbic-html and their
#                                                manual pages in share/man/man1
#   DESTDIR=<root> cmake --install <build>       the same below <root>
#   cd <build> && cpack -G DEB                   wrenbic_<version>_<arch>.deb
#
# The manual pages are installed as written. In the .deb they are gzipped, as Debian ships
# manual pages; man reads either form.

include(GNUInstallDirs)

install(TARGETS wrenbic wrenbic-html RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/wrenbic.1 ${PROJECT_SOURCE_DIR}/doc/wrenbic-html.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME wrenbic)
set(CPACK_PACKAGE_VENDOR "Wrenbic team")
set(CPACK_PACKAGE_CONTACT "Wrenbic team <wrenbic-team@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts the interrupt list into an RTF help source and a browsable site")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Wrenbic reads the plain-text files of the interrupt list, a reference of PC\n"
    "interrupt services, I/O ports, CMOS locations, memory areas, model-specific\n"
    "registers, far calls and opcodes, and writes one Rich Text Format document,\n"
    "intwin.rtf, laid out as the source of a help file: every entry becomes a topic\n"
    "and every reference to another entry becomes a hypertext jump.\n"
    "wrenbic-html renders that document as a static site that any browser reads\n"
    "from disk, with a keyword index and a search box, and as an HTML Help\n"
    "project, which it compiles into a .chm file when chmcmd is installed, or as a\n"
    "docset for the offline documentation browsers Zeal and Dash.")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# chmcmd, which wrenbic-html --chm runs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fp-utils)
# Versioned run-time dependencies come from dpkg-shlibdeps where it is installed (dpkg-dev);
# without it they are stated by hand. wrenbic-html links the system's SQLite library
# (libsqlite3-0) for the docset's index.
find_program(WRENBIC_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(WRENBIC_DPKG_SHLIBDEPS)
if(WRENBIC_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libsqlite3-0")
endif()

# Gzips the manual page in the package's staging tree, after the install rules have run
# and before the archive is made.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/packaging-gzip-man.cmake)

include(CPack)
