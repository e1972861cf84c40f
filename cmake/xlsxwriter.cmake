# libxlsxwriter, the workbook's writer. Not Debian's binary package: that one
# formats numbers with printf's "%.16G", which follows LC_NUMERIC and leaves
# 16 digits, too few for a float's exact value in about a third of the cases;
# USE_DTOA_LIBRARY gives the shortest text that reads back as the same double,
# whatever the locale, and the same bytes on both systems.
flowarc_debian_source_library(xlsxwriter
  SCRIPT_NAME xlsxwriter
  FOLDER libxlsxwriter
  LIBRARY xlsxwriter
  INCLUDE SOURCE
  CMAKE_ARGS
    -DCMAKE_INSTALL_LIBDIR=lib
    -DBUILD_SHARED_LIBS=OFF
    -DUSE_DTOA_LIBRARY=ON
    -DUSE_NO_MD5=ON
    -DUSE_SYSTEM_MINIZIP=OFF
    -DBUILD_TESTS=OFF
    -DBUILD_EXAMPLES=OFF
    # Nothing of its own on standard error (see 00-windows-names-and-errors.patch).
    -DCMAKE_C_FLAGS=-DLXW_NO_STDERR)
