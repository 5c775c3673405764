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
# A forward declaration ("class Foo;" at the start of a line, as the project writes them at
# file or namespace level) uses the library whose headers define Foo, just as an include of
# its header would. A name defined by several libraries counts for the first one reachable.
#
# String calls are checked too, since the compiler cannot see them: a method named in
# QMetaObject::invokeMethod(object, "name", ...) or in SIGNAL(name(...)) / SLOT(name(...))
# must not be a slot, signal or Q_INVOKABLE method of a library the caller does not link
# (names only Qt declares are not checked). A string call to the application controller (a
# receiver named "controller") is always refused: the controller's services are reached
# through the application core's facade and its signals.
#
# In the folders listed in typed_only_dirs (the broker session and trading) no call is made by
# name at all, linked or not: a SIGNAL(...) or SLOT(...) connection, an invokeMethod given a
# method's name (a string, a name held in a variable, or Q_ARG arguments: only a lambda or a
# pointer to member may follow the object), a connection spelled with Qt's own coded strings
# ("2destroyed()") and a method looked up by name (indexOfSlot, indexOfSignal, indexOfMethod)
# are refused, so that a renamed slot fails to compile there instead of leaving a request
# unanswered at run time.
#
# Nothing reads the application core's statics (AppCore::settingsPath(), AppCore::capabilities(),
# ...) outside the folders in statics_dirs: the facade, which holds them, and the composition
# root, which fills them and hands every other class its services in its constructor
# (AppServices, or the one service a class uses). What a class uses shows in its constructor,
# and a test hands it in instead of setting the statics. Every other folder of every registered
# library is checked, so a new folder or library is covered without being listed.
#
# It fails when a library includes a header of, or forward-declares a class of, a library it
# does not link, directly or through the libraries it links; when it names such a library's
# method in a string call; and when a library links a project library, Qt module or
# third-party library whose headers it never includes (or whose classes it never declares).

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

