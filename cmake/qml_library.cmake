# corvanel_add_qml_library(<name> URI <uri> [SOURCES ...] [QML_FILES ...] [LIBS ...]
#                          [DEPENDENCIES <uri>...] [IMPORTS <uri>...])
#
# One library of the program together with its QML module: the C++ in SOURCES (view models and the
# rules they show), the views in QML_FILES, linked publicly to LIBS. Every such module is imported by
# corvanel_views (src/app), the one library through which an executable gets the program's views.
function(corvanel_add_qml_library name)
    cmake_parse_arguments(M "" "URI" "SOURCES;QML_FILES;LIBS;DEPENDENCIES;IMPORTS" ${ARGN})
    string(REPLACE "." "/" module_path "${M_URI}")
    qt_add_library(${name} STATIC)
    qt_add_qml_module(${name}
        URI ${M_URI}
        VERSION 1.0
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${module_path}
        DEPENDENCIES QtQuick ${M_DEPENDENCIES}
        IMPORTS ${M_IMPORTS}
        SOURCES ${M_SOURCES}
        QML_FILES ${M_QML_FILES})
    target_link_libraries(${name} PUBLIC ${M_LIBS})
    set_property(GLOBAL APPEND PROPERTY CORVANEL_QML_LIBRARIES "${name}:${M_URI}")
endfunction()

# corvanel_add_views_library(<name>)
#
# An object library that imports the static plugin of every module made so far, linked straight into
# each executable that shows views (the program, the gallery, the tests of views): a static plugin is
# kept only when the executable itself names it.
function(corvanel_add_views_library name)
    get_property(modules GLOBAL PROPERTY CORVANEL_QML_LIBRARIES)
    set(content "// Made by the build: imports the program's QML modules.\n#include <QtQml/qqmlextensionplugin.h>\n")
    set(libraries "")
    foreach(entry IN LISTS modules)
        string(REPLACE ":" ";" parts "${entry}")
        list(GET parts 0 library)
        list(GET parts 1 uri)
        string(REPLACE "." "_" plugin_class "${uri}")
        string(APPEND content "Q_IMPORT_QML_PLUGIN(${plugin_class}Plugin)\n")
        list(APPEND libraries ${library}plugin ${library})
    endforeach()
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "${content}")
    add_library(${name} OBJECT "${source}")
    target_link_libraries(${name} PUBLIC ${libraries})
endfunction()
