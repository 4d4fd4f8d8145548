# The web edition's sysroot: the libraries tools/web-deps builds from Debian's source packages, kept
# outside the clone and keyed by their versions. Given as SORAHAMI_WEB_SYSROOT, else asked of
# tools/web-deps (which prints the sysroot it would use and fails when none is built).
set(SORAHAMI_WEB_SYSROOT "" CACHE PATH "Sysroot of the web libraries (empty: the one tools/web-deps built)")
if(NOT SORAHAMI_WEB_SYSROOT)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/web-deps --path
                  OUTPUT_VARIABLE _sysroot OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _found)
  if(NOT _found EQUAL 0 OR NOT IS_DIRECTORY "${_sysroot}")
    message(FATAL_ERROR "No web sysroot: run tools/web-deps first (it builds the libraries once)")
  endif()
  set(SORAHAMI_WEB_SYSROOT "${_sysroot}" CACHE PATH
      "Sysroot of the web libraries (empty: the one tools/web-deps built)" FORCE)
endif()
message(STATUS "Web sysroot: ${SORAHAMI_WEB_SYSROOT}")
# pkg-config's answers are cached: another sysroot (new library versions) asks again.
if(NOT "${SORAHAMI_WEB_SYSROOT}" STREQUAL "${_SORAHAMI_WEB_SYSROOT_USED}")
  get_cmake_property(_cached CACHE_VARIABLES)
  foreach(_variable IN LISTS _cached)
    if(_variable MATCHES "^(__pkg_config_checked_|pkgcfg_lib_)")
      unset(${_variable} CACHE)
    endif()
  endforeach()
  set(_SORAHAMI_WEB_SYSROOT_USED "${SORAHAMI_WEB_SYSROOT}" CACHE INTERNAL "The sysroot pkg-config was last asked in")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${SORAHAMI_WEB_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${SORAHAMI_WEB_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# -O2 and above run acorn, which Debian's node-acorn keeps where node does not look by default.
set(ENV{NODE_PATH} "/usr/share/nodejs")
