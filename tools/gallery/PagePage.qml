import QtQuick

PageDemo {}
