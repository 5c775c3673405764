# The web API's library, which no list of folders named, and the composition root, which fills
# the application core's statics and may read them.
set(ORVANE_LIBRARIES fixture_webapi fixture_startup)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_webapi "${CMAKE_CURRENT_LIST_DIR}/src/webapi")
set(ORVANE_LINKS_fixture_webapi "")
set(ORVANE_DIRS_fixture_startup "${CMAKE_CURRENT_LIST_DIR}/src/startup")
set(ORVANE_LINKS_fixture_startup "")
