# One library in the trading windows' folder, linking nothing.
set(ORVANE_LIBRARIES fixture_trading_gui)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_trading_gui "${CMAKE_CURRENT_LIST_DIR}/src/trading_gui")
set(ORVANE_LINKS_fixture_trading_gui "")
