# Warnings and sanitizers for every target of ours, through one interface target.
add_library(fleet_options INTERFACE)
target_compile_options(fleet_options INTERFACE -Wall -Wextra -Wpedantic)
# FLEET_SANITIZE_SCOPE "core" checks only the Qt-free libraries (a target marked FLEET_CORE):
# the kit, the screens, the tests' own code and the test servers compile without the checks and
# link with their runtime, so every test program exercises checked core code while the Qt half,
# which is most of the build, compiles as fast as without them. "all" checks everything.
set(FLEET_SANITIZE_SCOPE all CACHE STRING "The code the sanitizers check: all, or core (the Qt-free libraries)")
# The ci preset links the Qt-free libraries as shared ones: built with the sanitizers they are
# several times their plain size, and every test program held a copy of them (140 MB each).
set(FLEET_CORE_LIBRARY_TYPE STATIC CACHE STRING "How the Qt-free libraries are built: STATIC or SHARED")
if(FLEET_SANITIZERS)
  if(FLEET_SANITIZE_SCOPE STREQUAL "core")
    set(checked "$<BOOL:$<TARGET_PROPERTY:FLEET_CORE>>")
  else()
    set(checked 1)
  endif()
  set(checks -fsanitize=${FLEET_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  if(FLEET_CORE_LIBRARY_TYPE STREQUAL "SHARED")
    # A shared library takes the standard library's template vtables from whichever loaded
    # library exports them first; the web engine exports some (a regular expression's shared
    # state, a thread's) without type information, and the dynamic type check then fails on our
    # own objects. The static build, and so the asan preset, keeps the check.
    list(APPEND checks -fno-sanitize=vptr)
  endif()
  # The unchecked targets keep their compile lines as they are without the sanitizers, so that
  # they share the cache with builds that have none.
  list(JOIN checks ";" checks)
  target_compile_options(fleet_options INTERFACE "$<${checked}:${checks}>")
  target_link_options(fleet_options INTERFACE -fsanitize=${FLEET_SANITIZERS})
endif()
# The optimisation of the Qt-free libraries, after the build type's own: the ci preset compiles
# that checked core at -Og, which its sanitizers make the slowest code of the build to compile.
set(FLEET_CORE_OPTIMIZE "" CACHE STRING "The optimisation of the Qt-free libraries, e.g. -Og; empty: the build type's")
if(FLEET_CORE_OPTIMIZE)
  target_compile_options(fleet_options INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:FLEET_CORE>>:${FLEET_CORE_OPTIMIZE}>")
endif()
# The LLVM linker links the test programs several times faster than the default one; CI links
# some thirty of them on every run, cached compiles or not.
option(FLEET_USE_LLD "Link with lld when the compiler can" ON)
if(FLEET_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld FLEET_LINKER_LLD)
  if(FLEET_LINKER_LLD)
    target_link_options(fleet_options INTERFACE -fuse-ld=lld)
  endif()
endif()

# No absolute path goes on the compile line of every file: two clones then compile the same
# commands and share one ccache. Tests and benchmarks ask tests/BuildPaths.hpp for the folders.

# fleet_enable_qt(<target>...): moc for the targets that hold QObjects; the Qt-free core needs none.
function(fleet_enable_qt)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC ON)
endfunction()

# fleet_precompile(<target> [QT] [TESTS]): precompiles the heavy headers most of a target's files
# read (the JSON library, the standard containers, and for Qt targets the widget headers, for
# tests GoogleTest), once per target instead of once per file. Targets of a few files compile
# faster without. The header is included first, ahead of the file's own includes: a Qt file's
# `#undef emit` after its includes still works.
option(FLEET_PRECOMPILE_HEADERS "Precompile the heavy headers of the larger targets" ON)
set(FLEET_PCH_MIN_SOURCES 4 CACHE STRING "The fewest sources a target needs to get precompiled headers")
set(FLEET_PCH_CORE <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <variant> <vector> <nlohmann/json.hpp>)
set(FLEET_PCH_QT <QColor> <QFont> <QImage> <QLabel> <QPainter> <QPointer> <QString> <QWidget>)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without its time stamp a precompiled header is the same file in every build, so ccache hits.
  target_compile_options(fleet_options INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
endif()
function(fleet_precompile target)
  cmake_parse_arguments(ARG "QT;TESTS" "" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(NOT FLEET_PRECOMPILE_HEADERS OR count LESS FLEET_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${FLEET_PCH_CORE})
  if(ARG_QT)
    list(APPEND headers ${FLEET_PCH_QT})
  endif()
  if(ARG_TESTS)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

set(FLEET_TEST_OPTIMIZE "-Og" CACHE STRING "The optimisation of the test programs' own code in optimised builds")

# Qt's test module defines each program's own build and source folders, which no test reads
# (they serve a lookup of test data we do not use); the shared header is valid only where every
# definition matches, so the programs drop them.
function(fleet_test_same_defines target)
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

# fleet_test_pch(<holder> <main> [QT]): the one precompiled header that every test program of a
# kind (Qt or not) reuses. Compiled per program it cost each of some forty programs its own
# compile of the same headers and its own 130-190 MB file; the programs share their flags, so
# one serves them all.
function(fleet_test_pch holder main)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  if(TARGET ${holder})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${holder}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the test programs' shared precompiled header.\n")
  add_library(${holder} OBJECT ${source})
  target_link_libraries(${holder} PRIVATE fleet_options fleet_build_paths GTest::gtest GTest::gmock ${main})
  # The programs all compile with -pthread (from the libraries they test): the header must too.
  target_compile_options(${holder} PRIVATE -pthread)
  set(headers ${FLEET_PCH_CORE})
  if(ARG_QT)
    list(APPEND headers ${FLEET_PCH_QT})
    fleet_test_same_defines(${holder})
  endif()
  list(APPEND headers <gtest/gtest.h>)
  target_precompile_headers(${holder} PRIVATE ${headers})
  if(FLEET_TEST_OPTIMIZE AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
    target_compile_options(${holder} PRIVATE ${FLEET_TEST_OPTIMIZE})
  endif()
endfunction()

# fleet_add_gtest(<name> [QT] SOURCES ... LIBS ...): one test executable, its cases registered
# with ctest. QT gives it the main that makes a QApplication (offscreen unless asked otherwise).
function(fleet_add_gtest name)
  # DISCOVERY_FILTER: a gtest filter of the cases ctest lists (others run through a test of
  # their own, such as those that need a real X server).
  cmake_parse_arguments(ARG "QT" "DISCOVERY_FILTER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    set(main fleet_qt_test_main)
    fleet_enable_qt(${name})
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE fleet_options fleet_build_paths GTest::gtest GTest::gmock ${main}
                        ${ARG_LIBS})
  if(FLEET_PRECOMPILE_HEADERS)
    if(ARG_QT)
      fleet_test_pch(fleet_test_pch_qt ${main} QT)
      target_precompile_headers(${name} REUSE_FROM fleet_test_pch_qt)
      fleet_test_same_defines(${name})
    else()
      fleet_test_pch(fleet_test_pch_core ${main})
      target_precompile_headers(${name} REUSE_FROM fleet_test_pch_core)
    endif()
  endif()
  # A test program's own code is assertions and fixtures: compiled for debugging it builds in
  # about 60% of the time -O2 takes, while the libraries it tests keep the build's optimisation.
  # A test of speed belongs in bench/, which keeps it too.
  if(FLEET_TEST_OPTIMIZE AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
    target_compile_options(${name} PRIVATE ${FLEET_TEST_OPTIMIZE})
  endif()
  set(properties TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  set(filter)
  if(ARG_DISCOVERY_FILTER)
    set(filter TEST_FILTER "${ARG_DISCOVERY_FILTER}")
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES ${properties})
endfunction()

# fleet_unity_build(<directory>): compiles the sources of every target below the directory in
# batches of FLEET_UNITY_BATCH_SIZE files, one translation unit a batch, so the headers and the
# templates the files share are parsed and instantiated once a batch instead of once a file; a
# cold build then takes about half the processor time. Each batch file includes its sources by
# paths relative to itself, so that it reads the same in every clone and ccache hits across
# clones (the built-in unity build writes absolute paths). A source with compile options of its
# own, a generated one, or one marked SKIP_UNITY_BUILD_INCLUSION compiles on its own. Two files
# of one batch share one scope: their file-scope helpers need distinct names.
set(FLEET_UNITY_BATCH_SIZE 0 CACHE STRING "Files a unity batch holds; 0 compiles each file on its own")
# The code under tests/ (the test programs and the simulated servers) compiles in batches of its
# own size. Most of a test file's compile is code for the same templates (JSON literals, the
# test framework's assertions) that every test file instantiates again: one batch of sixteen
# test files took 18% less processor time than the two batches of eight it replaced.
set(FLEET_TEST_UNITY_BATCH_SIZE "" CACHE STRING "Files a unity batch under tests/ holds; empty: FLEET_UNITY_BATCH_SIZE")
function(fleet_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(size ${FLEET_UNITY_BATCH_SIZE})
  if(FLEET_TEST_UNITY_BATCH_SIZE GREATER 1)
    string(FIND "${source_dir}/" "${PROJECT_SOURCE_DIR}/tests/" at)
    if(at EQUAL 0)
      set(size ${FLEET_TEST_UNITY_BATCH_SIZE})
    endif()
  endif()
  set(batchable)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_tree)
    if(NOT in_tree)
      continue()
    endif()
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(definitions ${path} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options ${path} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(skip OR definitions OR options)
      continue()
    endif()
    list(APPEND batchable ${path})
  endforeach()
  list(LENGTH batchable count)
  if(count LESS 2)
    return()
  endif()
  set(unity_dir ${binary_dir}/${target}_unity)
  set(index 0)
  set(batch 0)
  set(content "")
  foreach(path IN LISTS batchable)
    file(RELATIVE_PATH relative ${unity_dir} ${path})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR left "${count} - ${index}")
    math(EXPR full "${index} % ${size}")
    if(full EQUAL 0 OR left EQUAL 0)
      set(batch_file ${unity_dir}/unity_${batch}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
      target_sources(${target} PRIVATE ${batch_file})
      # GCC takes an included source for a header and warns at every type of its anonymous
      # namespace that another type holds; in a batch that is the rule, not a fault.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_source_files_properties(${batch_file} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      endif()
      set(content "")
      math(EXPR batch "${batch} + 1")
    endif()
  endforeach()
  set_source_files_properties(${batchable} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()
function(fleet_unity_build directory)
  if(NOT FLEET_UNITY_BATCH_SIZE GREATER 1)
    return()
  endif()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    fleet_unity_target(${target})
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    fleet_unity_build(${subdirectory})
  endforeach()
endfunction()
