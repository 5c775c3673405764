# The library graph check, run by CTest as tst_librarygraph:
#   cmake -DMANIFEST=<build>/librarygraph.cmake -DSOURCE_ROOT=<source> -P CheckLibraryGraph.cmake
#
# The links are the project's record of who may use whom, and the includes are what the code
# really uses; this keeps the two the same. For every registered library it reads the
# #include lines of its sources and finds the owner of each header:
#   - a project header ("app/facade/appcore.h") belongs to the library whose source folder
#     holds it;
#   - <qwt_*.h>, <botan/...>, <boost/...>, <zlib.h> belong to Qwt, Botan, Boost and zlib;
#   - a Qt class header belongs to its Qt module (Core, Gui and Widgets are every library's
#     base and are not checked).
# It fails when a library includes a header of a library it does not link, directly or
# through the libraries it links, and when a library links a project library, Qt module or
# third-party library whose headers it never includes itself.

cmake_minimum_required(VERSION 3.21)

include(${MANIFEST})

set(qt_modules Network Sql WebSockets Multimedia Qml Concurrent Svg PrintSupport Test)
set(qt_base_modules Core Gui Widgets)

# Folder -> owning library.
foreach(library ${ORVANE_LIBRARIES})
  foreach(dir ${ORVANE_DIRS_${library}})
    string(MAKE_C_IDENTIFIER "${dir}" key)
    set(owner_${key} ${library})
  endforeach()
endforeach()

# Everything a library reaches through its links, itself excluded.
function(reachable library out)
  set(seen)
  set(queue ${ORVANE_LINKS_${library}})
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(DEFINED ORVANE_LINKS_${item})
      list(APPEND queue ${ORVANE_LINKS_${item}})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The owner of one included name, or empty for the library's own and unknown headers.
function(header_owner include out)
  set(owner "")
  if(include MATCHES "^qwt_.*\\.h$")
    set(owner Qwt::Qwt)
  elseif(include MATCHES "^botan/")
    set(owner PkgConfig::BOTAN)
  elseif(include MATCHES "^boost/")
    set(owner Boost::headers)
  elseif(include STREQUAL "zlib.h")
    set(owner ZLIB::ZLIB)
  elseif(include MATCHES "^Qt([A-Za-z]+)/")
    set(owner Qt5::${CMAKE_MATCH_1})
  elseif(include MATCHES "^Q[A-Za-z0-9]+$")
    foreach(module ${qt_modules})
      if(EXISTS "${ORVANE_QT_INCLUDE_ROOT}/Qt${module}/${include}")
        set(owner Qt5::${module})
        break()
      endif()
    endforeach()
  elseif(include MATCHES "/")
    foreach(base "${SOURCE_ROOT}/src" "${SOURCE_ROOT}")
      if(EXISTS "${base}/${include}")
        get_filename_component(dir "${base}/${include}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "${dir}" key)
        if(DEFINED owner_${key})
          set(owner ${owner_${key}})
        endif()
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

set(errors)
foreach(library ${ORVANE_LIBRARIES})
  reachable(${library} reach)
  set(used)
  foreach(dir ${ORVANE_DIRS_${library}})
    file(GLOB sources "${dir}/*.cpp" "${dir}/*.h")
    foreach(source ${sources})
      file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line ${lines})
        if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
          continue()
        endif()
        set(include ${CMAKE_MATCH_1})
        header_owner("${include}" owner)
        if(NOT owner OR owner STREQUAL library)
          continue()
        endif()
        if(owner MATCHES "^Qt5::(.*)$" AND CMAKE_MATCH_1 IN_LIST qt_base_modules)
          continue()
        endif()
        list(APPEND used ${owner})
        if(NOT owner IN_LIST reach)
          file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${source}")
          list(APPEND errors "${library}: ${shown} includes ${include} of ${owner}, which it does not link")
        endif()
      endforeach()
    endforeach()
  endforeach()

  foreach(link ${ORVANE_LINKS_${library}})
    set(checked FALSE)
    if(DEFINED ORVANE_LINKS_${link} OR link MATCHES "^(Qwt::Qwt|PkgConfig::BOTAN|Boost::headers|ZLIB::ZLIB)$")
      set(checked TRUE)
    elseif(link MATCHES "^Qt5::(.*)$" AND CMAKE_MATCH_1 IN_LIST qt_modules)
      set(checked TRUE)
    endif()
    if(checked AND NOT link IN_LIST used)
      list(APPEND errors "${library}: links ${link} but includes none of its headers")
    endif()
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " shown)
  message(FATAL_ERROR "Library graph check failed:\n  ${shown}")
endif()
list(LENGTH ORVANE_LIBRARIES count)
message(STATUS "Library graph: ${count} libraries, every include linked and every link used")
