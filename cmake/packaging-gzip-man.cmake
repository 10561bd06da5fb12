# Run by CPack once the install rules have filled the package's staging tree: gzips the
# manual pages there with `gzip -9n`, as Debian ships them (no name or time stamp inside,
# so the package is the same from one build to the next).
find_program(_gzip gzip REQUIRED)
file(GLOB_RECURSE _pages "${CPACK_TEMPORARY_DIRECTORY}/*.[1-9]")
list(FILTER _pages INCLUDE REGEX "/man/man[1-9]/[^/]+\\.[1-9]$")
foreach(_page IN LISTS _pages)
  execute_process(COMMAND ${_gzip} -9nf ${_page} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${_page} failed: ${_rc}")
  endif()
endforeach()
