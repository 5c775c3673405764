# The compile line check, run by CTest as tst_compilepaths:
#   cmake -DCOMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<source> -DBUILD_DIR=<build>
#         -P CheckCompileCommands.cmake
#
# A fresh clone in another folder (CI's) hits the compiler cache only when no compile line
# names the clone's folder where the cache cannot take it out. ccache makes the paths it knows
# to be paths relative to the folder it runs in (CCACHE_BASEDIR, scripts/env.sh): the source
# file, the output, include folders and included headers. A path inside any other argument, a
# string macro (-DNAME="<clone>/file") above all, goes into the cache key as written, so that
# object misses in every other clone; a test is handed such paths in its environment instead.
#
# It fails when a compile command holds the source or the build folder anywhere but at the start
# of an argument or right after -I, -isystem, -iquote or -idirafter.

cmake_minimum_required(VERSION 3.21)

if(NOT EXISTS "${COMMANDS}")
  message(FATAL_ERROR "Compile line check: ${COMMANDS} does not exist (CMAKE_EXPORT_COMPILE_COMMANDS)")
endif()

# CMake writes one entry's command on one line: "command": "<compiler> <arguments>",
file(STRINGS "${COMMANDS}" commands REGEX "^[ \t]*\"command\": ")
list(LENGTH commands count)
if(count EQUAL 0)
  message(FATAL_ERROR "Compile line check: ${COMMANDS} lists no compile command")
endif()

# The build folder first: it usually lies inside the source folder, and is the more telling name.
set(folders "${BUILD_DIR}" "${SOURCE_DIR}")
set(errors)
foreach(command IN LISTS commands)
  set(rest "${command}")
  foreach(folder IN LISTS folders)
    foreach(allowed " " " -I" " -isystem" " -iquote" " -idirafter")
      string(REPLACE "${allowed}${folder}" "${allowed}<folder>" rest "${rest}")
    endforeach()
  endforeach()
  foreach(folder IN LISTS folders)
    string(FIND "${rest}" "${folder}" at)
    if(at EQUAL -1)
      continue()
    endif()
    string(REGEX REPLACE "([][+.*()^$?|\\\\{}])" "\\\\\\1" pattern "${folder}")
    string(REGEX MATCH "[^ ]*${pattern}[^ ]*" argument "${rest}")
    # Shown as the shell reads it, without the JSON's and the shell's escapes of its quotes.
    string(REGEX REPLACE "\\\\+\"" "\"" argument "${argument}")
    set(file "?")
    if(command MATCHES " -c ([^ ]+)\",?$")
      set(file "${CMAKE_MATCH_1}")
      file(RELATIVE_PATH file "${SOURCE_DIR}" "${file}")
    endif()
    list(APPEND errors "${file}: ${argument} names ${folder}")
    break()
  endforeach()
endforeach()

if(errors)
  list(LENGTH errors bad)
  list(JOIN errors "\n  " shown)
  message(FATAL_ERROR "Compile line check failed: ${bad} of ${count} compile commands name the "
                      "clone's folder where the compiler cache cannot make it relative:\n  ${shown}")
endif()
message(STATUS "Compile lines: none of ${count} names ${SOURCE_DIR} or ${BUILD_DIR} inside an argument")
