# What the Debian package installs (scripts/package-linux runs CPack on it): both programs in
# /usr/bin, the desktop entry with its icon in the hicolor sizes (drawn from the same source as
# the Windows icon), the AppStream metainfo, korvane's man page (help2man, from its --help) and
# bash completion, and the copyright file with the licences of the fonts built into the programs.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_linux_dir "${PROJECT_SOURCE_DIR}/packaging/linux")
set(_package_dir "${CMAKE_BINARY_DIR}/package-files")
set(_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/korvane-pro")

install(TARGETS korvane_pro korvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${_linux_dir}/korvane-pro.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_linux_dir}/korvane.bash-completion"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME korvane)

# The icon in every size a desktop asks for, and the drawing itself.
set(_icons "")
foreach(size 16 24 32 48 64 128 256)
  set(png "${_package_dir}/icons/${size}/korvane-pro.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_package_dir}/icons/${size}"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/scripts/draw_icon.py"
            "${PROJECT_SOURCE_DIR}/assets/icon/app_icon.svg" "${png}" ${size}
    DEPENDS "${PROJECT_SOURCE_DIR}/scripts/draw_icon.py" "${PROJECT_SOURCE_DIR}/assets/icon/app_icon.svg"
    VERBATIM)
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  list(APPEND _icons "${png}")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/app_icon.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME korvane-pro.svg)

configure_file("${_linux_dir}/com.tolveylabs.korvanepro.metainfo.xml.in"
  "${_package_dir}/com.tolveylabs.korvanepro.metainfo.xml" @ONLY)
install(FILES "${_package_dir}/com.tolveylabs.korvanepro.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# korvane's man page: its --help, with each command's own --help as the COMMANDS section.
find_program(KORVANE_HELP2MAN help2man REQUIRED)
set(_man "${_package_dir}/korvane.1.gz")
add_custom_command(
  OUTPUT "${_man}"
  COMMAND "${CMAKE_COMMAND}" -DKORVANE=$<TARGET_FILE:korvane> -DHELP2MAN=${KORVANE_HELP2MAN}
          -DOUT=${_man} -P "${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake"
  DEPENDS korvane "${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake"
  VERBATIM)
install(FILES "${_man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# korvane_pro's page, written by hand: the program has one option.
configure_file("${_linux_dir}/korvane_pro.1.in" "${_package_dir}/korvane_pro.1" @ONLY)
set(_desktop_man "${_package_dir}/korvane_pro.1.gz")
add_custom_command(
  OUTPUT "${_desktop_man}"
  COMMAND gzip -9nc "${_package_dir}/korvane_pro.1" > "${_desktop_man}"
  DEPENDS "${_package_dir}/korvane_pro.1"
  VERBATIM)
install(FILES "${_desktop_man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The copyright file: the program's, and the licences of the fonts embedded in it. Debian keeps
# the Apache licence in common-licenses; the Open Font Licence goes in whole.
file(READ "${KORVANE_NODE_MODULES}/@ibm/plex-sans/LICENSE.txt" KORVANE_OFL_TEXT)
string(STRIP "${KORVANE_OFL_TEXT}" KORVANE_OFL_TEXT)
configure_file("${_linux_dir}/copyright.in" "${_package_dir}/copyright" @ONLY)
install(FILES "${_package_dir}/copyright" DESTINATION "${_doc_dir}")

configure_file("${_linux_dir}/changelog.in" "${_package_dir}/changelog" @ONLY)
set(_changelog "${_package_dir}/changelog.gz")
add_custom_command(
  OUTPUT "${_changelog}"
  COMMAND gzip -9nc "${_package_dir}/changelog" > "${_changelog}"
  DEPENDS "${_package_dir}/changelog"
  VERBATIM)
install(FILES "${_changelog}" DESTINATION "${_doc_dir}")

add_custom_target(korvane_package_files ALL
  DEPENDS ${_icons} "${_man}" "${_desktop_man}" "${_changelog}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-pro)
set(CPACK_PACKAGE_VENDOR "Tolvey Labs")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fuel-oil stock from tank dips, temperatures and densities")
# The summary above is the synopsis; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Korvane Pro is for the people who keep the fuel-oil stock of a plant. From
field dips, temperatures and densities it computes the density at 15 °C
(ASTM D1250-80 Table 53B), the volume correction factor (Table 54B), net
volume, WCF and metric tons. It keeps tanks with calibration charts, daily
dip rounds, stock per tank and site, receipts and transfers, and makes PDF
and Excel reports and backups.
.
The package holds the desktop program korvane_pro and its command-line
companion korvane.")
include(CPack)
