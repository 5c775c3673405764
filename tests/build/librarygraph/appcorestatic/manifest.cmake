# One library in the studies' folder, linking nothing.
set(ORVANE_LIBRARIES fixture_studies)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_studies "${CMAKE_CURRENT_LIST_DIR}/src/studies")
set(ORVANE_LINKS_fixture_studies "")
