# One library in the main window's folder, linking nothing.
set(ORVANE_LIBRARIES fixture_mainwindow)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_mainwindow "${CMAKE_CURRENT_LIST_DIR}/src/mainwindow")
set(ORVANE_LINKS_fixture_mainwindow "")
