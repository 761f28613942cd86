#pragma once

#include <QObject>

// The two save flags a form owns and its header bar reads: `isSaving` while
// the form's save runs, `saveSucceeded` set by the form after a successful
// save and cleared again by the header bar once the success feedback is over.
class SaveState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSaving READ isSaving WRITE setSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool saveSucceeded READ saveSucceeded WRITE setSaveSucceeded NOTIFY saveSucceededChanged)

public:
    explicit SaveState(QObject *parent = nullptr);

    bool isSaving() const { return m_isSaving; }
    void setSaving(bool saving);

    bool saveSucceeded() const { return m_saveSucceeded; }
    void setSaveSucceeded(bool succeeded);

signals:
    void isSavingChanged(bool isSaving);
    void saveSucceededChanged(bool saveSucceeded);

private:
    bool m_isSaving = false;
    bool m_saveSucceeded = false;
};
