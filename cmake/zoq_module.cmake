# One static library per compiler subsystem, built from the *.cpp files of its
# directory. Files ending in _test.cpp are its GoogleTest cases; files ending
# in _tool.cpp are small developer programs (one executable each).
#
# All modules are linked as one group (zoq_compiler), so subsystems may call
# each other in both directions.

define_property(GLOBAL PROPERTY ZOQ_MODULES BRIEF_DOCS "compiler modules" FULL_DOCS "compiler modules")

function(zoq_module name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB tools CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_tool.cpp)
  list(REMOVE_ITEM sources ${tests} ${tools} ${ARGN})
  if(sources)
    add_library(zoq_${name} STATIC ${sources})
    target_include_directories(zoq_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src/compiler ${CMAKE_BINARY_DIR}/generated)
    set_property(GLOBAL APPEND PROPERTY ZOQ_MODULES zoq_${name})
  else()
    add_library(zoq_${name} INTERFACE)
    target_include_directories(zoq_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src/compiler ${CMAKE_BINARY_DIR}/generated)
    set_property(GLOBAL APPEND PROPERTY ZOQ_HEADER_MODULES zoq_${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZOQ_TEST_MODULES ${name})
  set_property(GLOBAL PROPERTY ZOQ_TESTS_${name} ${tests})
  set_property(GLOBAL APPEND PROPERTY ZOQ_MODULE_TOOLS "${tools}")
endfunction()

function(zoq_finish_compiler)
  get_property(modules GLOBAL PROPERTY ZOQ_MODULES)
  add_library(zoq_compiler INTERFACE)
  get_property(header_modules GLOBAL PROPERTY ZOQ_HEADER_MODULES)
  target_link_libraries(zoq_compiler INTERFACE "$<LINK_GROUP:RESCAN,${modules}>" ${header_modules})

  get_property(names GLOBAL PROPERTY ZOQ_TEST_MODULES)
  foreach(name IN LISTS names)
    get_property(tests GLOBAL PROPERTY ZOQ_TESTS_${name})
    if(tests)
      add_executable(zoq_${name}_tests ${tests})
      target_link_libraries(zoq_${name}_tests PRIVATE zoq_compiler GTest::gmock GTest::gtest_main)
      target_compile_definitions(zoq_${name}_tests PRIVATE ZOQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZOQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
      gtest_discover_tests(zoq_${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
    endif()
  endforeach()

  get_property(tools GLOBAL PROPERTY ZOQ_MODULE_TOOLS)
  foreach(tool IN LISTS tools)
    get_filename_component(tool_name ${tool} NAME_WE)
    string(REGEX REPLACE "_tool$" "" tool_name ${tool_name})
    add_executable(zoq_${tool_name} ${tool})
    target_link_libraries(zoq_${tool_name} PRIVATE zoq_compiler)
  endforeach()
endfunction()
