# Tests of the shared controls.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(ui_tests PRIVATE widgets_test.cpp widgets_test_date_time.cpp)
target_link_libraries(ui_tests PRIVATE Qt6::Test)
