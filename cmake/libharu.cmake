# libharu, the report's PDF writer, so that a report is made by the same code
# on Linux and Windows. Without libpng: the report draws no images. Its
# headers from the installed copy: hpdf_config.h is generated.
flowarc_debian_source_library(libharu
  SCRIPT_NAME libharu
  FOLDER libharu
  LIBRARY hpdfs
  INCLUDE INSTALLED
  CMAKE_ARGS
    -DLIBHPDF_SHARED=OFF
    -DLIBHPDF_STATIC=ON
    -DLIBHPDF_EXAMPLES=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
