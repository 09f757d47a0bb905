# Compiler rules shared by every target.
#
# Floating point is the same in every configuration, so that the native and
# the Windows builds compute bit-identical audio from the same input: no
# fast-math, no contraction of a*b+c into fused multiply-adds, and SSE2
# arithmetic on 32-bit x86 as well (never the x87 unit's extended precision).
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686|i386|x86$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(WIN32)
  # Nothing but system DLLs at run time: the mingw runtime is linked in.
  add_link_options(-static)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

if(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# orvane_avx_source(<file>...): compiles the files for processors with AVX;
# the engines choose at run time whether to call into them. -mavx brings no
# fused multiply-add (that would be -mfma), and contraction is off anyway.
# Windows does not keep the stack 32-byte aligned for these registers and GCC
# cannot realign it there, so every aligned vector move is assembled as an
# unaligned one, which is as fast on aligned data.
function(orvane_avx_source)
  set(options -mavx)
  if(WIN32)
    list(APPEND options -Wa,-muse-unaligned-vector-move)
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()
