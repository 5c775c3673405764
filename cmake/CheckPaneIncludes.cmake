# The pane include check, run by CTest as tst_paneincludes:
#   cmake -DSOURCE_ROOT=<source> -P CheckPaneIncludes.cmake
#
# The chart pane (QTAChartPlot) builds its tools: pickers, panner, markers, scale draws, the
# drawing helpers. The tools reach what they need of the pane through the ChartPane interface
# (plot/chartpane.h) and a plain QwtPlot, so the pane's header is included only by the pane's
# own source and by the studies that derive from it. A tool including the pane back would
# close the include loop again: every change to the pane would rebuild every tool, and the
# tools could start to depend on the whole pane.
#
# It fails when a file in src/plot other than the pane's own source includes
# "plot/qtachartplot.h" without declaring a class that derives from QTAChartPlot.

cmake_minimum_required(VERSION 3.21)

set(pane_header "plot/qtachartplot.h")
set(derives_pattern "class[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*public[ \t]+QTAChartPlot")

file(GLOB sources "${SOURCE_ROOT}/src/plot/*.cpp" "${SOURCE_ROOT}/src/plot/*.h")
list(SORT sources)
set(errors)
foreach(source ${sources})
  get_filename_component(name "${source}" NAME_WE)
  if(name STREQUAL "qtachartplot")
    continue()
  endif()
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${pane_header}\"")
  if(NOT includes)
    continue()
  endif()
  file(READ "${source}" content)
  if(content MATCHES "${derives_pattern}")
    continue()
  endif()
  file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${source}")
  list(APPEND errors "${shown} includes ${pane_header} but does not derive from the pane (use plot/chartpane.h)")
endforeach()

if(errors)
  list(JOIN errors "\n  " shown)
  message(FATAL_ERROR "Pane include check failed:\n  ${shown}")
endif()
message(STATUS "Pane includes: only the pane and the panes derived from it include ${pane_header}")
