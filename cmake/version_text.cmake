# SPDX-License-Identifier: MIT
# Writes OUTPUT, a header with VELKORA_VERSION_TEXT: VERSION, and when SOURCE_DIR
# is a git tree also `git describe` of it ("1.0.0 (git 0d176fe-dirty)"). Run at
# every build; the file is rewritten only when the text changes, so nothing is
# compiled again for nothing.
#   cmake -DSOURCE_DIR=… -DOUTPUT=… -DVERSION=… -P version_text.cmake
set(text "${VERSION}")
if(EXISTS "${SOURCE_DIR}/.git")
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                    OUTPUT_VARIABLE described RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND described)
      set(text "${VERSION} (git ${described})")
    endif()
  endif()
endif()
set(content "// Written by cmake/version_text.cmake at every build.\n#define VELKORA_VERSION_TEXT \"${text}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT content STREQUAL old)
  get_filename_component(dir "${OUTPUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${OUTPUT}" "${content}")
endif()
