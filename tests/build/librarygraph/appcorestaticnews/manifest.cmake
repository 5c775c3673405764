# One library in the news folder, linking nothing.
set(ORVANE_LIBRARIES fixture_news)
set(ORVANE_QT_INCLUDE_ROOT "")
set(ORVANE_DIRS_fixture_news "${CMAKE_CURRENT_LIST_DIR}/src/news")
set(ORVANE_LINKS_fixture_news "")
