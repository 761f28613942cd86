#pragma once

#include <QObject>

#include <functional>

// Calls `refresh` whenever the application palette changes (a light/dark
// switch), for as long as `context` lives. Child widgets are not told about
// application palette changes themselves, so colours computed from the theme
// are refreshed through this.
class PaletteWatcher : public QObject
{
    Q_OBJECT
public:
    static void follow(QObject *context, std::function<void()> refresh);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PaletteWatcher(QObject *context, std::function<void()> refresh);

    std::function<void()> m_refresh;
};
