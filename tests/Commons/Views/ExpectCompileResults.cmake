# Builds each of the targets given and checks its outcome: TARGETS_PASS must build,
# TARGETS_FAIL must fail, each with the text of its entry in MESSAGES (same order) in the
# compiler's output. Run as: cmake -DBUILD_DIR=… -DTARGETS_PASS=… -DTARGETS_FAIL=…
# -DMESSAGES=… -P ExpectCompileResults.cmake, each list separated by "|". Two jobs at most: in a
# tree whose libraries are out of date the build compiles them first, and the default of every
# core at once, beside a parallel test run, ran the machine out of memory.
foreach(list IN ITEMS TARGETS_PASS TARGETS_FAIL MESSAGES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
foreach(target IN LISTS TARGETS_PASS)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target} --parallel 2
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${target} should compile but did not:\n${output}")
  endif()
endforeach()
set(index 0)
foreach(target IN LISTS TARGETS_FAIL)
  list(GET MESSAGES ${index} expected)
  math(EXPR index "${index} + 1")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target} --parallel 2
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target} compiled, but its missing piece should have stopped it")
  endif()
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "${target} failed, but not for want of its piece (\"${expected}\" not in):\n${output}")
  endif()
  message(STATUS "${target} does not compile, as it should: ${expected}")
endforeach()
