# libxlsxwriter, built from Debian's source package (scripts/fetch-xlsxwriter
# unpacks and patches it into build/deps) as a static library of this build, for
# Linux and Windows alike. Not Debian's binary package: that one formats
# numbers with printf's "%.16G", which follows LC_NUMERIC and leaves 16
# digits, too few for a float's exact value in about a third of the cases;
# USE_DTOA_LIBRARY gives the shortest text that reads back as the same double,
# whatever the locale, and the same bytes on both systems.
include(ExternalProject)

set(flowarc_xlsxwriter_fetched "${PROJECT_SOURCE_DIR}/build/deps/libxlsxwriter")
set(FLOWARC_XLSXWRITER_SOURCE "${flowarc_xlsxwriter_fetched}" CACHE PATH
    "Unpacked source of libxlsxwriter (Debian's source package)")
# Our patches to it (scripts/xlsxwriter-patches): a changed one unpacks and
# patches the source afresh at the next build, which then rebuilds it.
file(GLOB xlsxwriter_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/xlsxwriter-patches/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xlsxwriter_patches})
if("${FLOWARC_XLSXWRITER_SOURCE}" STREQUAL "${flowarc_xlsxwriter_fetched}"
   OR NOT EXISTS "${FLOWARC_XLSXWRITER_SOURCE}/CMakeLists.txt")
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-xlsxwriter" RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0 OR NOT EXISTS "${FLOWARC_XLSXWRITER_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No libxlsxwriter source in ${FLOWARC_XLSXWRITER_SOURCE}: scripts/fetch-xlsxwriter failed")
  endif()
endif()

set(xlsxwriter_prefix ${CMAKE_BINARY_DIR}/xlsxwriter)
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
  # Nothing of its own on standard error (see 00-windows-names-and-errors.patch).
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

if(EXISTS "${FLOWARC_XLSXWRITER_SOURCE}/.flowarc-patches")
  ExternalProject_Add_StepDependencies(xlsxwriter_build configure "${FLOWARC_XLSXWRITER_SOURCE}/.flowarc-patches")
endif()

add_library(xlsxwriter STATIC IMPORTED GLOBAL)
set_target_properties(xlsxwriter PROPERTIES
  IMPORTED_LOCATION ${xlsxwriter_library}
  INTERFACE_INCLUDE_DIRECTORIES ${FLOWARC_XLSXWRITER_SOURCE}/include
  INTERFACE_LINK_LIBRARIES ${xlsxwriter_zlib})
add_dependencies(xlsxwriter xlsxwriter_build)
