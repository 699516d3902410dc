# Runs the behaviour scripts on the stock and on the patched engine (with no
# hook records, with records whose members are all null, and with records
# whose members all take the ordinary path) and fails when the outputs differ.
file(GLOB scripts ${SCRIPTS}/*.as)
list(SORT scripts)
execute_process(COMMAND ${STOCK} ${scripts} OUTPUT_VARIABLE expected RESULT_VARIABLE failed WORKING_DIRECTORY ${SCRIPTS})
if(failed)
  message(FATAL_ERROR "the stock engine run failed: ${failed}")
endif()
foreach(mode "" --null-records --passthrough-records)
  execute_process(COMMAND ${PATCHED} ${mode} ${scripts} OUTPUT_VARIABLE actual RESULT_VARIABLE failed
    WORKING_DIRECTORY ${SCRIPTS})
  if(failed OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "the patched engine (${mode}) differs from the stock engine:\n--- stock\n${expected}\n--- patched\n${actual}")
  endif()
endforeach()
message(STATUS "${expected}")
