# One place for the compiler flags that every target of ours carries.
add_library(korvane_flags INTERFACE)
target_compile_options(korvane_flags INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion>
  $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8>)
# GCC 12 reports -Wrestrict for ordinary `"x" + std::string` at -O2 and above (a known false
# positive of its string inlining, fixed in GCC 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvane_flags INTERFACE -Wno-restrict)
endif()
target_compile_definitions(korvane_flags INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

if(KORVANE_WERROR)
  target_compile_options(korvane_flags INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror> $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()

if(KORVANE_ASSERTIONS)
  target_compile_definitions(korvane_flags INTERFACE _GLIBCXX_ASSERTIONS)
endif()

if(KORVANE_SANITIZE)
  target_compile_options(korvane_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(korvane_flags INTERFACE -fsanitize=address,undefined)
endif()
