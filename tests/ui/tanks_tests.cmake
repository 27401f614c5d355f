# The tanks screen and the tank editor.
target_sources(ui_tests PRIVATE tank_editor_test.cpp tanks_screen_test.cpp)
