# Regenerates the tray program's artwork into OUTPUT and compares every file
# with the committed copy in COMMITTED.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the artwork generator failed: ${result}")
endif()
foreach(name Background.bmp RoundButton.bmp CloseButton.bmp Tonvik.ico)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${name} differs from the generator's output; regenerate with: tonvik-art Tonvik/art")
  endif()
endforeach()
