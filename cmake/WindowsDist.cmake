# The program's folder for Windows: `cmake --install build/windows --prefix "<folder>"` fills a
# folder that runs on a Windows machine with nothing installed (scripts/test-windows makes
# build/windows/dist/Korvane Pro). It holds both programs, Qt's DLLs and plugins (linked as DLLs,
# under the LGPL), MinGW's runtime DLLs, libpq with OpenSSL's DLLs and the licence texts of
# everything that ships.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)

install(TARGETS korvane_pro korvane RUNTIME DESTINATION .)

foreach(module Core Gui Widgets)
  install(FILES "$<TARGET_FILE:Qt6::${module}>" DESTINATION .)
endforeach()
# The windows platform, the offscreen one (korvane.exe writes reports without a window) and the
# native look of the standard dialogs (file pickers, messages).
install(FILES "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>"
  "$<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>" DESTINATION platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
  install(FILES "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>" DESTINATION styles)
endif()

# The C++ runtime that the programs and Qt share, as the cross compiler finds it.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  install(FILES "${path}" DESTINATION .)
endforeach()

# Licences: Qt's (LGPL-3.0 among them) and of the libraries it bundles, the fonts' (from the
# build tree, see Fonts.cmake), SQLite is in the public domain, simdjson's, zlib's and
# libzip's, and MinGW's runtime (GCC's runtime library exception, winpthreads').
install(DIRECTORY "${KORVANE_WINDOWS_QT}/licenses/" DESTINATION licenses/qt)
install(DIRECTORY "${KORVANE_WINDOWS_DEPS}/zip/licenses/" DESTINATION licenses)
install(FILES /usr/share/doc/libsimdjson-dev/copyright DESTINATION licenses RENAME simdjson.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses
  RENAME gcc-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses
  RENAME mingw-w64.txt)

# korvane publish: libpq and the OpenSSL libraries it takes TLS from, with their licences.
if(KORVANE_WITH_PUBLISH)
  foreach(dll libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll)
    install(FILES "${KORVANE_WINDOWS_LIBPQ}/bin/${dll}" DESTINATION .)
  endforeach()
  install(DIRECTORY "${KORVANE_WINDOWS_LIBPQ}/licenses/" DESTINATION licenses)
endif()
