#include "services/WindowRestoration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace {

const QString popoutWindowsKey = QStringLiteral("WindowRestoration/popoutWindows");
const QString popoutWindowsUserKey = QStringLiteral("WindowRestoration/popoutWindowsUser");

} // namespace

WindowRestoration::WindowRestoration(QSettings *settings)
    : m_ownSettings(settings ? nullptr : std::make_unique<QSettings>())
    , m_settings(settings ? settings : m_ownSettings.get())
{
}

WindowRestoration::~WindowRestoration() = default;

QList<ItemWindowData> WindowRestoration::popoutWindows() const
{
    const QByteArray text = m_settings->value(popoutWindowsKey).toByteArray();
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    QList<ItemWindowData> values;
    for (const QJsonValue &entry : array) {
        try {
            const auto value = decodeRecord<ItemWindowData>(entry);
            if (!values.contains(value))
                values.append(value);
        } catch (const DecodingError &error) {
            qWarning("Not restoring a pop-out window: %s", error.what());
        }
    }
    return values;
}

std::optional<qint64> WindowRestoration::popoutWindowsUser() const
{
    bool ok = false;
    const qint64 user = m_settings->value(popoutWindowsUserKey).toLongLong(&ok);
    return ok ? std::optional<qint64>(user) : std::nullopt;
}

void WindowRestoration::setPopoutWindows(const QList<ItemWindowData> &values, std::optional<qint64> user)
{
    QJsonArray array;
    for (const ItemWindowData &value : values)
        array.append(encodeRecord(value));
    m_settings->setValue(popoutWindowsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (user)
        m_settings->setValue(popoutWindowsUserKey, *user);
    else
        m_settings->remove(popoutWindowsUserKey);
    m_settings->sync();
}
