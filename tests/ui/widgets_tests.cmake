# Tests of the shared controls: target_sources(ui_tests PRIVATE ...)
