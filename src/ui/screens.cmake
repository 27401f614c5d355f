# The screens, one file per screen or group of screens.
target_sources(korvane_ui PRIVATE
  calculator_screen.cpp
  method_screens.cpp
  setup_screens.cpp)
include(tanks.cmake)
