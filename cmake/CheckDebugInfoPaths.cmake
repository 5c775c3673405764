# The split debug information check, run by CTest as tst_debuginfopaths:
#   cmake -DBUILD_DIR=<build> -DOBJECTS_DIR=<folder> [-DLIMIT=<n>] -P CheckDebugInfoPaths.cmake
#
# Each object of a split build records where its .dwo file is: a folder (the compiler's working
# folder when it compiled it) and the .dwo's name within it. A debugger looks there. An object
# the compiler cache handed over was compiled in another clone, and an absolute folder there
# names that clone: its debugger reads the other clone's .dwo files, or none. The build records
# "." (the build folder, where the compiler runs) instead.
#
# It fails when an object's recorded folder is absolute, or when its .dwo, taken from the build
# folder, lies outside it or is not there. An object without split debug information (a
# sanitizer build's) is not looked at. At most LIMIT objects (200 unless given), in name order.
#
# With -DPLANT=ON it first makes what the planted run looks at (BUILD_DIR: a clone's build
# folder; OTHER_DIR: another clone's): one object compiled in the other clone and copied over
# with its .dwo, as the cache would hand it, and one compiled in this clone as the build does.

cmake_minimum_required(VERSION 3.21)

if(PLANT)
  file(REMOVE_RECURSE "${BUILD_DIR}" "${OTHER_DIR}")
  file(MAKE_DIRECTORY "${BUILD_DIR}" "${OTHER_DIR}")
  file(WRITE "${OTHER_DIR}/cached.cpp" "int cached(int x) { return x + 1; }\n")
  file(WRITE "${BUILD_DIR}/own.cpp" "int own(int x) { return x + 2; }\n")
  execute_process(COMMAND "${COMPILER}" -g -gsplit-dwarf -c cached.cpp -o cached.o
                  WORKING_DIRECTORY "${OTHER_DIR}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Debug information check: the planted object did not compile")
  endif()
  file(COPY "${OTHER_DIR}/cached.o" "${OTHER_DIR}/cached.dwo" DESTINATION "${BUILD_DIR}")
  execute_process(COMMAND "${COMPILER}" -g -gsplit-dwarf "-fdebug-prefix-map=${BUILD_DIR}=." -c own.cpp -o own.o
                  WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Debug information check: the planted object did not compile")
  endif()
  set(OBJECTS_DIR "${BUILD_DIR}")
endif()

find_program(READELF readelf)
if(NOT READELF)
  message(FATAL_ERROR "Debug information check: readelf not found (binutils)")
endif()
if(NOT LIMIT)
  set(LIMIT 200)
endif()

file(GLOB_RECURSE objects LIST_DIRECTORIES false "${OBJECTS_DIR}/*.o")
list(SORT objects)
list(LENGTH objects found)
if(found GREATER LIMIT)
  list(SUBLIST objects 0 ${LIMIT} objects)
endif()

set(errors)
set(looked 0)
foreach(object IN LISTS objects)
  # The skeleton unit only (depth 1), and not the .dwo it points at.
  execute_process(COMMAND "${READELF}" --debug-dump=info --dwarf-depth=1 -wN "${object}"
                  OUTPUT_VARIABLE info ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT info MATCHES "DW_AT_(GNU_)?dwo_name[^\n]*: ([^\n]+)\n")
    continue()
  endif()
  set(dwo "${CMAKE_MATCH_2}")
  if(NOT info MATCHES "DW_AT_comp_dir[^\n]*: ([^\n]+)\n")
    continue()
  endif()
  set(folder "${CMAKE_MATCH_1}")
  math(EXPR looked "${looked} + 1")
  file(RELATIVE_PATH shown "${OBJECTS_DIR}" "${object}")
  if(IS_ABSOLUTE "${folder}")
    list(APPEND errors "${shown}: its .dwo is looked for in ${folder}, an absolute folder")
    continue()
  endif()
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${BUILD_DIR}" NORMALIZE OUTPUT_VARIABLE resolved)
  cmake_path(APPEND resolved "${dwo}")
  cmake_path(NORMAL_PATH resolved)
  cmake_path(IS_PREFIX BUILD_DIR "${resolved}" NORMALIZE inside)
  if(NOT inside)
    list(APPEND errors "${shown}: its .dwo is looked for at ${resolved}, outside the build folder")
  elseif(NOT EXISTS "${resolved}")
    list(APPEND errors "${shown}: its .dwo is looked for at ${resolved}, which is not there")
  endif()
endforeach()

if(errors)
  list(LENGTH errors bad)
  list(JOIN errors "\n  " shown)
  message(FATAL_ERROR "Debug information check failed: ${bad} of ${looked} objects do not find their .dwo "
                      "file in ${BUILD_DIR}:\n  ${shown}")
endif()
message(STATUS "Debug information check: ${looked} of ${found} objects looked at, each finds its .dwo file in "
               "${BUILD_DIR}")
