# The tanks screen and the tank editor.
target_sources(ui_tests PRIVATE)
