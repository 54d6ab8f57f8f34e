# Reproducible builds: the same sources give the same bytes, in whatever
# folder and at whatever time they are built, so anyone can check a package
# against its sources by building it again.
#
# SMAYLOKHOD_SOURCE_DATE_EPOCH is the time that packaged files carry. It is
# SOURCE_DATE_EPOCH from the environment where that is set (as rebuilders set
# it), else the time of the commit the source tree is at: in a tarball made
# by `git archive`, packaging/source-date-epoch holds it (export-subst, see
# .gitattributes); in a checkout git tells it. A tree that has neither, such
# as a copy of a checkout without .git, takes the time of the newest entry in
# the Debian changelog.
set(archive_time "${PROJECT_SOURCE_DIR}/packaging/source-date-epoch")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SMAYLOKHOD_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(SMAYLOKHOD_SOURCE_DATE_EPOCH "")
  if(EXISTS "${archive_time}")
    file(STRINGS "${archive_time}" archived LIMIT_COUNT 1 REGEX "^[0-9]+$")
    set(SMAYLOKHOD_SOURCE_DATE_EPOCH "${archived}")
  endif()
  find_program(SMAYLOKHOD_GIT git)
  if(SMAYLOKHOD_GIT AND SMAYLOKHOD_SOURCE_DATE_EPOCH STREQUAL "")
    # Only the tree's own repository: a source tarball unpacked inside some
    # other checkout must not take that checkout's time.
    execute_process(COMMAND "${SMAYLOKHOD_GIT}" rev-parse --show-toplevel
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
    if(rc EQUAL 0 AND EXISTS "${top}")
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${PROJECT_SOURCE_DIR}" here)
      if(top STREQUAL here)
        execute_process(COMMAND "${SMAYLOKHOD_GIT}" log -1 --format=%ct
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                        OUTPUT_VARIABLE SMAYLOKHOD_SOURCE_DATE_EPOCH
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      endif()
    endif()
  endif()
  if(SMAYLOKHOD_SOURCE_DATE_EPOCH STREQUAL "")
    # The trailer line: " -- Name <mail>  Tue, 22 Dec 2026 12:00:00 +0000".
    file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog.Debian" trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE SMAYLOKHOD_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(SMAYLOKHOD_SOURCE_DATE_EPOCH STREQUAL "")
  message(FATAL_ERROR "no git commit and no date in packaging/changelog.Debian: set SOURCE_DATE_EPOCH")
elseif(NOT SMAYLOKHOD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${SMAYLOKHOD_SOURCE_DATE_EPOCH}', not a count of seconds")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/PrefixMap.cmake")
