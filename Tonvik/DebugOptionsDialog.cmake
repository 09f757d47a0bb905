# The debug options dialog of the tray program: its portable list and word
# mapping, and on Windows the dialog itself with its resource script. Included
# by the tray program's build; usable from any directory.
set(TONVIK_DEBUG_OPTIONS_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(tonvik_debug_options_choices ${TONVIK_DEBUG_OPTIONS_DIR}/DebugOptionsChoices.cpp)
target_link_libraries(tonvik_debug_options_choices PUBLIC orvane_settings)

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  if(NOT CMAKE_RC_COMPILER_LOADED)
    enable_language(RC)
  endif()
  add_library(tonvik_debug_options_dialog ${TONVIK_DEBUG_OPTIONS_DIR}/DebugOptionsDialogWin32.cpp)
  target_link_libraries(tonvik_debug_options_dialog PUBLIC tonvik_debug_options_choices orvane_settings orvane_log
                        PRIVATE ole32 uuid shell32)
endif()
