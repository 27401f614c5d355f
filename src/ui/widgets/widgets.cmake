# The shared controls of every page.
target_sources(korvane_ui PRIVATE)
