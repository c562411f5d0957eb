# Debian packages through CPack: `cmake --build build --target package` leaves them in build/.
#   libcorvantile1      the libraries, the reference; registers    (component runtime)
#                       the server in /etc/xdg/Morvexant/ClassesRoot.ini
#   quendrik            the host                                   (component host)
#   libcorvantile-dev   headers, CMake package, .pc file           (component dev)
#   python3-corvantile  the Python module                          (component python)
#   corvantile-printer-app
#                       the printer application, its systemd unit  (component printerapp)
# The library's package carries the registration, with a program of its own, so every host finds
# the server by its ProgID whichever of the other packages come with it.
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

# The maintainer scripts of a package: cmake/debian/PACKAGE/SCRIPT.in with the @-variables set
# here. The ldconfig trigger refreshes the linker's cache; the library's own scripts replace the
# ones CPack would write, which would call ldconfig beside it.
function(corvantile_maintainer_scripts component package)
  foreach(script ${ARGN})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/${package}/${script}.in
                   ${PROJECT_BINARY_DIR}/debian-${package}/${script} @ONLY)
    list(APPEND extra ${PROJECT_BINARY_DIR}/debian-${package}/${script})
  endforeach()
  string(TOUPPER ${component} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA ${extra} PARENT_SCOPE)
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_STRICT_PERMISSION ON PARENT_SCOPE)
endfunction()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libcorvantile1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CORVANTILE_PACKAGED_LIBRARY ${packaged_library})
set(CORVANTILE_REGISTER_SERVER
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/corvantile/register-server)
corvantile_maintainer_scripts(runtime libcorvantile1 postinst prerm postrm)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/libcorvantile1/triggers
               ${PROJECT_BINARY_DIR}/debian-libcorvantile1/triggers COPYONLY)
list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
     ${PROJECT_BINARY_DIR}/debian-libcorvantile1/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "thermal label library with an automation interface
The library composes thermal labels (text, images, linear barcodes, PDF417,
QR Code, Data Matrix and Aztec symbols, lines, rectangles and ellipses),
previews them, saves them as image files, prints them on EZ-series and
Citizen CLP-521 label printers and lays them onto pages for ordinary
printers. Hosts load it in-process and drive its one
automation class, LabelImage, by member name.

This package holds the library, the client library C++ hosts link and the
reference of the interface (corvantile(3)). Installing it registers the
library system-wide, in /etc/xdg/Morvexant/ClassesRoot.ini.")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME quendrik)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_HOST_PACKAGE_DEPENDS "${runtime}")
set(CPACK_DEBIAN_HOST_DESCRIPTION
    "script host for the Corvantile thermal label library
quendrik runs call scripts, one statement a line, against a LabelImage
object of the label library, every statement going through the automation
interface by name. It also registers the library in a classes root and
prints its type library.")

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
set(CORVANTILE_PYTHON_PACKAGE python3-corvantile)
set(CORVANTILE_PACKAGED_MODULE
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${CORVANTILE_SYSTEM_PYTHON_DIR}/corvantile)
corvantile_maintainer_scripts(python python3-corvantile postinst prerm)

# The printer application links the label core statically: it needs none of the other packages.
set(CPACK_DEBIAN_PRINTERAPP_PACKAGE_NAME corvantile-printer-app)
set(CPACK_DEBIAN_PRINTERAPP_PACKAGE_SECTION utils)
# PAPPL lists network devices through the Avahi daemon.
set(CPACK_DEBIAN_PRINTERAPP_PACKAGE_RECOMMENDS "avahi-daemon")
set(CPACK_DEBIAN_PRINTERAPP_DESCRIPTION
    "IPP Everywhere printer application for thermal label printers
corvantile-printer-app makes EZ2, EZ4 and Citizen CLP-521 label printers,
on the network, on USB or on the label library's named ports, into IPP
Everywhere printers, on PAPPL. It prints PWG and Apple raster, PNG and JPEG
documents, and PDF through a CUPS queue made with lpadmin -m everywhere;
its web pages add the printers and set their darkness, speed, label size
and the paper's moves between labels.

This package holds the program, its manual page and the systemd unit
corvantile-printer-app.service, which runs the server as root. Installing
the package enables the service and, where systemd runs, starts it.")
set(CORVANTILE_PRINTER_APP_UNIT corvantile-printer-app.service)
corvantile_maintainer_scripts(printerapp corvantile-printer-app postinst prerm postrm)

set(CPACK_COMPONENTS_ALL)
set(packages ${CORVANTILE_DEB_PACKAGES})
while(packages)
  list(POP_FRONT packages component package)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
endwhile()

include(CPack)
