# A two-library graph: upper links lower, lower links nothing.
set(ORVANE_LIBRARIES fixture_upper fixture_lower)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_upper "${CMAKE_CURRENT_LIST_DIR}/upper")
set(ORVANE_LINKS_fixture_upper "fixture_lower")
set(ORVANE_DIRS_fixture_lower "${CMAKE_CURRENT_LIST_DIR}/lower")
set(ORVANE_LINKS_fixture_lower "")
