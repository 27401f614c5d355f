# The fonts that the program carries inside its binary, and their licences.
#
# The fonts come from npm packages pinned by package-lock.json at the top of the repository
# (scripts/setup installs them into node_modules). They ship as WOFF2, which QPdfWriter cannot
# embed, so the build decompresses each one to TrueType with `woff2_decompress` (Debian package
# woff2) into the build tree and compiles the results into Qt resources under their asset paths:
# ":/assets/fonts/IBMPlexSans-Regular.ttf" and so on. No font file is kept in the repository.
#
# Two resource sets:
#   - korvane_reports gets the six IBM Plex fonts of the PDF reports;
#   - korvane_icon_fonts (an object library, for the screens) gets the Material Icons fonts,
#     filled and outlined.
# Both also carry the licences of their fonts under ":/assets/licenses/", and the licences are
# copied to <build>/share/licenses/korvane-pro and installed to share/licenses/korvane-pro.

find_package(Qt6 REQUIRED COMPONENTS Core)
find_program(KORVANE_WOFF2_DECOMPRESS woff2_decompress)
if(NOT KORVANE_WOFF2_DECOMPRESS)
  message(FATAL_ERROR "woff2_decompress not found: install the Debian package woff2 "
                      "(scripts/setup does).")
endif()

set(KORVANE_NODE_MODULES "${PROJECT_SOURCE_DIR}/node_modules"
    CACHE PATH "The node_modules folder that holds the font packages of package-lock.json")

set(_korvane_font_dir "${CMAKE_CURRENT_BINARY_DIR}/assets/fonts")
set(_korvane_licence_dir "${CMAKE_CURRENT_BINARY_DIR}/assets/licenses")
set(_korvane_woff2_dir "${CMAKE_CURRENT_BINARY_DIR}/font-woff2")
set(KORVANE_LICENCE_SHARE_DIR "${CMAKE_BINARY_DIR}/share/licenses/korvane-pro")

# korvane_npm_file(<var> <path inside node_modules>): the full path, or a configure error that
# tells how to get it.
function(korvane_npm_file var relative)
  set(path "${KORVANE_NODE_MODULES}/${relative}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing: run scripts/setup (it installs the npm packages of "
                        "package-lock.json into node_modules).")
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

# korvane_font_ttf(<var> <woff2 inside node_modules> <name>): a build step that makes
# assets/fonts/<name>.ttf from the WOFF2 file; <var> gets the TrueType file's path.
# woff2_decompress writes its result beside its input, so it works on a copy in the build tree.
function(korvane_font_ttf var relative name)
  korvane_npm_file(woff2 "${relative}")
  set(copy "${_korvane_woff2_dir}/${name}.woff2")
  set(ttf "${_korvane_font_dir}/${name}.ttf")
  add_custom_command(
    OUTPUT "${ttf}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_korvane_woff2_dir}" "${_korvane_font_dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${woff2}" "${copy}"
    COMMAND "${KORVANE_WOFF2_DECOMPRESS}" "${copy}"
    COMMAND "${CMAKE_COMMAND}" -E rename "${_korvane_woff2_dir}/${name}.ttf" "${ttf}"
    DEPENDS "${woff2}"
    COMMENT "Converting ${name}.woff2 to TrueType"
    VERBATIM)
  set(${var} "${ttf}" PARENT_SCOPE)
endfunction()

# korvane_font_licence(<var> <licence inside node_modules> <name>): the licence copied to
# assets/licenses/<name>.txt (for the resources) and to the share folder; installed with the
# program.
function(korvane_font_licence var relative name)
  korvane_npm_file(source "${relative}")
  set(copy "${_korvane_licence_dir}/${name}.txt")
  add_custom_command(
    OUTPUT "${copy}" "${KORVANE_LICENCE_SHARE_DIR}/${name}.txt"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_korvane_licence_dir}"
            "${KORVANE_LICENCE_SHARE_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${copy}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${KORVANE_LICENCE_SHARE_DIR}/${name}.txt"
    DEPENDS "${source}"
    VERBATIM)
  install(FILES "${source}" DESTINATION share/licenses/korvane-pro RENAME "${name}.txt")
  set(${var} "${copy}" PARENT_SCOPE)
