// flowarc: the window that converts flow meter archives to text tables.

#include <QApplication>

#include <clocale>
#include <exception>

#include "Unit1.h"
#include "exception_box.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Qt has set the C library's locale to the user's; numbers written by the
    // core and by libraries keep '.' as the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    try {
        TForm1 form;
        Form1 = &form;
        form.show();
        application.exec();
        Form1 = nullptr;
    } catch (const std::exception& e) {
        Form1 = nullptr;
        ShowExceptionBox(nullptr, e.what());
    } catch (...) {
        Form1 = nullptr;
        ShowExceptionBox(nullptr, std::string());
    }
    return 0;
}
