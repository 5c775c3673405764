# The application core's library in two of its folders: its facade holds the statics, its
# other folders are handed their services.
set(ORVANE_LIBRARIES fixture_app)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_app "${CMAKE_CURRENT_LIST_DIR}/src/app/facade;${CMAKE_CURRENT_LIST_DIR}/src/app/options")
set(ORVANE_LINKS_fixture_app "")
