# The debug options dialog's tests: the list and word mapping everywhere, and
# on 32-bit Windows the dialog itself, under Wine on a virtual X display.
orvane_add_test(debug_options_dialog_choices_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DebugOptionsDialogChoicesTest.cpp
                LIBS tonvik_debug_options_choices)
