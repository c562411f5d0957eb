# Debian packages through CPack: `cmake --build build --target package` leaves them in build/.
#   libcorvantile1      the libraries                      (component runtime)
#   quendrik            the host; registers the server in  (component host)
#                       /etc/xdg/Morvexant/ClassesRoot.ini
#   libcorvantile-dev   headers, CMake package, .pc file   (component dev)
#   python3-corvantile  the Python module                  (component python)
# The host package carries the registration because its program performs it, and it depends on
# the library it registers; the library alone is usable by path and by the hosts' own lookup.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvantile)
set(CPACK_PACKAGE_VENDOR Morvexant)
set(CPACK_PACKAGE_VERSION ${CORVANTILE_RELEASE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANTILE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE corvantile)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(runtime "libcorvantile1 (= ${CORVANTILE_RELEASE})")
set(packaged_library ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libcorvantile.so.1)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libcorvantile1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "thermal label library with an automation interface
The library composes thermal labels (text, images, linear barcodes, PDF417,
QR Code, Data Matrix and Aztec symbols, lines, rectangles and ellipses),
previews them, saves them as image files, prints them on EZ-series and
Citizen CLP-521 label printers and lays them onto pages for ordinary
printers. Hosts load it in-process and drive its one
automation class, LabelImage, by member name.

This package holds the library and the client library C++ hosts link.")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME quendrik)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_HOST_PACKAGE_DEPENDS "${runtime}")
set(CPACK_DEBIAN_HOST_DESCRIPTION
    "script host for the Corvantile thermal label library
quendrik runs call scripts, one statement a line, against a LabelImage
object of the label library, every statement going through the automation
interface by name. It also registers the library in the classes root and
prints its type library.

Installing the package registers the library system-wide, in
/etc/xdg/Morvexant/ClassesRoot.ini.")
set(CPACK_DEBIAN_HOST_PACKAGE_CONTROL_STRICT_PERMISSION ON)
foreach(script postinst prerm postrm)
  set(CORVANTILE_PACKAGED_LIBRARY ${packaged_library})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in
                 ${PROJECT_BINARY_DIR}/debian-host/${script} @ONLY)
  list(APPEND CPACK_DEBIAN_HOST_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-host/${script})
endforeach()

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libcorvantile-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${runtime}")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "development files for the Corvantile thermal label library
The public headers (the automation interface ILabelImage with its value
types, and the C++ client helper), the CMake package Corvantile with the
targets Corvantile::corvantile and Corvantile::client, and the pkg-config
file corvantile.pc.")

# The module is pure Python: one package serves every architecture.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-corvantile)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, libcorvantile1 (>= ${CORVANTILE_RELEASE})")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python module for the Corvantile thermal label library
The module corvantile reaches the label library's LabelImage objects in the
idiom of pywin32's dispatch objects: Dispatch with the ProgID
Corvantile.LabelImage, members by name, com_error for failed calls.")

set(CPACK_COMPONENTS_ALL)
set(packages ${CORVANTILE_DEB_PACKAGES})
while(packages)
  list(POP_FRONT packages component package)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
endwhile()

include(CPack)
