# What `cmake --install` puts beside the targets' own rules (src/, hosts/): the public headers,
# the CMake package, the pkg-config file, the manual pages, the documentation with the examples,
# the Python module, the printer application's systemd unit and the Debian copyright and
# changelog of each package. Components:
#   runtime     libcorvantile.so.1, libcorvantile-client.so.1, the registration program, the
#               interface reference, the examples' image
#   host        quendrik, its manual page, the call-script examples
#   dev         headers, CMake package, pkg-config file, the .so links
#   python      the corvantile module and its examples
#   printerapp  corvantile-printer-app, its manual page and systemd unit
include(CMakePackageConfigHelpers)

set(CORVANTILE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Corvantile)
# The Python module's folder: under the prefix /usr (the Debian packages) Debian's folder for
# every Python 3 version; under another prefix the one the interpreter searches there, asked of
# it when installing (Debian's /usr/bin/python3 searches lib/python3.X/dist-packages under
# /usr/local, not lib/python3/dist-packages).
set(CORVANTILE_SYSTEM_PYTHON_DIR lib/python3/dist-packages)
set(CORVANTILE_INSTALL_PYTHONDIR ""
    CACHE STRING "Folder of the Python module relative to the prefix (empty: the interpreter's)")
unset(CORVANTILE_PYTHON_DIR CACHE)  # an earlier name, which held Debian's folder for every prefix
set(CORVANTILE_PYTHON_EXECUTABLE /usr/bin/python3
    CACHE FILEPATH "The interpreter whose folder the module gets under a prefix other than /usr")
set(CORVANTILE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/corvantile)
set(CORVANTILE_PACKAGE_MAINTAINER "Morvexant <packages@morvexant.example>"
    CACHE STRING "Maintainer of the Debian packages and author of their changelog")

# Each Debian package: component, package name.
set(CORVANTILE_DEB_PACKAGES runtime libcorvantile1 host quendrik dev libcorvantile-dev
                            python python3-corvantile printerapp corvantile-printer-app)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/corvantile
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")
# <corvantile/LabelImage.h> is the one the build made from LabelImage.h.in and the member table.
install(FILES ${PROJECT_BINARY_DIR}/include/corvantile/LabelImage.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvantile COMPONENT dev)

