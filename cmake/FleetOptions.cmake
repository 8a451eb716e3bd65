# Warnings and sanitizers for every target of ours, through one interface target.
add_library(fleet_options INTERFACE)
target_compile_options(fleet_options INTERFACE -Wall -Wextra -Wpedantic)
if(FLEET_SANITIZERS)
  target_compile_options(fleet_options INTERFACE -fsanitize=${FLEET_SANITIZERS} -fno-omit-frame-pointer
                         -fno-sanitize-recover=all)
  target_link_options(fleet_options INTERFACE -fsanitize=${FLEET_SANITIZERS})
endif()
target_compile_definitions(fleet_options INTERFACE
  FLEET_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  FLEET_BINARY_DIR="${PROJECT_BINARY_DIR}")

# fleet_add_gtest(<name> [QT] SOURCES ... LIBS ...): one test executable, its cases registered
# with ctest. QT gives it the main that makes a QApplication (offscreen unless asked otherwise).
function(fleet_add_gtest name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    set(main fleet_qt_test_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE fleet_options GTest::gtest GTest::gmock ${main} ${ARG_LIBS})
  set(properties TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
