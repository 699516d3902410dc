# Runs the behaviour scripts on the stock and on the patched engine (with no
# hook records, with records whose members are all null, and with records
# whose members all take the ordinary path) and fails when the outputs differ.
# A script X.as with a companion X.stock.as uses what the stock engine lacks;
# the stock engine runs the companion, which does the same without it.
file(GLOB scripts ${SCRIPTS}/*.as)
list(SORT scripts)
set(stock_scripts ${scripts})
set(patched_scripts ${scripts})
foreach(script IN LISTS scripts)
  if(script MATCHES "\\.stock\\.as$")
    string(REGEX REPLACE "\\.stock\\.as$" ".as" original ${script})
    list(REMOVE_ITEM stock_scripts ${original})
    list(REMOVE_ITEM patched_scripts ${script})
  endif()
endforeach()
execute_process(COMMAND ${STOCK} ${stock_scripts} OUTPUT_VARIABLE expected RESULT_VARIABLE failed WORKING_DIRECTORY ${SCRIPTS})
if(failed)
  message(FATAL_ERROR "the stock engine run failed: ${failed}")
endif()
foreach(mode "" --null-records --passthrough-records)
  execute_process(COMMAND ${PATCHED} ${mode} ${patched_scripts} OUTPUT_VARIABLE actual RESULT_VARIABLE failed
    WORKING_DIRECTORY ${SCRIPTS})
  if(failed OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "the patched engine (${mode}) differs from the stock engine:\n--- stock\n${expected}\n--- patched\n${actual}")
  endif()
endforeach()
message(STATUS "${expected}")
