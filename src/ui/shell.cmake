# The window frame, the home and its destinations, the start-up root.
set_target_properties(korvane_ui PROPERTIES AUTOMOC ON)
target_sources(korvane_ui PRIVATE
  store_notifier.cpp
  page_stack.cpp
  home_tab.cpp
  desktop_window.cpp
  window_edges.cpp
  glyph_button.cpp
  theme_menu.cpp
  desktop_frame.cpp
  nav_button.cpp
  home.cpp)
