#pragma once

#include "platform/Updater.h"

#include <QMessageBox>

// The updater's own window: tells the user what a check found, with a link
// to the page of a newer version.
class UpdateResultDialog : public QMessageBox
{
    Q_OBJECT
public:
    explicit UpdateResultDialog(const Updater::CheckResult &result, QWidget *parent = nullptr);
};
