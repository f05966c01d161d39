# Read by CPack before it stages the files: the one time that the package
# carries, SOURCE_DATE_EPOCH from the environment, else the time of the
# source's last commit, else the first time a zip can hold (1980-01-01). It is
# exported, so that strip stamps the Windows images with it rather than with
# the time of packaging, and cmake/reproducible-zip.cmake dates the entries.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch)
  execute_process(COMMAND git -C ${CPACK_FICTDEV_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$" OR epoch LESS 315532800)
  set(epoch 315532800)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
