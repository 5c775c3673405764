# One library in the reports folder, linking nothing.
set(ORVANE_LIBRARIES fixture_reports)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_reports "${CMAKE_CURRENT_LIST_DIR}/src/reports")
set(ORVANE_LINKS_fixture_reports "")
