#pragma once

#include <QString>

class QWidget;

// Pictures of screens kept with the test results, in the light and the dark palette.
namespace ScreenPictures {

// Saves a grab of `view` as artifacts/<name>; false when it could not be written.
bool save(QWidget &view, const QString &name);

// Saves a grab of `view` with `dialog` laid over its middle, as a dialog
// opened on the window shows; the dialog is kept at its own size.
bool saveWithDialog(QWidget &view, QWidget &dialog, const QString &name);

} // namespace ScreenPictures