# The CMake package: Corvantile::corvantile (the server) and Corvantile::client.
install(EXPORT CorvantileTargets NAMESPACE Corvantile:: DESTINATION ${CORVANTILE_CMAKE_DIR}
        COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CorvantileConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CorvantileConfig.cmake INSTALL_DESTINATION ${CORVANTILE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CorvantileConfigVersion.cmake
  VERSION ${CORVANTILE_RELEASE} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/CorvantileConfig.cmake
              ${PROJECT_BINARY_DIR}/CorvantileConfigVersion.cmake
        DESTINATION ${CORVANTILE_CMAKE_DIR} COMPONENT dev)

# The pkg-config file names the prefix it is installed under (cmake --install --prefix, or /usr
# inside the Debian packages), so it is written when installing.
install(CODE "
  set(CORVANTILE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CORVANTILE_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CORVANTILE_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(CORVANTILE_RELEASE \"${CORVANTILE_RELEASE}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/corvantile.pc.in\"
                 \"${PROJECT_BINARY_DIR}/pkgconfig/corvantile.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
       TYPE FILE FILES \"${PROJECT_BINARY_DIR}/pkgconfig/corvantile.pc\")
" COMPONENT dev)

# quendrik(1) from its own --help; the version comes from here, not from a loaded library.
find_program(HELP2MAN_EXECUTABLE help2man)
if(HELP2MAN_EXECUTABLE)
  set(quendrik_man ${PROJECT_BINARY_DIR}/man/quendrik.1)
  add_custom_command(OUTPUT ${quendrik_man}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QUENDRIK_UI=headless
            ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr
            --version-string=${CORVANTILE_RELEASE}
            "--name=run call scripts against the Corvantile label library"
            --include=${CMAKE_CURRENT_LIST_DIR}/quendrik.h2m
            --output=${quendrik_man} $<TARGET_FILE:quendrik>
    COMMAND gzip -9nf ${quendrik_man}
    DEPENDS quendrik ${CMAKE_CURRENT_LIST_DIR}/quendrik.h2m
    COMMENT "Generating the manual page quendrik(1)"
    VERBATIM)
  add_custom_target(quendrik_man ALL DEPENDS ${quendrik_man}.gz)
  install(FILES ${quendrik_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT host)
else()
  message(WARNING "help2man was not found: the manual page quendrik(1) is not built")
endif()

# corvantile-printer-app(1) is written by hand: the program's --help is PAPPL's own, without its
# drivers, devices, settings and files.
set(printer_app_man ${PROJECT_BINARY_DIR}/man/corvantile-printer-app.1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/corvantile-printer-app.1.in ${printer_app_man} @ONLY)
add_custom_command(OUTPUT ${printer_app_man}.gz
  COMMAND gzip -9nc ${printer_app_man} > ${printer_app_man}.gz
  DEPENDS ${printer_app_man}
  VERBATIM)
add_custom_target(corvantile_printer_app_man ALL DEPENDS ${printer_app_man}.gz)
install(FILES ${printer_app_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT printerapp)

# The printer application's system service names the program where it is installed (/usr/bin
# inside the Debian package), so it is written when installing. systemd reads the units of
# lib/systemd/system under /usr and under /usr/local.
install(CODE "
  set(CORVANTILE_PRINTER_APP
      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:corvantile_printer_app>\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/corvantile-printer-app.service.in\"
                 \"${PROJECT_BINARY_DIR}/systemd/corvantile-printer-app.service\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\"
       TYPE FILE FILES \"${PROJECT_BINARY_DIR}/systemd/corvantile-printer-app.service\")
" COMPONENT printerapp)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CORVANTILE_DOC_DIR} COMPONENT host)
# The call scripts go with the host, the Python examples with the module, and the image both
# use with the library both depend on.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CORVANTILE_DOC_DIR}/examples
        COMPONENT host FILES_MATCHING PATTERN "*.qs" PATTERN "python" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/examples/logo.bmp DESTINATION ${CORVANTILE_DOC_DIR}/examples
        COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/python DESTINATION ${CORVANTILE_DOC_DIR}/examples
        COMPONENT python FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
install(CODE "
  set(folder \"${CORVANTILE_INSTALL_PYTHONDIR}\")
  cmake_path(SET prefix NORMALIZE \"\${CMAKE_INSTALL_PREFIX}/\")
  if(NOT folder AND prefix STREQUAL \"/usr/\")
    set(folder ${CORVANTILE_SYSTEM_PYTHON_DIR})
  elseif(NOT folder)
    execute_process(
      COMMAND \"${CORVANTILE_PYTHON_EXECUTABLE}\" \"${CMAKE_CURRENT_LIST_DIR}/python-folder.py\"
              \"\${CMAKE_INSTALL_PREFIX}\"
      OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT folder)
      message(FATAL_ERROR \"${CORVANTILE_PYTHON_EXECUTABLE} did not tell the Python \"
        \"module's folder under \${CMAKE_INSTALL_PREFIX}: set CORVANTILE_INSTALL_PYTHONDIR\")
    endif()
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${folder}\" TYPE DIRECTORY
       FILES \"${PROJECT_SOURCE_DIR}/python/corvantile\"
       FILES_MATCHING PATTERN \"*.py\" PATTERN \"*.pyi\" PATTERN \"py.typed\"
                      PATTERN \"__pycache__\" EXCLUDE)
" COMPONENT python)

# The interface reference (src/ makes it): corvantile(3) and reference.md.
set(doc ${PROJECT_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${doc}/corvantile.3.gz
  COMMAND gzip -9nc ${doc}/corvantile.3 > ${doc}/corvantile.3.gz
  DEPENDS corvantile_reference ${doc}/corvantile.3
  VERBATIM)
add_custom_target(corvantile_reference_man ALL DEPENDS ${doc}/corvantile.3.gz)
# Beside the library, which every host depends on; quendrik(1) refers to it.
install(FILES ${doc}/corvantile.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT runtime)
install(FILES ${doc}/reference.md DESTINATION ${CORVANTILE_DOC_DIR} COMPONENT runtime)

# /usr/share/doc/<package>/copyright (machine-readable; Debian policy has the license text
# itself referred to in /usr/share/common-licenses) and changelog.gz.
set(debian_doc ${PROJECT_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debian_doc}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${debian_doc}/changelog.gz
  COMMAND gzip -9nc ${debian_doc}/changelog > ${debian_doc}/changelog.gz
  DEPENDS ${debian_doc}/changelog
  VERBATIM)
add_custom_target(corvantile_debian_changelog ALL DEPENDS ${debian_doc}/changelog.gz)
set(packages ${CORVANTILE_DEB_PACKAGES})
while(packages)
  list(POP_FRONT packages component package)
  install(FILES ${debian_doc}/copyright ${debian_doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endwhile()
