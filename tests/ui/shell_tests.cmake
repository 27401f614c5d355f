# Tests of the window, frame, home and start-up: target_sources(ui_tests PRIVATE ...)
