# Tests of the window, frame, home and start-up.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(ui_tests PRIVATE shell_test.cpp shell_startup_test.cpp setup_screens_test.cpp)
target_link_libraries(ui_tests PRIVATE korvane_app Qt6::Test)
