# Writes OUTPUT with the commit of SOURCE_DIR and the current time; leaves an
# existing OUTPUT alone while the commit stays the same.
# Only a checkout of the sources themselves counts, not a repository around them.
execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse --show-toplevel HEAD
  OUTPUT_VARIABLE lines RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" lines "${lines}")
list(POP_FRONT lines top commit)
file(REAL_PATH "${SOURCE_DIR}" source)
if(top)
  file(REAL_PATH "${top}" top)
endif()
if(NOT status EQUAL 0 OR NOT top STREQUAL source OR NOT commit MATCHES "^[0-9a-f]+$")
  string(REPEAT 0 40 commit)
endif()
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
  if(previous MATCHES "\"${commit}\"" AND previous MATCHES "\"${VERSION}\"")
    return()
  endif()
endif()

string(TIMESTAMP timestamp "%s")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -d @${timestamp} "+%A, %B %d, %Y at %I:%M:%S %p %Z"
  OUTPUT_VARIABLE build_time OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "." ";" version_parts ${VERSION})
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)
file(WRITE ${OUTPUT} "#pragma once
#define ZOQ_VERSION \"${VERSION}\"
#define ZOQ_VERSION_MAJOR ${major}
#define ZOQ_VERSION_MINOR ${minor}
#define ZOQ_VERSION_PATCH ${patch}
#define ZOQ_COMMIT_HASH \"${commit}\"
#define ZOQ_BUILD_TIME \"${build_time}\"
#define ZOQ_BUILD_TIMESTAMP ${timestamp}
")
