# The source packages the build compiles itself (the script engine, PCRE2),
# fetched by scripts/fetch-engine-source into ZOQ_ENGINE_SOURCE_CACHE.
get_filename_component(zoq_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ZOQ_ENGINE_SOURCE_CACHE "${zoq_source_root}/.cache/engine-source" CACHE PATH
    "Folder of the downloaded source packages")

# Sets VAR to the path of TARBALL in the cache, fetched when it is missing
# and checked against its pinned SHA256. LABEL names the package in messages.
function(zoq_engine_source_tarball var label tarball sha256)
  set(path ${ZOQ_ENGINE_SOURCE_CACHE}/${tarball})
  if(NOT EXISTS ${path})
    message(STATUS "Fetching the ${label} source package")
    execute_process(COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/fetch-engine-source ${ZOQ_ENGINE_SOURCE_CACHE}
      RESULT_VARIABLE fetched OUTPUT_QUIET)
    if(NOT fetched EQUAL 0)
      message(FATAL_ERROR "unable to fetch the ${label} source package (run scripts/install-deps)")
    endif()
  endif()
  file(SHA256 ${path} digest)
  if(NOT digest STREQUAL sha256)
    message(FATAL_ERROR "${path} does not match its pinned SHA-256; remove it and run scripts/fetch-engine-source")
  endif()
  set(${var} ${path} PARENT_SCOPE)
endfunction()
