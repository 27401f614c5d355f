# The window frame, the home and its destinations, the start-up root.
target_sources(korvane_ui PRIVATE)
