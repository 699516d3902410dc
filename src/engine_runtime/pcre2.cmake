# PCRE2, the regular expressions of the engine runtime. Linux takes Debian's
# libpcre2-8.a; Windows and Android, which Debian has no build of, compile
# the same version from Debian's orig tarball (fetched by
# scripts/fetch-engine-source, checked against its pinned SHA-256) with the
# runtime's compilers: 8-bit code units, Unicode support, no JIT. Sets
# ZOQ_PCRE2_INCLUDE (pcre2.h of that source) and defines zoq_pcre2_archive().
set(ZOQ_PCRE2_TARBALL pcre2_10.42.orig.tar.gz)
set(ZOQ_PCRE2_SHA256 c33b418e3b936ee3153de2c61cc638e7e4fe3156022a5c77d0711bcbb9d64f1f)
include(${CMAKE_SOURCE_DIR}/cmake/engine_source.cmake)
set(ZOQ_LINUX_PCRE2 /usr/lib/x86_64-linux-gnu/libpcre2-8.a)
if(NOT EXISTS ${ZOQ_LINUX_PCRE2})
  message(FATAL_ERROR "${ZOQ_LINUX_PCRE2} is missing (run scripts/install-deps)")
endif()

set(pcre2_root ${CMAKE_BINARY_DIR}/pcre2_source)
set(pcre2_stamp ${pcre2_root}/prepared-${ZOQ_PCRE2_SHA256})
if(NOT EXISTS ${pcre2_stamp})
  zoq_engine_source_tarball(tarball PCRE2 ${ZOQ_PCRE2_TARBALL} ${ZOQ_PCRE2_SHA256})
  file(REMOVE_RECURSE ${pcre2_root})
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${pcre2_root} PATTERNS pcre2-10.42/src)
  set(src ${pcre2_root}/pcre2-10.42/src)
  file(COPY_FILE ${src}/config.h.generic ${src}/config.h)
  file(COPY_FILE ${src}/pcre2.h.generic ${src}/pcre2.h)
  file(COPY_FILE ${src}/pcre2_chartables.c.dist ${src}/pcre2_chartables.c)
  file(TOUCH ${pcre2_stamp})
endif()
set(ZOQ_PCRE2_INCLUDE ${pcre2_root}/pcre2-10.42/src)

set(pcre2_sources auto_possess chartables compile config context convert dfa_match error extuni find_bracket
    maketables match match_data newline ord2utf pattern_info script_run serialize string_utils study substitute
    substring tables ucd valid_utf xclass)
set(pcre2_options -O2 -ffunction-sections -fdata-sections -DHAVE_CONFIG_H -DPCRE2_CODE_UNIT_WIDTH=8 -DPCRE2_STATIC
    -DSUPPORT_PCRE2_8 -DSUPPORT_UNICODE -DHAVE_STDINT_H -DHAVE_INTTYPES_H -DHAVE_MEMMOVE -DHAVE_STRERROR
    -I${ZOQ_PCRE2_INCLUDE})

# Builds <binary>/engine_runtime/<target>/pcre2/libpcre2-8.a; sets pcre2_archive in the caller.
function(zoq_pcre2_archive target compiler archiver)
  set(folder ${CMAKE_BINARY_DIR}/engine_runtime/${target}/pcre2)
  set(objects "")
  foreach(stem IN LISTS pcre2_sources)
    add_custom_command(OUTPUT ${folder}/pcre2_${stem}.o
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${compiler} ${ARGN} ${pcre2_options} -c ${ZOQ_PCRE2_INCLUDE}/pcre2_${stem}.c -o ${folder}/pcre2_${stem}.o
      DEPENDS ${pcre2_stamp} COMMENT "PCRE2 ${target}: pcre2_${stem}" VERBATIM)
    list(APPEND objects ${folder}/pcre2_${stem}.o)
  endforeach()
  add_custom_command(OUTPUT ${folder}/libpcre2-8.a
    COMMAND ${CMAKE_COMMAND} -E rm -f ${folder}/libpcre2-8.a
    COMMAND ${archiver} rcs ${folder}/libpcre2-8.a ${objects}
    DEPENDS ${objects} COMMENT "PCRE2 ${target}: libpcre2-8.a" VERBATIM)
  set(pcre2_archive ${folder}/libpcre2-8.a PARENT_SCOPE)
endfunction()
