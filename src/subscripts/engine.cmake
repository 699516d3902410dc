# Prepares the source of the script engine in the build tree: Debian's
# AngelScript orig tarball (fetched by scripts/fetch-engine-source, checked
# against its pinned SHA-256), unpacked, normalised to LF line ends and
# patched with engine_hooks/NNNN-*.patch. The prepared tree is reused until
# the tarball or a patch changes. Sets ZOQ_ENGINE_DIR (the "angelscript"
# folder with include/ and source/) and ZOQ_ENGINE_ADDON_DIR.
set(ZOQ_ENGINE_TARBALL angelscript_2.35.1+ds.orig.tar.xz)
set(ZOQ_ENGINE_SHA256 74a966d50c3342f204b4311f3c040d6255cc5753d19716f285a19ee693ceeb91)
include(${ZOQ_ROOT}/cmake/engine_source.cmake)

file(GLOB engine_patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/engine_hooks/[0-9][0-9][0-9][0-9]-*.patch)
list(SORT engine_patches)
# A changed patch prepares the tree again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${engine_patches})
set(engine_fingerprint ${ZOQ_ENGINE_SHA256})
foreach(patch IN LISTS engine_patches)
  file(SHA256 ${patch} digest)
  string(APPEND engine_fingerprint ${digest})
endforeach()
string(SHA256 engine_fingerprint "${engine_fingerprint}")

set(engine_root ${CMAKE_BINARY_DIR}/subscripts_engine)
set(engine_stamp ${engine_root}/prepared-${engine_fingerprint})
if(NOT EXISTS ${engine_stamp})
  zoq_engine_source_tarball(tarball AngelScript ${ZOQ_ENGINE_TARBALL} ${ZOQ_ENGINE_SHA256})

  file(REMOVE_RECURSE ${engine_root})
  set(staging ${engine_root}/staging)
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${staging}
    PATTERNS sdk/angelscript/include sdk/angelscript/source sdk/add_on)
  file(GLOB_RECURSE texts ${staging}/sdk/*.cpp ${staging}/sdk/*.h)
  foreach(text IN LISTS texts)
    file(READ ${text} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    file(WRITE ${text} "${content}")
  endforeach()
  find_program(PATCH_PROGRAM patch REQUIRED)
  foreach(patch IN LISTS engine_patches)
    execute_process(COMMAND ${PATCH_PROGRAM} -p1 --batch --forward --quiet -i ${patch}
      WORKING_DIRECTORY ${staging}/sdk RESULT_VARIABLE patched OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT patched EQUAL 0)
      message(FATAL_ERROR "engine patch ${patch} does not apply:\n${output}")
    endif()
  endforeach()
  file(RENAME ${staging}/sdk ${engine_root}/sdk)
  file(REMOVE_RECURSE ${staging})
  file(TOUCH ${engine_stamp})
endif()
set(ZOQ_ENGINE_DIR ${engine_root}/sdk/angelscript)
set(ZOQ_ENGINE_ADDON_DIR ${engine_root}/sdk/add_on)
