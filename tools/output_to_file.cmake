# Runs COMMAND (a list) and keeps its standard output as OUTPUT; for generated files that a
# program prints, such as tessaline-convert's man page and shell completion.
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${COMMAND} failed: ${status}")
endif()
