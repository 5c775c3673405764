# The application core's library with its facade and its telemetry folder, which no list of
# folders named.
set(ORVANE_LIBRARIES fixture_app)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_app "${CMAKE_CURRENT_LIST_DIR}/src/app/facade;${CMAKE_CURRENT_LIST_DIR}/src/app/telemetry")
set(ORVANE_LINKS_fixture_app "")
