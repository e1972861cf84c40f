// flowarc: the window that converts flow meter archives to text tables.

#include <QApplication>

#include <exception>

#include "Unit1.h"
#include "exception_box.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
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
