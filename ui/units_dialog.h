#pragma once

// The units dialog drawn with Qt: the core's UnitsDialog decides its rows,
// what is wrong and what is saved.

#include <QDialog>
#include <optional>
#include <string>

#include "presenter/units_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class UnitsDialogWindow : public QDialog {
public:
    // The rows of the codes met and of the file at path.
    UnitsDialogWindow(QWidget* parent, std::string path);

    // What was saved, once accepted.
    const std::optional<flowarc::VolumeSettings>& Saved() const { return saved_; }

    QTableWidget* Table() const { return table_; }
    QLineEdit* DayStart() const { return dayStart_; }
    QPushButton* SaveButton() const { return save_; }
    QLineEdit* NewCode() const { return newCode_; }
    QPushButton* AddButton() const { return add_; }
    QLabel* Problem() const { return problem_; }

private:
    void Save();
    void AddCode();
    // The model's units as typed into the table.
    void TakeTypedUnits();
    void FillTable();

    std::string path_;
    flowarc::UnitsDialog model_;
    std::optional<flowarc::VolumeSettings> saved_;
    QTableWidget* table_ = nullptr;
    QLineEdit* dayStart_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* save_ = nullptr;
    QLineEdit* newCode_ = nullptr;
    QPushButton* add_ = nullptr;
};

// Runs the dialog on the user's units file: what was saved, nothing when cancelled.
std::optional<flowarc::VolumeSettings> RunUnitsDialog(QWidget* parent);
