# Runs the add-on fixture scripts through the C test host in one process and
# compares what they print with the expected texts beside them.
#   cmake -DHOST="<command;...>" -DFIXTURES=<folder> -P addon_scripts.cmake
file(GLOB scripts ${FIXTURES}/*.as)
list(SORT scripts)
set(expected "")
foreach(script IN LISTS scripts)
  get_filename_component(name ${script} NAME_WE)
  file(READ ${FIXTURES}/${name}.expected text)
  string(APPEND expected "== ${name}\n${text}")
endforeach()
execute_process(COMMAND ${HOST} ${scripts} OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE code)
# Windows consoles end lines with CR LF.
string(REPLACE "\r\n" "\n" actual "${actual}")
if(NOT code EQUAL 0 OR NOT actual STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/addon_scripts.actual "${actual}")
  message(FATAL_ERROR "exit ${code}\n${errors}\n--- expected\n${expected}\n--- actual\n${actual}")
endif()
