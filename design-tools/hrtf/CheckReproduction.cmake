# Runs the taps generator into OUTPUT and fails unless the result equals the
# committed COMMITTED byte for byte.
execute_process(COMMAND ${GENERATOR} --out ${OUTPUT} RESULT_VARIABLE result ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed (${result}):\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from the generator's output ${OUTPUT}: "
                      "run design-tools/hrtf/regenerate.sh and commit the result")
endif()
