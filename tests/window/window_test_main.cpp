#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>

#include "main_window.h"

int main(int argc, char** argv) {
    // The form is driven without a display unless a platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As the program's main does: Qt's texts in the system's language.
    LoadQtTranslations();
    // As the program's main does: numbers never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Closing a form must not end the event loops of the tests that follow.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
