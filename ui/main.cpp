// flowarc: the window that converts flow meter archives to text tables.

#include <QApplication>
#include <QStringList>

#include <clocale>
#include <exception>

#include "main_window.h"
#include "exception_box.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    LoadQtTranslations();
    // Qt has set the C library's locale to the user's; numbers written by the
    // core and by libraries keep '.' as the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    try {
        MainWindow window;
        window.show();
        // "Open with", or files dropped on the program's icon: the archives are
        // converted once the window is up. Qt has taken its own options out.
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1) window.OpenArchiveFiles(arguments.mid(1));
        application.exec();
    } catch (const std::exception& e) {
        ShowExceptionBox(nullptr, e.what());
    } catch (...) {
        ShowExceptionBox(nullptr, std::string());
    }
    return 0;
}
