# Runs VIEWER on INPUT without rustfmt and compares its standard output with
# the file GOLDEN, and its exit status with 0.
execute_process(COMMAND ${VIEWER} --no-rustfmt ${INPUT}
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${VIEWER} ${INPUT} exited with ${status}:\n${errors}")
endif()
file(READ ${GOLDEN} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/showcase.actual.txt "${actual}")
  message(FATAL_ERROR "the output differs from ${GOLDEN}; it is in ${CMAKE_CURRENT_BINARY_DIR}/showcase.actual.txt")
endif()
