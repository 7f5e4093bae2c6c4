# Writes the build-info header from build_info.h.in with the source revision
# as git sees it now. Run at every build (cmake -P); the header is rewritten
# only when its text changes, so an unchanged revision rebuilds nothing.
# Takes SOURCE_DIR, OUTPUT, NAME and VERSION.
set(REVISION unknown)
find_program(GIT git)
if(GIT)
  # Only the checkout of these sources counts, not one they lie inside.
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --verify HEAD
      OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT failed AND top STREQUAL source)
    set(REVISION ${head})
    # Untracked files count too: every source file in src/ is built.
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain
      OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT changes STREQUAL "")
      string(APPEND REVISION -dirty)
    endif()
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in ${OUTPUT} @ONLY)
