# Cross-compiles the Windows console build (quarnel.exe) with Debian's
# mingw-w64 toolchain. The posix thread model gives std::thread; everything,
# the C++ runtime and winpthreads included, is linked statically so that the
# executable needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTriple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTriple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTriple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTriple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Reproducible: two builds of one commit give the same bytes, wherever the
# source lies (no link time stamp, no source folder in the code).
get_filename_component(quarnelSourceDir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${quarnelSourceDir}/=")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${quarnelSourceDir}/=")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# The static libraries bring their debug sections along; a release drops them.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
