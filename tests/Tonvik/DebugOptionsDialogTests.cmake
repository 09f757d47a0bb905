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

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The dialog heard by the effect: this build's dialog beside the win64
  # build's apo-host.exe and OrvaneAPO.dll, in one WoW64 prefix made by wine64
  # (which starts the 32-bit and the 64-bit programs alike) on a display.
  set(ORVANE_WIN64_BUILD_DIR ${CMAKE_BINARY_DIR}/../win64 CACHE PATH
      "The win64 build whose apo-host.exe and OrvaneAPO.dll the dialog's end-to-end test plays through")
  get_filename_component(win64_build ${ORVANE_WIN64_BUILD_DIR} ABSOLUTE)
  set(heard_host ${win64_build}/hosts/apo-host/apo-host.exe)
  set(heard_dll ${win64_build}/APO/OrvaneAPO.dll)
  get_filename_component(wine_dir ${ORVANE_WINE} DIRECTORY)
  set(heard_wine ${wine_dir}/wine64)
  set(heard_prefix ${CMAKE_BINARY_DIR}/wineprefix-heard)
  add_executable(debug_options_heard_by_effect_test
                 ${CMAKE_CURRENT_LIST_DIR}/DebugOptionsHeardByEffectTest.cpp
                 ${PROJECT_SOURCE_DIR}/Tonvik/DebugOptionsDialog.rc)
  target_link_libraries(debug_options_heard_by_effect_test PRIVATE tonvik_debug_options_dialog ole32 uuid
                        GTest::gtest_main GTest::gmock)
  # Wine's Z: drive is the Unix root.
  target_compile_definitions(debug_options_heard_by_effect_test PRIVATE "APO_HOST_EXE=L\"Z:${heard_host}\""
                             "ORVANE_APO_DLL=L\"Z:${heard_dll}\"")
  set(test_name "debug_options_heard_by_effect_test${ORVANE_TEST_SUFFIX}")
  add_test(NAME "${test_name}"
           COMMAND sh -c "for f in \"$0\" \"$1\"; do test -f \"$f\" || { echo \"missing $f: build the win64 configuration first (make build-win64)\"; exit 1; }; done; shift; exec timeout -k 10 150 \"$@\""
                   ${heard_host} ${heard_dll}
                   ${CMAKE_CURRENT_LIST_DIR}/run-on-display.sh ${heard_prefix}
                   ${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh ${heard_wine} ${heard_prefix}
                   $<TARGET_FILE:debug_options_heard_by_effect_test> --gtest_color=no)
  set_tests_properties("${test_name}" PROPERTIES LABELS gui TIMEOUT 180)
endif()
