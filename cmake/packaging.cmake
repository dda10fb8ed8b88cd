# What ships besides the programs, and the packages CPack makes from an
# installed tree: a Debian package on Linux, a zip on Windows. Both are named
# after the project's version.
if(WIN32)
  install(FILES README.md LICENSE THIRD-PARTY.md DESTINATION .)
  # The demo capture the README's quick start converts.
  install(FILES samples/demo.wfm DESTINATION .)
  # The README's pages and pictures, so that its links work in the zip.
  install(DIRECTORY docs/ DESTINATION docs)
  # The libraries linked into korvane-convert.exe (export/): their licences
  # and which sources they were built from, and the relink kit libsndfile's
  # licence asks for (scripts/relink-kit.sh), made once the program is linked.
  if(TARGET korvane_export_common)
    get_filename_component(korvane_libs_key ${KORVANE_WINDOWS_LIBS_DIR} DIRECTORY)
    install(DIRECTORY ${korvane_libs_key}/licenses/ DESTINATION licenses)
    install(FILES ${korvane_libs_key}/sources.txt DESTINATION licenses)
    install(CODE "execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/relink-kit.sh
        ${PROJECT_BINARY_DIR} \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/relink ${korvane_libs_key}
        COMMAND_ERROR_IS_FATAL ANY)")
  endif()
else()
  # Debian keeps a package's licence as copyright in its doc folder.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane RENAME copyright)
  install(FILES README.md THIRD-PARTY.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane)
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane/docs)
  install(FILES samples/demo.wfm DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane/examples)
endif()

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane Developers")
set(CPACK_PACKAGE_CONTACT "Korvane Developers <dev@korvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts oscilloscope waveform files into CSV tables")
set(CPACK_PACKAGE_DESCRIPTION
  "korvane-convert turns binary oscilloscope waveform files (a 200-byte header
with the acquisition settings, then signed 16- or 32-bit samples) into CSV
tables of time and amplitude, byte for byte as the Korvane dialog program
writes them, and into the files the next tools open: a plain CSV for data
tools, an Excel workbook (xlsx) with a chart, a NumPy archive (npz), a
MATLAB/Octave mat file, a sigrok session (sr) for PulseView and a WAV for
audio tools. It also prints a file's settings, as text or JSON, and draws a
waveform as an SVG picture. The Python package korvane reads the same files
straight into NumPy arrays.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME Korvane-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME Korvane-${PROJECT_VERSION}-win64)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps works out the library packages the program needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
  # The Python package korvane, where it was built (python/).
  if(KORVANE_PYTHON_RECOMMENDS)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ${KORVANE_PYTHON_RECOMMENDS})
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, python3-pandas")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KORVANE_PYTHON_PRERM})
  endif()
endif()

include(CPack)
