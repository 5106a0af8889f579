# Installing the program and packing it: a .deb on Debian and its relatives, a Windows Installer
# package (WiX) on Windows. `cpack` in the build folder makes the package of the platform at hand.
include(GNUInstallDirs)

install(TARGETS corvanel corvanel-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME corvanel)
set(CPACK_PACKAGE_VENDOR Corvanel)
set(CPACK_PACKAGE_CONTACT "Corvanel <support@corvanel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plan and publish your clients' Instagram and X posts")
set(CPACK_PACKAGE_HOMEPAGE_URL "${CORVANEL_WEBSITE}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Corvanel)
# The debugging information stays in the build; the package carries the program alone.
set(CPACK_STRIP_FILES ON)

if(WIN32)
    # Qt's libraries and plugins and the QML modules that the views import, beside the program.
    find_program(CORVANEL_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" REQUIRED)
    install(CODE "execute_process(COMMAND \"${CORVANEL_WINDEPLOYQT}\" --qmldir \"${CMAKE_SOURCE_DIR}/src\"
        --no-translations --dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvanel.exe\" COMMAND_ERROR_IS_FATAL ANY)")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/start_menu.wxs.in ${CMAKE_BINARY_DIR}/start_menu.wxs @ONLY)
    set(CPACK_GENERATOR WIX)
    set(CPACK_WIX_VERSION 3)
    # Fixed, so that a newer installer replaces an installed older one.
    set(CPACK_WIX_UPGRADE_GUID "C4E1B0A5-6F1D-4B57-9E8A-3D2F7A9C0B61")
    set(CPACK_WIX_PATCH_FILE ${CMAKE_BINARY_DIR}/start_menu.wxs)
else()
    configure_file(${CMAKE_SOURCE_DIR}/assets/linux/app.desktop.in ${CMAKE_BINARY_DIR}/${CORVANEL_APP_ID}.desktop @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/assets/linux/app.metainfo.xml.in
                   ${CMAKE_BINARY_DIR}/${CORVANEL_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/${CORVANEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_BINARY_DIR}/${CORVANEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/corvanel.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${CORVANEL_APP_ID}.svg)

    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
    # The libraries come from the binaries themselves; the QML modules, the SQLite driver and the
    # image plugins are loaded at run time, so they are named here.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtquick-shapes, qml6-module-qtquick-window, \
qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qt5compat-graphicaleffects, libqt6sql6-sqlite, libqt6svg6")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-noto-color-emoji, qt6-image-formats-plugins")
endif()

include(CPack)
