# Debian packages, built by `make package` (CPack): pelorin-wallet (the app, the CLI, the desktop
# entry with the pelorin: link handler, the icon, the PAM service) and pelorin-proxy (the proxy
# with a hardened systemd unit). Each install() rule names its package as its COMPONENT.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pelorin-proxy.service
  DESTINATION lib/systemd/system COMPONENT proxy)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/proxy.json.example ${PROJECT_SOURCE_DIR}/proxy/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelorin-proxy COMPONENT proxy)

# Packing installs only the programs it holds (`make package` builds them first), not every test
# and benchmark of the tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelorin)
set(CPACK_PACKAGE_VENDOR "Pelorin")
set(CPACK_PACKAGE_CONTACT "Pelorin developers <dev@pelorin.me>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL wallet proxy)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pelorin.me")

set(CPACK_DEBIAN_WALLET_PACKAGE_NAME pelorin-wallet)
set(CPACK_DEBIAN_WALLET_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_WALLET_DESCRIPTION
  "Thin-client wallet for the Pelorin coin\n The Pelorin Wallet app (Qt Quick) and pelorin-cli. Balances and history live in a\n wallet on a remote full node, reached through an HTTPS node proxy.")
# The QML modules, the icon font and the image plugins are loaded at run time, which the
# library scan cannot see.
set(CPACK_DEBIAN_WALLET_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtmultimedia, qml6-module-qt-labs-folderlistmodel, qml6-module-qt5compat-graphicaleffects, qt6-qpa-plugins, libqt6svg6, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_WALLET_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, fprintd")

set(CPACK_DEBIAN_PROXY_PACKAGE_NAME pelorin-proxy)
set(CPACK_DEBIAN_PROXY_PACKAGE_SECTION net)
set(CPACK_COMPONENT_PROXY_DESCRIPTION
  "HTTPS node proxy for the Pelorin Wallet\n Serves a full node's JSON-RPC to wallets over HTTPS with per-device registration and the\n price file, as a hardened systemd service.")
set(CPACK_DEBIAN_PROXY_PACKAGE_RECOMMENDS "litecoind")

include(CPack)
