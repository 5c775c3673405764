# One library in the chart window's folder, linking nothing.
set(ORVANE_LIBRARIES fixture_chart)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_chart "${CMAKE_CURRENT_LIST_DIR}/src/chart")
set(ORVANE_LINKS_fixture_chart "")
