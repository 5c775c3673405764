# One library in the broker's folder, linking nothing.
set(ORVANE_LIBRARIES fixture_broker)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_broker "${CMAKE_CURRENT_LIST_DIR}/src/broker/session")
set(ORVANE_LINKS_fixture_broker "")
