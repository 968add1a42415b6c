# What `cmake --install` puts in place, and the Debian package `cpack -G DEB`
# makes of it: both programs, the desktop entry with its icon in the hicolor
# sizes, the AppStream description and the manual pages.
include(GNUInstallDirs)

# Manual pages go out compressed, as Debian keeps them (gzip -n: no name or
# time stamp, so the package is the same from build to build).
find_program(GZIP gzip REQUIRED)
set(man_pages pagelux-gif)
if(PAGELUX_APP)
  list(APPEND man_pages pagelux)
endif()
foreach(page ${man_pages})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.1.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/data/man/${page}.1 > ${PROJECT_BINARY_DIR}/man/${page}.1.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/data/man/${page}.1 VERBATIM)
  list(APPEND man_files ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_files})
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(TARGETS pagelux-gif RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(PAGELUX_APP)
  install(TARGETS pagelux RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/pagelux.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/org.pagelux.Pagelux.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/pagelux.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/pagelux.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME pagelux)
set(CPACK_PACKAGE_VENDOR "Pagelux")
set(CPACK_PACKAGE_CONTACT "Pagelux maintainers <maintainers@pagelux.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a text into numbered GIF pages for reading on a phone")
set(CPACK_PACKAGE_DESCRIPTION
    "Pagelux loads a text or a book (plain text, RTF, FB2, EPUB, HTML or Markdown) into a rich text editor, formats it and writes it as a numbered series of GIF pages of a chosen size, for reading page by page in a phone's picture viewer, and a CBZ book of the pages if asked. It also converts without a person and comes with pagelux-gif, a command-line GIF encoder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The Qt libraries, libzip and libhyphen come from the programs' own links
# (dpkg-shlibdeps); the window platform, the SVG picture reader, the fonts
# the pages are drawn in and Qt's own translations are used without being
# linked. Recommended: the hyphenation dictionaries --hyphenate reads
# (/usr/share/hyphen; without them it says which package to install), Qt's
# further picture readers (WebP pictures in books).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "hyphen-ru, hyphen-en-us, qt6-image-formats-plugins, qt6-translations-l10n, hicolor-icon-theme")
include(CPack)
