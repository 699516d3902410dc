# One static library per compiler subsystem, built from the *.cpp files of its
# directory and its sub-folders. Files ending in _test.cpp are its GoogleTest
# cases; files ending in _tool.cpp are small developer programs (one executable
# each).
#
# The modules are layered in the order of src/compiler/layers.txt. A module
# links the modules below it (privately) and compiles against its own include
# root, <build>/include_roots/<module>, which holds links to its own folder and
# to the folders of the modules below it: an include of a module above it does
# not compile.

file(STRINGS ${CMAKE_SOURCE_DIR}/src/compiler/layers.txt ZOQ_LAYERS REGEX "^[a-z_]+$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/compiler/layers.txt)

# The include root of a module: links to the existing module folders up to it.
function(zoq_include_root name out)
  list(FIND ZOQ_LAYERS ${name} level)
  if(level LESS 0)
    message(FATAL_ERROR "module ${name} is not listed in src/compiler/layers.txt")
  endif()
  math(EXPR count "${level} + 1")
  list(SUBLIST ZOQ_LAYERS 0 ${count} visible)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  file(MAKE_DIRECTORY ${root})
  file(GLOB links ${root}/*)
  foreach(module IN LISTS visible)
    if(EXISTS ${CMAKE_SOURCE_DIR}/src/compiler/${module})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/compiler/${module} ${root}/${module} SYMBOLIC)
      list(REMOVE_ITEM links ${root}/${module})
    endif()
  endforeach()
  foreach(stale IN LISTS links)
    file(REMOVE ${stale})
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(zoq_module name)
  zoq_include_root(${name} root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB_RECURSE tools CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_tool.cpp)
  list(REMOVE_ITEM sources ${tests} ${tools} ${ARGN})

  set(below "")
  get_property(modules GLOBAL PROPERTY ZOQ_MODULES)
  foreach(module IN LISTS modules)
    list(APPEND below zoq_${module})
  endforeach()
  add_library(zoq_${name} STATIC ${sources})
  target_include_directories(zoq_${name} PRIVATE ${root})
  target_link_libraries(zoq_${name} PRIVATE ${below})
  set_property(GLOBAL APPEND PROPERTY ZOQ_MODULES ${name})
  set_property(GLOBAL PROPERTY ZOQ_TESTS_${name} ${tests})
  set_property(GLOBAL PROPERTY ZOQ_TOOLS_${name} ${tools})
endfunction()

# A program or test built on one module: its include root, the module and, for
# tests, the shared test support (tests/support).
function(zoq_use_module target name)
  zoq_include_root(${name} root)
  target_include_directories(${target} PRIVATE ${root})
  target_link_libraries(${target} PRIVATE zoq_${name})
endfunction()

function(zoq_finish_compiler)
  get_property(modules GLOBAL PROPERTY ZOQ_MODULES)
  list(GET modules -1 top)
  zoq_include_root(${top} top_root)
  # The whole tool, for the programs, benchmarks and tests outside src/compiler.
  add_library(zoq_compiler INTERFACE)
  target_include_directories(zoq_compiler INTERFACE ${top_root} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(zoq_compiler INTERFACE zoq_${top})

  foreach(name IN LISTS modules)
    get_property(tests GLOBAL PROPERTY ZOQ_TESTS_${name})
    if(tests)
      add_executable(zoq_${name}_tests ${tests})
      zoq_use_module(zoq_${name}_tests ${name})
      target_include_directories(zoq_${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(zoq_${name}_tests PRIVATE GTest::gmock GTest::gtest_main)
      target_compile_definitions(zoq_${name}_tests PRIVATE ZOQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZOQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
      gtest_discover_tests(zoq_${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
    endif()
    get_property(tools GLOBAL PROPERTY ZOQ_TOOLS_${name})
    foreach(tool IN LISTS tools)
      get_filename_component(tool_name ${tool} NAME_WE)
      string(REGEX REPLACE "_tool$" "" tool_name ${tool_name})
      add_executable(zoq_${tool_name} ${tool})
      zoq_use_module(zoq_${tool_name} ${name})
    endforeach()
  endforeach()
endfunction()
