# Run by CPack on the staged files before the Debian package is made: the
# programs are stripped already, but still carry the compilers' .comment and
# .note sections, which lintian asks to drop, as dh_strip does.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "No programs staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_FLOWARC_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_FLOWARC_STRIP} failed on ${program}")
  endif()
endforeach()
