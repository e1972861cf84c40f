/*
 * Shows the application's critical message box, and runs event handlers so that any exception
 * escaping them ends in that box instead of in Qt's event loop; RunHandler catches and passes the
 * message to ShowExceptionBox.
 */
#include "exception_box.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QStringList>

#include <exception>

#include "presenter/messages.h"

void ShowExceptionBox(QWidget* owner, const std::string& message) {
    const QStringList arguments = QCoreApplication::arguments();
    // With no arguments the title is built from an empty executable name.
    const std::string executable = arguments.isEmpty() ? std::string() : QFile::encodeName(arguments.first()).toStdString();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(flowarc::ApplicationTitle(executable)),
                    QString::fromStdString(flowarc::ExceptionBoxText(message)), QMessageBox::Ok, owner);
    // Plain text, so any markup characters in the message are shown as they are.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void RunHandler(QWidget* owner, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowExceptionBox(owner, e.what());
    } catch (...) {
        // Anything thrown that is not an exception class is shown with an empty message.
        ShowExceptionBox(owner, std::string());
    }
}
