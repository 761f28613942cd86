/*
 * Swaps the descriptor under stdout for a temporary file and puts it back on destruction, flushing
 * stdio's buffer around each switch so text lands on the right side.
 */
#include "StdoutCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    if (!m_file.open())
        qFatal("StdoutCapture: cannot create a temporary file");
    std::fflush(stdout);
    m_savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    ::dup2(m_savedStdout, STDOUT_FILENO);
    ::close(m_savedStdout);
    const QByteArray caught = text();
    std::fwrite(caught.constData(), 1, size_t(caught.size()), stdout);
    std::fflush(stdout);
}

QByteArray StdoutCapture::text() const
{
    // Text still in stdio's buffer is not in the file yet. A separate reader leaves the write
    // position of the capture alone.
    std::fflush(stdout);
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return reader.readAll();
}

QStringList StdoutCapture::lines(const QString &prefix) const
{
    QStringList result;
    const QStringList all = QString::fromUtf8(text()).split(QLatin1Char('\n'));
    for (const QString &line : all) {
        // An empty prefix matches everything but blank lines: "a\n\nb\n" gives "a" and "b".
        if (line.startsWith(prefix) && !(prefix.isEmpty() && line.isEmpty()))
            result.append(line);
    }
    return result;
}
