# The tanks screen and the tank editor with its chart import.
target_sources(korvane_ui PRIVATE)
