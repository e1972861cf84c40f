# libxlsxwriter, built from Debian's source package (scripts/fetch-xlsxwriter
# unpacks and patches it into build/deps) as a static library of this build, for
# Linux and Windows alike. Not Debian's binary package: that one formats
# numbers with printf's "%.16G", which follows LC_NUMERIC and leaves 16
# digits, too few for a float's exact value in about a third of the cases;
# USE_DTOA_LIBRARY gives the shortest text that reads back as the same double,
# whatever the locale, and the same bytes on both systems.
include(ExternalProject)

# With cmake/xlsxwriter.patch applied (it says what and why): the unpacked
# source records the patch it carries, and is unpacked again when that changed.
set(default_source "${PROJECT_SOURCE_DIR}/build/deps/libxlsxwriter")
set(FLOWARC_XLSXWRITER_SOURCE "${default_source}" CACHE PATH
    "Unpacked source of libxlsxwriter (Debian's source package) with cmake/xlsxwriter.patch applied")
set(xlsxwriter_patch "${PROJECT_SOURCE_DIR}/cmake/xlsxwriter.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${xlsxwriter_patch}")
file(SHA256 "${xlsxwriter_patch}" patch_hash)
function(flowarc_applied_patch result)
  set(applied "")
  if(EXISTS "${FLOWARC_XLSXWRITER_SOURCE}/CMakeLists.txt" AND EXISTS "${FLOWARC_XLSXWRITER_SOURCE}/.flowarc-patch")
    file(STRINGS "${FLOWARC_XLSXWRITER_SOURCE}/.flowarc-patch" applied LIMIT_COUNT 1)
  endif()
  set(${result} "${applied}" PARENT_SCOPE)
endfunction()
flowarc_applied_patch(applied)
if(NOT applied STREQUAL patch_hash)
  if(NOT FLOWARC_XLSXWRITER_SOURCE STREQUAL default_source)
    message(FATAL_ERROR "${FLOWARC_XLSXWRITER_SOURCE} lacks this cmake/xlsxwriter.patch: "
                        "unpack it with scripts/fetch-xlsxwriter")
  endif()
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-xlsxwriter" RESULT_VARIABLE fetched)
  flowarc_applied_patch(applied)
  if(NOT fetched EQUAL 0 OR NOT applied STREQUAL patch_hash)
    message(FATAL_ERROR "No patched libxlsxwriter source in ${FLOWARC_XLSXWRITER_SOURCE}: "
                        "scripts/fetch-xlsxwriter failed")
  endif()
endif()

# A library built from another patch is built anew: its unpacked files may
# be older than its objects.
set(xlsxwriter_prefix ${CMAKE_BINARY_DIR}/xlsxwriter)
set(built_with "")
if(EXISTS ${xlsxwriter_prefix}/flowarc-patch)
  file(STRINGS ${xlsxwriter_prefix}/flowarc-patch built_with LIMIT_COUNT 1)
endif()
if(NOT built_with STREQUAL patch_hash)
  file(REMOVE_RECURSE ${xlsxwriter_prefix})
  file(WRITE ${xlsxwriter_prefix}/flowarc-patch "${patch_hash}\n")
endif()
set(xlsxwriter_library ${xlsxwriter_prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}xlsxwriter${CMAKE_STATIC_LIBRARY_SUFFIX})
set(xlsxwriter_args
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
  -DUSE_DTOA_LIBRARY=ON
  -DUSE_NO_MD5=ON
  -DUSE_SYSTEM_MINIZIP=OFF
  -DBUILD_TESTS=OFF
  -DBUILD_EXAMPLES=OFF
  # Nothing of its own on standard error (see the patch).
  -DCMAKE_C_FLAGS=-DLXW_NO_STDERR)

if(WIN32)
  # The static zlib of libz-mingw-w64-dev, not its DLL's import library.
  set(FLOWARC_ZLIB_LIBRARY ${CMAKE_FIND_ROOT_PATH}/lib/libz.a)
  if(NOT EXISTS ${FLOWARC_ZLIB_LIBRARY})
    message(FATAL_ERROR "${FLOWARC_ZLIB_LIBRARY} is missing: install libz-mingw-w64-dev")
  endif()
  list(APPEND xlsxwriter_args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
                              -DZLIB_LIBRARY=${FLOWARC_ZLIB_LIBRARY}
                              -DZLIB_INCLUDE_DIR=${CMAKE_FIND_ROOT_PATH}/include)
  add_library(flowarc_zlib STATIC IMPORTED)
  set_target_properties(flowarc_zlib PROPERTIES IMPORTED_LOCATION ${FLOWARC_ZLIB_LIBRARY})
  set(xlsxwriter_zlib flowarc_zlib)
else()
  find_package(ZLIB REQUIRED)
  set(xlsxwriter_zlib ZLIB::ZLIB)
endif()

ExternalProject_Add(xlsxwriter_build
  SOURCE_DIR ${FLOWARC_XLSXWRITER_SOURCE}
  PREFIX ${xlsxwriter_prefix}
  INSTALL_DIR ${xlsxwriter_prefix}
  CMAKE_ARGS ${xlsxwriter_args}
  BUILD_BYPRODUCTS ${xlsxwriter_library}
  # Its own warnings are not ours to fix.
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

add_library(xlsxwriter STATIC IMPORTED GLOBAL)
set_target_properties(xlsxwriter PROPERTIES
  IMPORTED_LOCATION ${xlsxwriter_library}
  INTERFACE_INCLUDE_DIRECTORIES ${FLOWARC_XLSXWRITER_SOURCE}/include
  INTERFACE_LINK_LIBRARIES ${xlsxwriter_zlib})
add_dependencies(xlsxwriter xlsxwriter_build)
