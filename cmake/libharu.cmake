# libharu, built from Debian's source package (scripts/fetch-libharu unpacks it
# into build/deps) as a static library of this build, for Linux and Windows
# alike, so a report's PDF is made by the same code on both. Without libpng:
# the report draws no images.
include(ExternalProject)

set(flowarc_libharu_fetched "${PROJECT_SOURCE_DIR}/build/deps/libharu")
set(FLOWARC_LIBHARU_SOURCE "${flowarc_libharu_fetched}" CACHE PATH "Unpacked source of libharu (Debian's source package)")
# Our patches to it (scripts/libharu-patches): a changed one unpacks and
# patches the source afresh at the next build, which then rebuilds it.
file(GLOB libharu_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/libharu-patches/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${libharu_patches})
if("${FLOWARC_LIBHARU_SOURCE}" STREQUAL "${flowarc_libharu_fetched}"
   OR NOT EXISTS "${FLOWARC_LIBHARU_SOURCE}/CMakeLists.txt")
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-libharu" RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0 OR NOT EXISTS "${FLOWARC_LIBHARU_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No libharu source in ${FLOWARC_LIBHARU_SOURCE}: scripts/fetch-libharu failed")
  endif()
endif()

set(libharu_prefix ${CMAKE_BINARY_DIR}/libharu)
set(libharu_library ${libharu_prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}hpdfs${CMAKE_STATIC_LIBRARY_SUFFIX})
set(libharu_args
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
  -DLIBHPDF_SHARED=OFF
  -DLIBHPDF_STATIC=ON
  -DLIBHPDF_EXAMPLES=OFF
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
if(WIN32)
  list(APPEND libharu_args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
                           -DZLIB_LIBRARY=${FLOWARC_ZLIB_LIBRARY}
                           -DZLIB_INCLUDE_DIR=${CMAKE_FIND_ROOT_PATH}/include)
endif()

ExternalProject_Add(libharu_build
  SOURCE_DIR ${FLOWARC_LIBHARU_SOURCE}
  PREFIX ${libharu_prefix}
  INSTALL_DIR ${libharu_prefix}
  CMAKE_ARGS ${libharu_args}
  BUILD_BYPRODUCTS ${libharu_library}
  # Its own warnings are not ours to fix.
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

if(EXISTS "${FLOWARC_LIBHARU_SOURCE}/.flowarc-patches")
  ExternalProject_Add_StepDependencies(libharu_build configure "${FLOWARC_LIBHARU_SOURCE}/.flowarc-patches")
endif()

# Its headers from the installed copy: hpdf_config.h is generated.
file(MAKE_DIRECTORY ${libharu_prefix}/include)
add_library(libharu STATIC IMPORTED GLOBAL)
set_target_properties(libharu PROPERTIES
  IMPORTED_LOCATION ${libharu_library}
  INTERFACE_INCLUDE_DIRECTORIES ${libharu_prefix}/include
  INTERFACE_LINK_LIBRARIES "${xlsxwriter_zlib}")
add_dependencies(libharu libharu_build)
