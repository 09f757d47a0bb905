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
