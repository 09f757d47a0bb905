# The debug options dialog's tests: the list and word mapping everywhere, and
# on 32-bit Windows the dialog itself, under Wine on a virtual X display.
orvane_add_test(debug_options_dialog_choices_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DebugOptionsDialogChoicesTest.cpp
                LIBS tonvik_debug_options_choices)

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Under Wine on a display of its own, in a Wine prefix of its own (so its
  # registry and desktop are its own too, and it runs beside the other tests).
  add_executable(debug_options_dialog_test
                 ${CMAKE_CURRENT_LIST_DIR}/DebugOptionsDialogTest.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/DebugOptionsDialogPickerTest.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/DebugOptionsDialogPointerTest.cpp
                 ${PROJECT_SOURCE_DIR}/Tonvik/DebugOptionsDialog.rc)
  target_link_libraries(debug_options_dialog_test PRIVATE tonvik_debug_options_dialog ole32 uuid
                        GTest::gtest_main GTest::gmock)
  # The picture test hands the source tree's picture cutter to the display.
  target_compile_definitions(debug_options_dialog_test PRIVATE ORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(test_name "debug_options_dialog_test${ORVANE_TEST_SUFFIX}")
  set(dialog_prefix ${CMAKE_BINARY_DIR}/wineprefix-dialog)
  add_test(NAME "${test_name}"
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-on-display.sh ${dialog_prefix}
                   ${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh ${ORVANE_WINE} ${dialog_prefix}
                   $<TARGET_FILE:debug_options_dialog_test> --gtest_color=no)
  set_tests_properties("${test_name}" PROPERTIES LABELS gui)
endif()
