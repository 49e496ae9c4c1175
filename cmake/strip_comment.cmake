# Run by CPack on the staged files: drops the compiler's notes from the
# binary, which the linker copies in from the start-up objects and which
# an installed game has no use for.
file(GLOB_RECURSE staged_binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/games/tessarin")
foreach(binary IN LISTS staged_binaries)
  execute_process(COMMAND "${CPACK_OBJCOPY_EXECUTABLE}" --remove-section=.comment "${binary}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
