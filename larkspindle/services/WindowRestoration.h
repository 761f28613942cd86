#pragma once

#include "models/ItemWindowData.h"
#include "platform/WindowPlacement.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// Remembers which pop-out editor windows were open, so they come back at the
// next launch, and where the windows were. The values are kept as their JSON
// encoding in the application settings.
class WindowRestoration
{
public:
    // Uses the application's settings when none are given.
    explicit WindowRestoration(QSettings *settings = nullptr);
    ~WindowRestoration();

    // The remembered values in the order they were saved; values that no
    // longer decode are left out.
    QList<ItemWindowData> popoutWindows() const;
    // The app user whose session had them open; absent when unknown.
    std::optional<qint64> popoutWindowsUser() const;
    // Forgets the places of the pop-out windows no longer among `values`.
    void setPopoutWindows(const QList<ItemWindowData> &values, std::optional<qint64> user = std::nullopt);

    // Where the main window was last closed.
    std::optional<WindowPlacement::Place> mainWindowPlace() const;
    void setMainWindowPlace(const WindowPlacement::Place &place);
    // Where the pop-out window of this value's item was when it closed.
    std::optional<WindowPlacement::Place> popoutWindowPlace(const ItemWindowData &value) const;
    void setPopoutWindowPlace(const ItemWindowData &value, const WindowPlacement::Place &place);

private:
    std::optional<WindowPlacement::Place> place(const QString &key) const;
    void setPlace(const QString &key, const WindowPlacement::Place &place);

    std::unique_ptr<QSettings> m_ownSettings;
    QSettings *m_settings;
};
