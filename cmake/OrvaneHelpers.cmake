# Build helpers shared by every subsystem folder.
#
# One static library per subsystem folder: its sources are the .cpp/.h/.ui/.qrc files of
# that folder (and of the sub-folders named with DIRS). Libraries name the libraries of the
# subsystems they really call in LINKS, so the dependency graph stays visible here and a
# cycle fails the build.

# Precompiled headers: one for the libraries, one for the tests, reused by every target so
# the Qt headers are parsed once per build rather than once per target.
#
# Nothing compiled may name the folder the project sits in, or the compiler cache (which
# makes paths relative to the project: scripts/env.sh) misses in every other clone, CI's
# included. So the generated header includes ours by name through an include folder, not by
# its absolute path, and Qt Test's QT_TESTCASE_BUILDDIR (the absolute build folder, baked
# into every test object and the tests' precompiled header) becomes a call that reads the
# build folder when the test runs (tests/support/testbuilddir.cpp).
include_directories(${PROJECT_SOURCE_DIR}/cmake/pch)
get_target_property(qt_test_definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
list(APPEND qt_test_definitions "QT_TESTCASE_BUILDDIR=testsupport::buildDir()")
set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")

add_library(orvane_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(orvane_pch PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets)
target_precompile_headers(orvane_pch PRIVATE <orvane_pch.h>)

function(orvane_add_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;DIRS;PRIVATE_LINKS" ${ARGN})
  set(globs)
  foreach(dir . ${ARG_DIRS})
    list(APPEND globs
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.ui
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets ${ARG_LINKS}
                                PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${name} REUSE_FROM orvane_pch)
  set(dirs)
  foreach(dir . ${ARG_DIRS})
    get_filename_component(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ABSOLUTE)
    list(APPEND dirs ${path})
  endforeach()
  orvane_register_library(${name} DIRS ${dirs} LINKS ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
endfunction()

# The library graph check (tst_librarygraph) compares what each library includes with what it
# links. Every project library is registered here with its source folders and its links;
# orvane_add_library does it, a library made by hand calls this itself.
function(orvane_register_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ORVANE_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY ORVANE_LIBRARY_DIRS_${name} ${ARG_DIRS})
  set_property(GLOBAL PROPERTY ORVANE_LIBRARY_LINKS_${name} ${ARG_LINKS})
endfunction()

# Writes the registered graph as a CMake script for the check to read, and registers the check.
function(orvane_add_library_graph_check)
  get_property(libraries GLOBAL PROPERTY ORVANE_LIBRARIES)
  get_target_property(qt_includes Qt5::Core INTERFACE_INCLUDE_DIRECTORIES)
  list(GET qt_includes 0 qt_include_root)
  set(content "set(ORVANE_LIBRARIES ${libraries})\nset(ORVANE_QT_INCLUDE_ROOT \"${qt_include_root}\")\n")
  foreach(library ${libraries})
    get_property(dirs GLOBAL PROPERTY ORVANE_LIBRARY_DIRS_${library})
    get_property(links GLOBAL PROPERTY ORVANE_LIBRARY_LINKS_${library})
    string(APPEND content "set(ORVANE_DIRS_${library} \"${dirs}\")\nset(ORVANE_LINKS_${library} \"${links}\")\n")
  endforeach()
  set(manifest ${CMAKE_BINARY_DIR}/librarygraph.cmake)
  file(WRITE ${manifest} "${content}")
  add_test(NAME tst_librarygraph
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLibraryGraph.cmake)
  set_tests_properties(tst_librarygraph PROPERTIES LABELS build)
endfunction()

# Tests: every tst_<area>.cpp of the calling folder becomes the executable and CTest test
# tst_<area>, labelled LABEL, linked to LIBS and the shared test support. Each test runs
# headless, in a fixed locale and time zone, with a home folder of its own in the build tree.
add_library(orvane_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(orvane_test_pch PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Test)
target_precompile_headers(orvane_test_pch PRIVATE <orvane_test_pch.h>)

function(orvane_add_test_executable test_name source)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS;ENV" ${ARGN})
  add_executable(${test_name} ${source})
  target_link_libraries(${test_name} PRIVATE orvane_testsupport ${ARG_LIBS} Qt5::Test)
  target_precompile_headers(${test_name} REUSE_FROM orvane_test_pch)
  # Script studies run in the study host process, which the tests find in the build folder.
  add_dependencies(${test_name} orvane-studyhost)
  add_test(NAME ${test_name} COMMAND ${test_name})
  orvane_isolate_test(${test_name} LABEL "${ARG_LABEL}" ENV ${ARG_ENV})
endfunction()

# The sanitizers' options for a test of a sanitizer build (empty otherwise), as a list of
# NAME=value entries in out_var.
function(orvane_sanitizer_environment out_var)
  set(env)
  if(ORVANE_SANITIZE OR ORVANE_FUZZ)
    set(env
      # allocator_may_return_null: an allocation larger than memory must fail as the C
      # library's allocator fails it (a null return the caller checks), not stop the test.
      # malloc_context_size: the leak suppressions name a Qt function at the top of the
      # allocating stack (QJsonDocument::fromJson), which a nested document puts far from
      # the allocation; the default 30 frames would cut it off. 255 is the most kept.
      # intercept_tls_get_addr=0: clang 14's interceptor of __tls_get_addr can record a
      # nonsense range for a thread's dynamic TLS (seen in a widget test, depending on the
      # process's layout), and the leak check's tracer then crashes scanning it at exit, so
      # the test fails with no report at all. Without the interceptor the tracer scans the
      # threads' static TLS and stacks as before; tests/sanitizers/tst_plantedleak proves
      # that a leak is still reported under these options.
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:malloc_context_size=255:allocator_may_return_null=1:intercept_tls_get_addr=0"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/lsan-qt.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      # Under a real X display the xcb plug-in would load Mesa's GLX driver, which keeps
      # what it allocates for the life of the process; no test draws with OpenGL.
      "QT_XCB_GL_INTEGRATION=none"
      # Waits for a condition outside the test (a window, a subscription, a program's end)
      # stretch by this factor (tests/support/testtime.h), and so does QtTest's limit for
      # one test function (5 minutes otherwise).
      "ORVANE_TEST_TIME_SCALE=${ORVANE_SANITIZER_TIME_SCALE}")
    math(EXPR function_ms "300000 * ${ORVANE_SANITIZER_TIME_SCALE}")
    list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_ms}")
  endif()
  set(${out_var} "${env}" PARENT_SCOPE)
endfunction()

# A sanitizer build runs every test several times slower (each allocation is checked, and a
# program's exit walks its whole heap for leaks): at the end of the calling folder, every
# test of the folder with a TIMEOUT gets it stretched by ORVANE_SANITIZER_TIME_SCALE, the
# limits set after registration included. Nothing changes in other builds.
function(orvane_stretch_test_timeouts_later)
  if(NOT (ORVANE_SANITIZE OR ORVANE_FUZZ))
    return()
  endif()
  get_property(scheduled DIRECTORY PROPERTY ORVANE_TIMEOUTS_STRETCHED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY ORVANE_TIMEOUTS_STRETCHED TRUE)
    cmake_language(DEFER CALL orvane_stretch_test_timeouts)
  endif()
endfunction()

function(orvane_stretch_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} TIMEOUT timeout)
    if(timeout)
      math(EXPR timeout "${timeout} * ${ORVANE_SANITIZER_TIME_SCALE}")
      set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    endif()
  endforeach()
endfunction()

# A QtTest executable whose initTestCase skipped ran nothing, yet exits 0 and would count as
# passed: CTest reports it "Skipped" and lists it under "The following tests did not run".
# Only when nothing failed, since CTest takes a match over the exit status: a test that skipped
# and then failed (its cleanupTestCase) stays failed. A skipped function among passing ones
# leaves the test passed; scripts/test.sh lists every skipped function with its reason.
set(ORVANE_WHOLE_TEST_SKIPPED "SKIP   : [A-Za-z0-9_:]+::initTestCase\\(\\) .*Totals: [0-9]+ passed, 0 failed, ")

# Headless, fixed locale and time zone, and a home folder of its own in the build tree; in
# a sanitizer build also the sanitizers' options and the list of leaks that are Qt's own.
function(orvane_isolate_test test_name)
  cmake_parse_arguments(ARG "" "LABEL" "ENV" ${ARGN})
  set(home ${CMAKE_BINARY_DIR}/test-home/${test_name})
  file(MAKE_DIRECTORY ${home} ${home}/.config ${home}/.local/share ${home}/.cache ${home}/runtime)
  file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  orvane_sanitizer_environment(sanitizer_env)
  set_tests_properties(${test_name} PROPERTIES
    LABELS "${ARG_LABEL}"
    TIMEOUT 300
    SKIP_REGULAR_EXPRESSION "${ORVANE_WHOLE_TEST_SKIPPED}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${home}/runtime;ORVANE_NO_CRASH_RELAUNCH=1;ORVANE_TEST_BUILD_DIR=${CMAKE_BINARY_DIR};ORVANE_STUDY_HOST=${CMAKE_BINARY_DIR}/src/startup/program/orvane-studyhost;${sanitizer_env};${ARG_ENV}")
  orvane_stretch_test_timeouts_later()
endfunction()

# DIRS names sub-folders whose tests join the calling folder's (a library's tests mirror its
# folders by concern but share its label and links).
function(orvane_add_tests)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS;DIRS" ${ARGN})
  set(globs)
  foreach(dir . ${ARG_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tst_*.cpp)
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS ${globs})
  foreach(source ${tests})
    get_filename_component(test_name ${source} NAME_WE)
    orvane_add_test_executable(${test_name} ${source} LABEL ${ARG_LABEL} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# A screenshot test on a real X server: the executable runs under xvfb-run at 1600x900 with
# the xcb platform (not offscreen), a home folder of its own, and writes its pictures to
# build/screenshots/ (ORVANE_SCREENSHOT_DIR). Its folder's parent is on the include path,
# for the tests' shared rigs. Without xvfb-run the test is not registered.
function(orvane_add_xvfb_test test_name source)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
  find_program(XVFB_RUN xvfb-run)
  if(NOT XVFB_RUN)
    message(STATUS "xvfb-run not found: ${test_name} is not registered")
    return()
  endif()
  add_executable(${test_name} ${source})
  target_include_directories(${test_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${test_name} PRIVATE orvane_testsupport ${ARG_LIBS} Qt5::Test)
  target_precompile_headers(${test_name} REUSE_FROM orvane_test_pch)
  set(home ${CMAKE_BINARY_DIR}/test-home/${test_name})
  file(MAKE_DIRECTORY ${home} ${home}/runtime ${CMAKE_BINARY_DIR}/screenshots)
  file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_test(NAME ${test_name}
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x900x24" $<TARGET_FILE:${test_name}>)
  orvane_sanitizer_environment(sanitizer_env)
  set_tests_properties(${test_name} PROPERTIES
    LABELS "${ARG_LABEL}"
    TIMEOUT 120
    SKIP_REGULAR_EXPRESSION "${ORVANE_WHOLE_TEST_SKIPPED}"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;HOME=${home};XDG_RUNTIME_DIR=${home}/runtime;ORVANE_NO_CRASH_RELAUNCH=1;ORVANE_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;ORVANE_TEST_BUILD_DIR=${CMAKE_BINARY_DIR};ORVANE_STUDY_HOST=${CMAKE_BINARY_DIR}/src/startup/program/orvane-studyhost;${sanitizer_env}")
  orvane_stretch_test_timeouts_later()
endfunction()
