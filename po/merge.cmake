# SPDX-License-Identifier: MIT
# Merges po/velkora.pot into every po/*.po (make pot): new texts come in
# untranslated, changed ones fuzzy, translations kept.
file(GLOB _po "${PO_DIR}/*.po")
foreach(po ${_po})
  execute_process(COMMAND "${MSGMERGE}" --quiet --update --backup=none --no-wrap --sort-by-file --add-location=file
                          "${po}" "${PO_DIR}/velkora.pot" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "msgmerge failed on ${po}")
  endif()
endforeach()
