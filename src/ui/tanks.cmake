# The tanks screen and the tank editor with its chart import.
target_sources(korvane_ui PRIVATE
  chart_card.cpp
  chart_template.cpp
  tank_editor.cpp
  tanks_screen.cpp
  widgets/file_open.cpp)
