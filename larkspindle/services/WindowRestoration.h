#pragma once

#include "models/ItemWindowData.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// Remembers which pop-out editor windows were open, so they come back at the
// next launch. The values are kept as their JSON encoding in the application
// settings.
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
    void setPopoutWindows(const QList<ItemWindowData> &values, std::optional<qint64> user = std::nullopt);

private:
    std::unique_ptr<QSettings> m_ownSettings;
    QSettings *m_settings;
};