endfunction()

# korvane_font_resources(<name> <file>...) (fonts, and the screens' images too): compiles the files (all inside the build folder of
# this directory) into <build>/qrc_<name>.cpp, each under its path relative to that folder, and
# sets KORVANE_<name>_SOURCE to the source file. rcc runs here rather than through
# qt_add_resources(<target>): on a static library that variant hangs Qt's internal link targets
# onto every consumer, which then must find Qt themselves. A static library that carries the
# source must call Q_INIT_RESOURCE(<name>) once, so that the linker keeps the data.
function(korvane_font_resources name)
  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc")
  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/qrc_${name}.cpp")
  set(entries "")
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH alias "${CMAKE_CURRENT_BINARY_DIR}" "${file}")
    string(APPEND entries "    <file alias=\"${alias}\">${file}</file>\n")
  endforeach()
  file(CONFIGURE OUTPUT "${qrc}" CONTENT
       "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n${entries}  </qresource>\n</RCC>\n"
       @ONLY)
  add_custom_command(
    OUTPUT "${cpp}"
    COMMAND Qt6::rcc --name "${name}" --output "${cpp}" "${qrc}"
    DEPENDS "${qrc}" ${ARGN} Qt6::rcc
    COMMENT "Compiling the font resources ${name}"
    VERBATIM)
  set(KORVANE_${name}_SOURCE "${cpp}" PARENT_SCOPE)
endfunction()

# The six fonts of the PDF reports. IBM Plex Mono is used in its Medium and SemiBold cuts.
korvane_font_ttf(_f1 "@ibm/plex-sans/fonts/complete/woff2/IBMPlexSans-Regular.woff2"
                 IBMPlexSans-Regular)
korvane_font_ttf(_f2 "@ibm/plex-sans/fonts/complete/woff2/IBMPlexSans-Medium.woff2"
                 IBMPlexSans-Medium)
korvane_font_ttf(_f3 "@ibm/plex-sans/fonts/complete/woff2/IBMPlexSans-SemiBold.woff2"
                 IBMPlexSans-SemiBold)
korvane_font_ttf(_f4 "@ibm/plex-sans/fonts/complete/woff2/IBMPlexSans-Bold.woff2"
                 IBMPlexSans-Bold)
korvane_font_ttf(_f5 "@ibm/plex-mono/fonts/complete/woff2/IBMPlexMono-Medium.woff2"
                 IBMPlexMono-Medium)
korvane_font_ttf(_f6 "@ibm/plex-mono/fonts/complete/woff2/IBMPlexMono-SemiBold.woff2"
                 IBMPlexMono-SemiBold)
korvane_font_licence(_l1 "@ibm/plex-sans/LICENSE.txt" IBM-Plex-Sans-OFL)
korvane_font_licence(_l2 "@ibm/plex-mono/LICENSE.txt" IBM-Plex-Mono-OFL)

korvane_font_resources(korvane_report_fonts ${_f1} ${_f2} ${_f3} ${_f4} ${_f5} ${_f6} ${_l1} ${_l2})
target_sources(korvane_reports PRIVATE "${KORVANE_korvane_report_fonts_SOURCE}")

# The icon fonts of the screens.
korvane_font_ttf(_i1 "@material-design-icons/font/material-icons.woff2" MaterialIcons-Regular)
korvane_font_ttf(_i2 "@material-design-icons/font/material-icons-outlined.woff2"
                 MaterialIconsOutlined-Regular)
korvane_font_licence(_l3 "@material-design-icons/font/LICENSE" Material-Icons-Apache-2.0)

korvane_font_resources(korvane_icon_fonts ${_i1} ${_i2} ${_l3})
# An object library: its objects go into every program that links it, so the resources register
# themselves at start without Q_INIT_RESOURCE.
add_library(korvane_icon_fonts OBJECT "${KORVANE_korvane_icon_fonts_SOURCE}")
