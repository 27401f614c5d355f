# The shared controls of every page.
target_sources(korvane_ui PRIVATE
  widgets/buttons.cpp
  widgets/cards.cpp
  widgets/date_time.cpp
  widgets/labels.cpp
  widgets/notices.cpp
  widgets/number_field.cpp
  widgets/page.cpp)
