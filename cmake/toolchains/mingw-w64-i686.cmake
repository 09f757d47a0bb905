# 32-bit Windows, where Tonvik.exe is built. Executables run under 32-bit Wine.
set(CMAKE_SYSTEM_NAME Windows)
# The posix thread model of the same mingw-w64 compiler: its C++ runtime has
# std::mutex and std::thread (GoogleTest needs them), and with -static the
# threading runtime is linked in, so nothing but system DLLs is loaded.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The 32-bit loader of wine32:i386.
set(ORVANE_WINE /usr/lib/wine/wine)