# The sources of a library: its folders' .cpp and .h files.
function(library_sources library out)
  set(sources)
  foreach(dir ${ORVANE_DIRS_${library}})
    file(GLOB found "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

set(class_pattern "^(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
set(string_call_pattern
    "invokeMethod\\([^;\"]*,[ \t\r\n]*\"([A-Za-z_][A-Za-z0-9_]*)\"|(SIGNAL|SLOT)\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
set(typed_only_dirs src/broker)
set(by_name_pattern
    "(SIGNAL|SLOT)[ \t]*\\(|invokeMethod\\([^;\"]*,[ \t\r\n]*\"|invokeMethod\\([^;]*Q_(RETURN_)?ARG[ \t]*\\(|invokeMethod\\([^;,]*,[ \t\r\n]*[^][& \t\r\n]|\"[012][A-Za-z_][A-Za-z0-9_]*[ \t]*\\(|indexOf(Slot|Signal|Method)[ \t]*\\(")
set(statics_dirs src/app/facade src/startup)
set(static_read_pattern "AppCore::[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(")
set(controller_call_pattern
    "invokeMethod\\([ \t\r\n]*[A-Za-z_:]*[Cc]ontroller[A-Za-z_:()]*[ \t\r\n]*,[^;]*\"|connect\\([^;]*[Cc]ontroller[^;]*(SIGNAL|SLOT)\\(")

# Methods of the Qt classes the project's objects derive from: a string call naming one of
# them (accept, close, update, ...) is taken as Qt's.
foreach(header QtCore/qobject.h QtCore/qabstractitemmodel.h QtCore/qcoreapplication.h QtCore/qtimer.h
               QtWidgets/qwidget.h QtWidgets/qdialog.h QtWidgets/qaction.h QtWidgets/qabstractbutton.h
               QtWidgets/qabstractitemview.h QtWidgets/qmainwindow.h)
  if(EXISTS "${ORVANE_QT_INCLUDE_ROOT}/${header}")
    file(READ "${ORVANE_QT_INCLUDE_ROOT}/${header}" content)
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(" names "${content}")
    foreach(name ${names})
      string(REPLACE "(" "" name "${name}")
      set(qt_method_${name} TRUE)
    endforeach()
  endif()
endforeach()

# Adds library to the owners kept in the variable named list_name, once.
macro(note_owner list_name library)
  if(NOT "${library}" IN_LIST ${list_name})
    list(APPEND ${list_name} ${library})
  endif()
endmacro()

# The first of owners that is in reach, or empty.
function(reachable_owner owners reach out)
  set(found "")
  foreach(owner ${owners})
    if(owner IN_LIST reach)
      set(found ${owner})
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Which libraries define each class (a line "class Foo" or "struct Foo" that is no forward
# declaration, in a header) and which declare each slot, signal or invokable method.
foreach(library ${ORVANE_LIBRARIES})
  library_sources(${library} sources)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    file(STRINGS "${source}" lines REGEX "${class_pattern}")
    foreach(line ${lines})
      if(line MATCHES ";[ \t]*$")
        continue()
      endif()
      if(line MATCHES "${class_pattern}")
        note_owner(class_${CMAKE_MATCH_2} ${library})
      endif()
    endforeach()
    file(STRINGS "${source}" marked REGEX "slots|signals|SLOTS|SIGNALS|Q_INVOKABLE")
    if(NOT marked)
      continue()
    endif()
    # Follow the access sections: names are taken in slots and signals sections and on
    # Q_INVOKABLE lines.
    file(STRINGS "${source}" lines)
    set(in_section FALSE)
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*(public|protected|private)?[ \t]*(slots|signals|Q_SLOTS|Q_SIGNALS)[ \t]*:")
        set(in_section TRUE)
        continue()
      elseif(line MATCHES "^[ \t]*(public|protected|private)[ \t]*:" OR line MATCHES "^[}]")
        set(in_section FALSE)
      endif()
      if((in_section OR line MATCHES "Q_INVOKABLE") AND line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
        note_owner(method_${CMAKE_MATCH_1} ${library})
      endif()
    endforeach()
  endforeach()
endforeach()

set(errors)
foreach(library ${ORVANE_LIBRARIES})
  reachable(${library} reach)
  set(used)

  library_sources(${library} sources)
  foreach(source ${sources})
    file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${source}")
    file(STRINGS "${source}" declarations REGEX "${class_pattern}[ \t]*;")
    foreach(line ${declarations})
      if(NOT line MATCHES "${class_pattern}")
        continue()
      endif()
      set(name ${CMAKE_MATCH_2})
      set(owners ${class_${name}})
      if(NOT owners OR library IN_LIST owners)
        continue()
      endif()
      reachable_owner("${owners}" "${reach}" found)
      if(found)
        list(APPEND used ${found})
      else()
        list(JOIN owners ", " owner_list)
        list(APPEND errors "${library}: ${shown} forward-declares ${name} of ${owner_list}, which it does not link")
      endif()
    endforeach()

    file(READ "${source}" content)
    foreach(dir ${typed_only_dirs})
      if(shown MATCHES "^${dir}/" AND content MATCHES "${by_name_pattern}")
        list(APPEND errors "${library}: ${shown} connects or calls by name (${CMAKE_MATCH_0}...), which ${dir} refuses: it connects by pointer")
      endif()
    endforeach()
    set(reads_statics FALSE)
    foreach(dir ${statics_dirs})
      if(shown MATCHES "^${dir}/")
        set(reads_statics TRUE)
      endif()
    endforeach()
    if(NOT reads_statics AND content MATCHES "${static_read_pattern}")
      list(APPEND errors "${library}: ${shown} reads ${CMAKE_MATCH_0}...) of the application core, which only its facade and the composition root read: its services are handed in")
    endif()
    if(content MATCHES "${controller_call_pattern}")
      list(APPEND errors "${library}: ${shown} calls the application controller by name (the AppCore facade and its signals reach it)")
    endif()
    string(REGEX MATCHALL "${string_call_pattern}" calls "${content}")
    foreach(call ${calls})
      if(call MATCHES "\"([A-Za-z_][A-Za-z0-9_]*)\"$")
        set(name ${CMAKE_MATCH_1})
      elseif(call MATCHES "\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\($")
        set(name ${CMAKE_MATCH_1})
      else()
        continue()
      endif()
      set(owners ${method_${name}})
      if(NOT owners OR qt_method_${name} OR library IN_LIST owners)
        continue()
      endif()
      reachable_owner("${owners}" "${reach}" found)
      if(NOT found)
        list(JOIN owners ", " owner_list)
        list(APPEND errors "${library}: ${shown} calls ${name} by name, a method of ${owner_list}, which it does not link")
      endif()
    endforeach()
  endforeach()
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
      list(APPEND errors "${library}: links ${link} but uses none of its headers or classes")
    endif()
  endforeach()
endforeach()

# The library table of doc/architecture.md ("| `library` | `folder` | links | holds |") lists
# every library with exactly its links, so the table cannot fall behind the build. The project
# (a source root with a CMakeLists.txt) must have the table; a fixture of the check has none.
set(table_file "${SOURCE_ROOT}/doc/architecture.md")
set(table_name "doc/architecture.md")
if(NOT EXISTS "${table_file}" AND EXISTS "${SOURCE_ROOT}/CMakeLists.txt")
  list(APPEND errors "${table_name}: missing (it holds the library table this check compares with CMake)")
endif()
if(EXISTS "${table_file}")
  file(STRINGS "${table_file}" rows REGEX "^\\| `orvane_[A-Za-z0-9_]+` \\|")
  if(NOT rows)
    list(APPEND errors "${table_name}: no library table (rows \"| `orvane_...` | folder | links | holds |\")")
  endif()
  set(listed)
  foreach(row ${rows})
    # Cells: empty, library, folder, links, holds.
    string(REPLACE "|" ";" cells "${row}")
    list(GET cells 1 name_cell)
    list(GET cells 3 links_cell)
    string(STRIP "${name_cell}" name_cell)
    string(REPLACE "`" "" name "${name_cell}")
    if(NOT name IN_LIST ORVANE_LIBRARIES)
      list(APPEND errors "${table_name}: the library table names ${name}, which is no library")
      continue()
    endif()
    list(APPEND listed ${name})
    string(REGEX MATCHALL "`[^`]+`" table_links "${links_cell}")
    string(REPLACE "`" "" table_links "${table_links}")
    set(cmake_links ${ORVANE_LINKS_${name}})
    list(SORT table_links)
    list(SORT cmake_links)
    if(NOT "${table_links}" STREQUAL "${cmake_links}")
      list(JOIN cmake_links ", " shown)
      list(APPEND errors "${table_name}: the library table's links of ${name} differ from CMake's: ${shown}")
    endif()
  endforeach()
  foreach(library ${ORVANE_LIBRARIES})
    if(NOT library IN_LIST listed)
      list(APPEND errors "${table_name}: the library table has no row for ${library}")
    endif()
  endforeach()
endif()

if(errors)
  list(JOIN errors "\n  " shown)
  message(FATAL_ERROR "Library graph check failed:\n  ${shown}")
endif()
list(LENGTH ORVANE_LIBRARIES count)
message(STATUS "Library graph: ${count} libraries, every include, declaration and string call linked and every link used")
