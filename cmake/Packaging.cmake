# The Debian package: `cpack -G DEB` in the build folder makes sorvane_<version>_<arch>.deb, which
# puts the same files as SorvaneSetup into /opt/Sorvane, a menu entry, the icon in the hicolor
# theme, and the polkit action that lets the installer copy there ask for administrator rights.
set(SORVANE_PACKAGE_PREFIX opt/Sorvane)
install(TARGETS Sorvane SorvaneSetup sorvane_cli sorvane_question RUNTIME DESTINATION ${SORVANE_PACKAGE_PREFIX})
# The command line beside the tray program (it reads the same catalogues there), and on the PATH.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK /${SORVANE_PACKAGE_PREFIX}/sorvane ${CMAKE_BINARY_DIR}/packaging/sorvane SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/sorvane DESTINATION usr/bin)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/sorvane.1 DESTINATION usr/share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/sorvane.bash-completion
  DESTINATION usr/share/bash-completion/completions RENAME sorvane)
install(FILES ${CMAKE_SOURCE_DIR}/resources/License.txt DESTINATION ${SORVANE_PACKAGE_PREFIX})
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/sorvane128.png DESTINATION ${SORVANE_PACKAGE_PREFIX}
  RENAME sorvane.png)
file(GLOB package_catalogues ${CMAKE_SOURCE_DIR}/languages/*.po)
install(FILES ${package_catalogues} DESTINATION ${SORVANE_PACKAGE_PREFIX}/languages)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/sorvane.desktop DESTINATION usr/share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/sorvane32.png
  DESTINATION usr/share/icons/hicolor/32x32/apps RENAME sorvane.png)
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/sorvane128.png
  DESTINATION usr/share/icons/hicolor/128x128/apps RENAME sorvane.png)
set(SETUP_PATH /${SORVANE_PACKAGE_PREFIX}/SorvaneSetup)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/sorvane-setup.policy.in
  ${CMAKE_BINARY_DIR}/packaging/com.tervalon.sorvane.setup.policy @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.tervalon.sorvane.setup.policy
  DESTINATION usr/share/polkit-1/actions)

set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR Tervalon)
set(CPACK_PACKAGE_VERSION ${SORVANE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Backs up PC game saves into a cloud folder")
set(CPACK_PACKAGE_DESCRIPTION "Sorvane sits in the notification area and packs a game's save folder into a ZIP
archive in a folder that a sync client mirrors between computers, and restores newer saves
made on another computer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tervalon <sorvane@tervalon.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${SORVANE_PRODUCT_HOST}")
# The libraries the programs link come from dpkg-shlibdeps; the plug-ins Qt loads at run time
# (the SQLite driver) are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded when an update check first needs it, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libcurl4")
# Qt's own texts (standard buttons, file dialogs) in the user's language come from Qt's catalogues,
# which Qt loads at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, pkexec | policykit-1, qt6-translations-l10n")
# The package takes over the record and menu entries of a SorvaneSetup installation in its folder.
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/linux/postinst)
# Its removal asks the running copies to end first (packaging/linux/prerm).
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/linux/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
