# TA-Lib is compiled from the C sources that scripts/fetch-talib.sh unpacks into
# third_party/talib (git-ignored, never committed).
set(TALIB_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/talib CACHE PATH "TA-Lib C sources")

if(NOT EXISTS ${TALIB_SOURCE_DIR}/include/ta_libc.h)
  message(FATAL_ERROR "TA-Lib sources are missing in ${TALIB_SOURCE_DIR}: run scripts/install-deps.sh")
endif()

file(GLOB TALIB_SOURCES
  ${TALIB_SOURCE_DIR}/src/ta_common/*.c
  ${TALIB_SOURCE_DIR}/src/ta_func/*.c
  ${TALIB_SOURCE_DIR}/src/ta_abstract/*.c
  ${TALIB_SOURCE_DIR}/src/ta_abstract/frames/*.c
  ${TALIB_SOURCE_DIR}/src/ta_abstract/tables/*.c)
list(FILTER TALIB_SOURCES EXCLUDE REGEX "excel_glue\\.c$")

add_library(talib STATIC ${TALIB_SOURCES})
add_library(TaLib::TaLib ALIAS talib)
set_target_properties(talib PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_compile_options(talib PRIVATE -w)
target_include_directories(talib
  PUBLIC ${TALIB_SOURCE_DIR}/include
  PRIVATE ${TALIB_SOURCE_DIR}/src/ta_common ${TALIB_SOURCE_DIR}/src/ta_abstract
          ${TALIB_SOURCE_DIR}/src/ta_abstract/frames)
target_link_libraries(talib PUBLIC m)
