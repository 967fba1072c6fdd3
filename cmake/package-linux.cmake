# The Linux download: a Debian package, xinglu-tail_<version>_amd64.deb, made with
# CPack by the target `deb` into dist/. Installed, the programs live in
# /usr/lib/xinglu-tail (the helper beside the program, where the program looks for
# it), the skin in its skin/ subfolder, and no brisvan folder: the texts then go to
# the user's data home (see chooseDataFolder).
include(GNUInstallDirs)

set(TAIL_LIB_DIR lib/xinglu-tail)
install(TARGETS xinglu-tail RUNTIME DESTINATION ${TAIL_LIB_DIR})
if(TARGET xinglu-tail-web)
  install(TARGETS xinglu-tail-web RUNTIME DESTINATION ${TAIL_LIB_DIR})
endif()
install(TARGETS SkinH LIBRARY DESTINATION ${TAIL_LIB_DIR}/skin)
install(FILES ${PROJECT_SOURCE_DIR}/src/skin/SkinH.she DESTINATION ${TAIL_LIB_DIR}/skin)

# The command on PATH: a link to the program, which still finds its own folder.
set(TAIL_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${TAIL_PACKAGE_DIR})
file(CREATE_LINK ../${TAIL_LIB_DIR}/xinglu-tail ${TAIL_PACKAGE_DIR}/xinglu-tail SYMBOLIC)
install(FILES ${TAIL_PACKAGE_DIR}/xinglu-tail DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry, named by the program's id in reverse domain form: the desktop
# portals know a program that is not sandboxed by its entry's name, and take only such.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/${TAIL_DESKTOP_ENTRY_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48)
  install(FILES ${PROJECT_SOURCE_DIR}/src/forms/assets/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME xinglu-tail.png)
endforeach()

# Debian's documentation files: the copyright and a compressed changelog dated by
# the commit (SOURCE_DATE_EPOCH), so that the package does not change by the day.
set(TAIL_PACKAGE_MAINTAINER "Brisvan <brisvan@example.org>" CACHE STRING
    "The Debian package's maintainer, name and address")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  set(epoch 315532800)
endif()
execute_process(COMMAND date -u -R -d @${epoch} OUTPUT_VARIABLE TAIL_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog.in ${TAIL_PACKAGE_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${TAIL_PACKAGE_DIR}/changelog.gz
  COMMAND gzip -9nkf ${TAIL_PACKAGE_DIR}/changelog
  DEPENDS ${TAIL_PACKAGE_DIR}/changelog)
add_custom_target(package_changelog ALL DEPENDS ${TAIL_PACKAGE_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${TAIL_PACKAGE_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/xinglu-tail)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME xinglu-tail)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${TAIL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pastes one of three saved forum signatures with F8, F9 or F10")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Keeps three short texts (tails) for replies on web forums. While it runs,
F8, F9 or F10 pressed in any application pastes one of them into the focused
window, and can post the reply with Ctrl+Enter. It waits in the notification
area. Its window is in Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, but called: xdg-open opens the links in the browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

set(TAIL_DEB ${CMAKE_BINARY_DIR}/dist/xinglu-tail_${PROJECT_VERSION}_amd64.deb)
add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing ${TAIL_DEB}"
  VERBATIM)
add_dependencies(deb xinglu-tail SkinH package_changelog)
if(TARGET xinglu-tail-web)
  add_dependencies(deb xinglu-tail-web)
endif()
