# What makes each .exe a Windows program of its own: the version information
# that Explorer's Details tab shows, the icon, and the manifest. Both programs
# take them from here, so that their numbers and names cannot drift apart.

# Windows' four-part version, the missing parts 0.
set(FLOWARC_VERSION4 ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND FLOWARC_VERSION4 .0)
  else()
    string(APPEND FLOWARC_VERSION4 .${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(REPLACE . , FLOWARC_VERSION_NUMBERS ${FLOWARC_VERSION4})

# The holder and year as packaging/copyright names them for all files.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright copyright_line REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: +" "" copyright_line "${copyright_line}")
if(copyright_line STREQUAL "")
  message(FATAL_ERROR "packaging/copyright names no copyright holder")
endif()
set(FLOWARC_COPYRIGHT "© ${copyright_line}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/copyright)

set(FLOWARC_ICON_FILE ${PROJECT_SOURCE_DIR}/resources/flowarc.ico)

# flowarc_windows_program(TARGET): TARGET's .rc includes "windows_program.rc"
# for its version information and manifest, and may name FLOWARC_ICON_FILE.
# Its description, which Explorer and the Task Manager show, is
# FLOWARC_DESCRIPTION_TARGET.
set(FLOWARC_DESCRIPTION_flowarc "flowarc — преобразование архивного файла расходомера в таблицу")
set(FLOWARC_DESCRIPTION_flowarc-cli "flowarc-cli — преобразование архивных файлов расходомера в таблицы")

function(flowarc_windows_program target)
  set(description "${FLOWARC_DESCRIPTION_${target}}")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(FLOWARC_PROGRAM_NAME ${target})
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.manifest.in ${folder}/${target}.manifest @ONLY)
  # windres mangles quoted -D values, so the values reach it in a header.
  file(CONFIGURE OUTPUT ${folder}/windows_program.h CONTENT
"#define FLOWARC_VERSION_NUMBERS ${FLOWARC_VERSION_NUMBERS}
#define FLOWARC_VERSION_TEXT \"${PROJECT_VERSION}\"
#define FLOWARC_COMPANY \"${FLOWARC_PUBLISHER}\"
#define FLOWARC_COPYRIGHT \"${FLOWARC_COPYRIGHT}\"
#define FLOWARC_FILE_DESCRIPTION \"${description}\"
#define FLOWARC_INTERNAL_NAME \"${target}\"
#define FLOWARC_ORIGINAL_FILENAME \"${target}.exe\"
#define FLOWARC_MANIFEST_FILE \"${folder}/${target}.manifest\"
#define FLOWARC_ICON_FILE \"${FLOWARC_ICON_FILE}\"
")
  target_include_directories(${target} PRIVATE ${folder} ${PROJECT_SOURCE_DIR}/resources/windows)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.rc$")
      set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS
                   ${FLOWARC_ICON_FILE} ${folder}/${target}.manifest ${folder}/windows_program.h
                   ${PROJECT_SOURCE_DIR}/resources/windows/windows_program.rc)
    endif()
  endforeach()
  # For the tests that read them back.
  set_target_properties(${target} PROPERTIES FLOWARC_FILE_DESCRIPTION "${description}")
endfunction()
