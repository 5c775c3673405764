# One library in the scripting folder, linking nothing.
set(ORVANE_LIBRARIES fixture_scripting)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_scripting "${CMAKE_CURRENT_LIST_DIR}/src/scripting")
set(ORVANE_LINKS_fixture_scripting "")
