# Helpers that every subsystem's CMakeLists uses.
#
# The order of building: a subsystem may only depend on subsystems listed before it.
# Adds the subsystem folders present below the current folder, in the order of building.
# Globbed so that a new subsystem folder re-runs the configuration by itself.
function(orvel_add_subsystem_folders)
  file(GLOB present_lists CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(folder IN LISTS ORVEL_SUBSYSTEM_ORDER)
    if("${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt" IN_LIST present_lists)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# Under Ninja, moc runs from a timestamp rule that only notices headers it has seen before, so a
# newly globbed Q_OBJECT header would get no moc file. When a target's file list changes (the
# glob re-runs the configuration), dropping the timestamp makes moc look at everything again.
function(orvel_refresh_moc_on_new_files target sources)
  set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  string(JOIN "\n" content ${sources})
  set(previous "")
  if(EXISTS "${manifest}")
    file(READ "${manifest}" previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE "${manifest}" "${content}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# orvel_add_subsystem() checks this at configure time, and each library exposes its headers
# only to targets that link it, so including a higher subsystem from a lower one fails.
set(ORVEL_SUBSYSTEM_ORDER
  messages core osbridge tasks files fileops themes widgets picview toolbar viewer panels browser
  app picwindows coreimage picedit search renamer slideshow export fileinfo prefs reports sandbox
  plugin)

set(ORVEL_WARNINGS -Wall -Wextra)

# Precompiled headers, kept to what nearly every file includes. Each kind is compiled once, by a
# host target of its own, and every target of that kind reuses it (REUSE_FROM): a header per
# target cost a compile of all of Qt's headers per library and per test binary.
set(ORVEL_PCH_CORE <QtCore/QString> <QtCore/QByteArray> <QtCore/QStringList> <QtCore/QObject>
  <memory> <string> <vector> <functional> <mutex> <atomic>)
set(ORVEL_PCH_GUI ${ORVEL_PCH_CORE} <QtGui/QImage> <QtGui/QPainter> <QtGui/QColor>
  <QtWidgets/QWidget> <QtWidgets/QApplication>)
set(ORVEL_PCH_TESTS ${ORVEL_PCH_GUI} <gtest/gtest.h> <gmock/gmock.h>)

# orvel_pch_host(<kind> <headers> LIBS <lib>...): the target that compiles the <kind> header once.
# Reusing targets must compile with the same options, so the host gets the same warnings and the
# same Qt (whose -fPIC every target inherits).
function(orvel_pch_host kind)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(host orvel_pch_${kind})
  if(TARGET ${host})
    return()
  endif()
  set(stub "${CMAKE_BINARY_DIR}/pch/${kind}.cpp")
  if(NOT EXISTS "${stub}")
    file(WRITE "${stub}" "// Compiles the shared precompiled header; no code of its own.\n")
  endif()
  add_library(${host} OBJECT "${stub}")
  target_link_libraries(${host} PRIVATE ${ARG_LIBS})
  target_compile_options(${host} PRIVATE ${ORVEL_WARNINGS})
  target_precompile_headers(${host} PRIVATE ${ARG_HEADERS})
  set_target_properties(${host} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
endfunction()

# orvel_reuse_pch(<target> <kind>)
function(orvel_reuse_pch target kind)
  if(kind STREQUAL "core")
    orvel_pch_host(core HEADERS ${ORVEL_PCH_CORE} LIBS Qt6::Core Threads::Threads)
  elseif(kind STREQUAL "gui")
    orvel_pch_host(gui HEADERS ${ORVEL_PCH_GUI} LIBS Qt6::Widgets Threads::Threads)
  else()
    orvel_pch_host(tests HEADERS ${ORVEL_PCH_TESTS} LIBS GTest::gtest GTest::gmock Qt6::Widgets Threads::Threads)
  endif()
  target_precompile_headers(${target} REUSE_FROM orvel_pch_${kind})
endfunction()

# orvel_add_subsystem(<folder> [DEPS <folder>...] [QT <component>...] [LIBS <lib>...] [NO_PCH])
function(orvel_add_subsystem name)
  cmake_parse_arguments(ARG "NO_PCH" "" "DEPS;QT;LIBS" ${ARGN})
  list(FIND ORVEL_SUBSYSTEM_ORDER ${name} own_index)
  if(own_index EQUAL -1)
    message(FATAL_ERROR "Unknown subsystem '${name}'")
  endif()
  foreach(dep IN LISTS ARG_DEPS)
    list(FIND ORVEL_SUBSYSTEM_ORDER ${dep} dep_index)
    if(dep_index EQUAL -1 OR NOT dep_index LESS own_index)
      message(FATAL_ERROR "Subsystem '${name}' may not depend on '${dep}': dependencies point "
                          "only to subsystems built earlier")
    endif()
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.def")
  set(target orvel_${name})
  add_library(${target} STATIC ${sources})
  orvel_refresh_moc_on_new_files(${target} "${sources}")

  # Headers are reached as "<folder>/Header.h" through a per-subsystem include root, so a
  # target sees exactly the subsystems it links.
  set(include_root "${CMAKE_BINARY_DIR}/include/${name}")
  file(MAKE_DIRECTORY "${include_root}")
  if(NOT EXISTS "${include_root}/${name}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${include_root}/${name}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${include_root}")

  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${target} PUBLIC orvel_${dep})
  endforeach()
  set(qt_components Core ${ARG_QT})
  foreach(component IN LISTS qt_components)
    target_link_libraries(${target} PUBLIC Qt6::${component})
  endforeach()
  target_link_libraries(${target} PUBLIC Threads::Threads ${ARG_LIBS})
  target_compile_options(${target} PRIVATE ${ORVEL_WARNINGS})
  if(NOT ARG_NO_PCH)
    if("Widgets" IN_LIST ARG_QT)
      orvel_reuse_pch(${target} gui)
    else()
      orvel_reuse_pch(${target} core)
    endif()
  endif()
endfunction()

# orvel_add_tests(<folder> [LIBS <lib>...]): one test binary per subsystem, every case labelled
# with the folder name so that `ctest -L <folder>` runs one subsystem.
# orvel_add_tests(<folder> [X11] [SF2] [LIBS <lib>...])
function(orvel_add_tests name)
  cmake_parse_arguments(ARG "X11;SF2" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(target orvel_tests_${name})
  add_executable(${target} ${sources})
  orvel_refresh_moc_on_new_files(${target} "${sources}")
  target_link_libraries(${target} PRIVATE orvel_${name} orvel_testsupport ${ARG_LIBS})
  target_compile_options(${target} PRIVATE ${ORVEL_WARNINGS})
  orvel_reuse_pch(${target} tests)
  # Suites named *X11 need a real window system (focus, activation, stacking), which the
  # offscreen platform only imitates: with X11 given they run once more, together, under Xvfb.
  # Suites named *Sf2 check drawing on a display of device scale 2: with SF2 given they run
  # once more, together, with Qt's scale factor set to 2. Cases named Sf15_* need a scale of 1.5:
  # a folder's CMakeLists adds the test that runs them.
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${name} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TEST_FILTER "-*X11.*:*Sf2.*:*.Sf15_*"
    DISCOVERY_TIMEOUT 60)
  if(ARG_SF2)
    add_test(NAME ${name}_sf2
      COMMAND env QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 $<TARGET_FILE:${target}> --gtest_filter=*Sf2.*)
    set_tests_properties(${name}_sf2 PROPERTIES LABELS ${name})
  endif()
  find_program(ORVEL_XVFB_RUN xvfb-run)
  if(ARG_X11 AND NOT ORVEL_XVFB_RUN)
    message(FATAL_ERROR "xvfb-run is needed for the window-system tests of ${name} (scripts/setup.sh installs it)")
  endif()
  if(ARG_X11)
    add_test(NAME ${name}_x11
      COMMAND ${ORVEL_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              env QT_QPA_PLATFORM=xcb $<TARGET_FILE:${target}> --gtest_filter=*X11.*)
    set_tests_properties(${name}_x11 PROPERTIES LABELS ${name})
  endif()
endfunction()

# orvel_add_bench(<name> <source> LIBS <lib>...)
function(orvel_add_bench name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(target bench_${name})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${ARG_LIBS})
  target_compile_options(${target} PRIVATE ${ORVEL_WARNINGS})
  # Every benchmark reaches Qt Core through the library it measures, not always Qt Widgets.
  orvel_reuse_pch(${target} core)
  set_property(GLOBAL APPEND PROPERTY ORVEL_BENCH_TARGETS ${target})
endfunction()
