# Installation and Debian packages (CPack, DEB generator). scripts/package.sh builds
# them; each install() names the package it belongs to:
#   vestrel        the program and vestrel-cli, its language files, menu entry, icon,
#                  metainfo, manual pages, the command-line tool's bash completion
#   libfxcomm1     the link library (component lib)
#   libfxcomm-dev  header, development link, fxcomm.pc, CMake package (component dev)
#   vestrel-tools  stove-sim and fxproxy with the fxproxy service (component tools)

set(VESTREL_APP_ID it.torvell.Vestrel)
set(VESTREL_PACKAGE_RELEASE 1)
set(VESTREL_PACKAGE_VERSION ${PROJECT_VERSION}-${VESTREL_PACKAGE_RELEASE})
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(gen ${CMAKE_BINARY_DIR}/packaging)

# Manual pages and changelogs are shipped compressed (gzip -n: no time stamp, so the
# same sources give the same package).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
function(vestrel_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${target}
    DEPENDS ${source} VERBATIM)
  set(compressed ${compressed} ${target} PARENT_SCOPE)
endfunction()

foreach(page vestrel vestrel-cli fxproxy stove-sim)
  vestrel_gzip(${pkg}/man/${page}.1 ${gen}/${page}.1.gz)
endforeach()
# component -> package name
set(packages vestrel:vestrel lib:libfxcomm1 dev:libfxcomm-dev tools:vestrel-tools)
foreach(entry ${packages})
  string(REPLACE ":" ";" pair ${entry})
  list(GET pair 0 component)
  list(GET pair 1 package)
  set(PKG ${package})
  set(VERSION ${VESTREL_PACKAGE_VERSION})
  configure_file(${pkg}/changelog.Debian.in ${gen}/${package}/changelog.Debian @ONLY)
  vestrel_gzip(${gen}/${package}/changelog.Debian ${gen}/${package}/changelog.Debian.gz)
  install(FILES ${pkg}/copyright ${gen}/${package}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  # These packages are not uploaded to Debian: no bug report announces them.
  file(WRITE ${gen}/${package}/lintian-overrides
    "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${gen}/${package}/lintian-overrides RENAME ${package}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component})
endforeach()
add_custom_target(vestrel_package_files ALL DEPENDS ${compressed})

# vestrel
install(DIRECTORY ${CMAKE_SOURCE_DIR}/lang/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vestrel/lang
  COMPONENT vestrel FILES_MATCHING PATTERN "*.lng")
install(FILES ${pkg}/${VESTREL_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT vestrel)
install(FILES ${pkg}/${VESTREL_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT vestrel)
set(icons ${CMAKE_SOURCE_DIR}/vestrel/Resources/app)
install(FILES ${icons}/vestrel.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT vestrel)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${icons}/vestrel-${size}.png RENAME vestrel.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT vestrel)
endforeach()
install(FILES ${gen}/vestrel.1.gz ${gen}/vestrel-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT vestrel)
install(FILES ${pkg}/vestrel-cli.bash-completion RENAME vestrel-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT vestrel)

# vestrel-tools. The service is installed, not enabled (no maintainer scripts).
install(FILES ${gen}/fxproxy.1.gz ${gen}/stove-sim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${pkg}/fxproxy.service DESTINATION /lib/systemd/system COMPONENT tools)
install(FILES ${pkg}/fxproxy.default RENAME fxproxy DESTINATION /etc/default COMPONENT tools)
file(WRITE ${gen}/tools/conffiles "/etc/default/fxproxy\n")
# The library package runs ldconfig when it is installed or removed: a trigger (CPack
# adds the older postinst/postrm call too, which lintian only warns about).
file(WRITE ${gen}/lib/triggers "activate-noawait ldconfig\n")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vestrel lib dev tools)
set(CPACK_PACKAGE_NAME vestrel)
set(CPACK_PACKAGE_VENDOR "Torvell s.r.l.")
set(CPACK_PACKAGE_CONTACT "Torvell s.r.l. <service@torvell.it>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VESTREL_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.torvell.it/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# vestrel links the library of the package libfxcomm1, built here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(exact "(= ${VESTREL_PACKAGE_VERSION})")

set(CPACK_DEBIAN_VESTREL_PACKAGE_NAME vestrel)
set(CPACK_DEBIAN_VESTREL_PACKAGE_SECTION electronics)
# The layout is drawn for Arial's metrics: Liberation Sans 2 has them.
set(CPACK_DEBIAN_VESTREL_PACKAGE_DEPENDS "libfxcomm1 ${exact}, fonts-liberation2")
# The report of a service visit embeds the fonts it draws with: these cover the
# scripts a customer's name or a remark may be written in.
set(CPACK_DEBIAN_VESTREL_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core, fonts-noto-core, fonts-unifont")
set(CPACK_DEBIAN_VESTREL_PACKAGE_SUGGESTS "vestrel-tools")
set(CPACK_COMPONENT_VESTREL_DESCRIPTION "service and test tool for pellet stove controller boards
Vestrel connects to the controller board of a pellet stove through a serial
port. It identifies the board, reads, edits, writes and saves its parameters,
drives its outputs and shows its inputs, shows and records the live status of
the stove, shows recordings as graphs, and resets the parameters or replaces
the firmware on its password-protected administrator panel.")

set(CPACK_DEBIAN_LIB_PACKAGE_NAME libfxcomm1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${gen}/lib/triggers)
set(CPACK_COMPONENT_LIB_DESCRIPTION "link library for pellet stove controller boards
fxcomm owns the serial port (local, or of another machine through the remote
proxy) and speaks the binary protocols of the stove controllers and the devices
around them: controller memory and flash, variables and parameters, Modbus
registers, two device families, CAN and CANopen.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libfxcomm-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libfxcomm1 ${exact}")
set(CPACK_COMPONENT_DEV_DESCRIPTION "link library for pellet stove controller boards - development files
The C header of fxcomm, the development link, the pkg-config file fxcomm.pc and
the CMake package (find_package(fxcomm), target fxcomm::fxcomm).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vestrel-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA ${gen}/tools/conffiles)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "simulated stove board and remote serial port proxy
stove-sim answers on a pseudo-terminal like a pellet stove controller board,
for trying the service tool without a stove.
fxproxy relays this machine's serial ports to a service tool on another
machine over TCP; its systemd service is installed but not enabled.")

include(CPack)
