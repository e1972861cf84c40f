# Libraries built from Debian's source packages as static libraries of this
# build, for Linux and Windows alike, so that both systems write an output
# with the same code.
include(ExternalProject)

# Their zlib: on Windows the static one of libz-mingw-w64-dev, not its DLL's
# import library.
if(WIN32)
  set(FLOWARC_ZLIB_LIBRARY ${CMAKE_FIND_ROOT_PATH}/lib/libz.a)
  if(NOT EXISTS ${FLOWARC_ZLIB_LIBRARY})
    message(FATAL_ERROR "${FLOWARC_ZLIB_LIBRARY} is missing: install libz-mingw-w64-dev")
  endif()
  add_library(flowarc_zlib STATIC IMPORTED)
  set_target_properties(flowarc_zlib PROPERTIES IMPORTED_LOCATION ${FLOWARC_ZLIB_LIBRARY})
  set(flowarc_zlib flowarc_zlib)
else()
  find_package(ZLIB REQUIRED)
  set(flowarc_zlib ZLIB::ZLIB)
endif()

# flowarc_debian_source_library(TARGET SCRIPT_NAME NAME FOLDER DIR LIBRARY FILE
#                               INCLUDE SOURCE|INSTALLED CMAKE_ARGS ARGS...)
# scripts/fetch-NAME unpacks the source package into build/deps/DIR and
# applies our patches, scripts/NAME-patches/*.patch: a changed patch unpacks
# and patches the source afresh at the next build, which then rebuilds the
# library. FLOWARC_<NAME>_SOURCE may name another unpacked copy. TARGET is
# the imported static library FILE (without its prefix and suffix), built
# into the build folder's TARGET; its headers those of the source, or those
# of the installed copy where the library's build generates one of them.
function(flowarc_debian_source_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT_NAME;FOLDER;LIBRARY;INCLUDE" "CMAKE_ARGS")
  string(TOUPPER "${arg_SCRIPT_NAME}" upper)
  set(fetched "${PROJECT_SOURCE_DIR}/build/deps/${arg_FOLDER}")
  set(FLOWARC_${upper}_SOURCE "${fetched}" CACHE PATH "Unpacked source of ${arg_FOLDER} (Debian's source package)")
  set(source "${FLOWARC_${upper}_SOURCE}")
  file(GLOB patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/${arg_SCRIPT_NAME}-patches/*.patch")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})
  if("${source}" STREQUAL "${fetched}" OR NOT EXISTS "${source}/CMakeLists.txt")
    execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-${arg_SCRIPT_NAME}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT EXISTS "${source}/CMakeLists.txt")
      message(FATAL_ERROR "No ${arg_FOLDER} source in ${source}: scripts/fetch-${arg_SCRIPT_NAME} failed")
    endif()
  endif()

  set(prefix ${CMAKE_BINARY_DIR}/${target})
  set(library ${prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}${arg_LIBRARY}${CMAKE_STATIC_LIBRARY_SUFFIX})
  set(args -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> ${arg_CMAKE_ARGS})
  if(WIN32)
    list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
                     -DZLIB_LIBRARY=${FLOWARC_ZLIB_LIBRARY}
                     -DZLIB_INCLUDE_DIR=${CMAKE_FIND_ROOT_PATH}/include)
  endif()
  ExternalProject_Add(${target}_build
    SOURCE_DIR ${source}
    PREFIX ${prefix}
    INSTALL_DIR ${prefix}
    CMAKE_ARGS ${args}
    BUILD_BYPRODUCTS ${library}
    # Its own warnings are not ours to fix.
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
  if(EXISTS "${source}/.flowarc-patches")
    ExternalProject_Add_StepDependencies(${target}_build configure "${source}/.flowarc-patches")
  endif()

  if(arg_INCLUDE STREQUAL "INSTALLED")
    set(include ${prefix}/include)
    file(MAKE_DIRECTORY ${include})
  else()
    set(include ${source}/include)
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${library}
    INTERFACE_INCLUDE_DIRECTORIES ${include}
    INTERFACE_LINK_LIBRARIES ${flowarc_zlib})
  add_dependencies(${target} ${target}_build)
endfunction()
