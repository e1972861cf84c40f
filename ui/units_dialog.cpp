/*
 * Draws the units dialog from the core's model and writes what was typed back into it on save. The
 * constructor loads the settings saved at the path and fills the table with the model's rows: the
 * code is read-only, the unit editable. It also fills the day-start field. Save copies the table
 * and the field into the model and asks it to save; on a problem the dialog stays open, otherwise
 * the settings are recorded and the dialog is accepted. RunUnitsDialog runs it modally on the
 * user's units file.
 */
#include "units_dialog.h"
#include "view/view_texts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }

// An empty path or an unreadable file gives default settings; a file without a day start hour
// gives hour 0.
flowarc::VolumeSettings SavedSettings(const std::string& path) {
    flowarc::VolumeSettings settings;
    if (path.empty()) return settings;
    if (const flowarc::UnitsFileRead read = flowarc::ReadUnitsFile(path); read.file) {
        settings.units = read.file->units;
        settings.dayStartHour = read.file->dayStartHour.value_or(0);
    }
    return settings;
}

}  // namespace

UnitsDialogWindow::UnitsDialogWindow(QWidget* parent, std::string path)
    : QDialog(parent), path_(std::move(path)), model_(flowarc::CodesMet(), SavedSettings(path_)) {
    setWindowTitle(Q(flowarc::UnitsDialogTitle));
    auto* layout = new QVBoxLayout(this);
    const auto& rows = model_.Rows();
    table_ = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    table_->setObjectName("UnitsTable");
    table_->setHorizontalHeaderLabels({Q(flowarc::UnitsCodeColumn), Q(flowarc::UnitsUnitColumn)});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        auto* code = new QTableWidgetItem(QString::number(rows[k].code));
        // Only enabled, so the code cell can be neither edited nor selected.
        code->setFlags(Qt::ItemIsEnabled);
        table_->setItem(static_cast<int>(k), 0, code);
        table_->setItem(static_cast<int>(k), 1, new QTableWidgetItem(Q(rows[k].unit)));
    }
    layout->addWidget(table_);
    layout->addWidget(new QLabel(Q(flowarc::UnitsHintText), this));
    auto* form = new QFormLayout;
    dayStart_ = new QLineEdit(Q(model_.DayStart()), this);
    dayStart_->setObjectName("DayStart");
    form->addRow(Q(flowarc::UnitsDayStartLabel), dayStart_);
    layout->addLayout(form);
    problem_ = new QLabel(this);
    problem_->setObjectName("UnitsProblem");
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setStyleSheet("color: #b00000");
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(Q(flowarc::UnitsSaveButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(flowarc::UnitsCancelButton), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 360);
}

void UnitsDialogWindow::Save() {
    for (int k = 0; k < table_->rowCount(); ++k) {
        // Table row k is handed to the model as index k, the order the constructor filled the rows
        // in.
        model_.SetUnit(static_cast<std::size_t>(k), table_->item(k, 1)->text().toStdString());
    }
    model_.SetDayStart(dayStart_->text().toStdString());
    // On a problem the red label shows it, the dialog stays open and saved_ is left unchanged.
    if (auto problem = model_.Save(path_)) {
        problem_->setText(Q(*problem));
        return;
    }
    saved_ = model_.Settings();
    accept();
}

std::optional<flowarc::VolumeSettings> RunUnitsDialog(QWidget* parent) {
    UnitsDialogWindow dialog(parent, flowarc::UserUnitsPath());
    // The exec result is not checked: Saved() holds a value only if Save accepted.
    dialog.exec();
    return dialog.Saved();
}
